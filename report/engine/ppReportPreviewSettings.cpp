/*
 * Holds the settings the preview window starts with. Each setter stores its value and then calls
 * changed(), which notifies OnPreviewSettingsChange when a handler is set. Assign copies every
 * field and notifies once. The name lists give the stored spellings of the enum properties, and
 * the registration function builds the streamed class description from the getters and setters.
 */
#include "report/engine/ppReportPreviewSettings.h"

#include "platform/streaming/ClassRegistry.h"

#include <algorithm>
#include <mutex>

void TppPreviewFormSettings::changed()
{
    if (OnPreviewSettingsChange)
        OnPreviewSettingsChange(this);
}

void TppPreviewFormSettings::SetPageDisplay(TppPageDisplayType value)
{
    FPageDisplay = value;
    changed();
}

void TppPreviewFormSettings::SetPageIncrement(int32_t value)
{
    FPageIncrement = value;
    changed();
}

void TppPreviewFormSettings::SetWindowState(TppWindowState value)
{
    FWindowState = value;
    changed();
}

void TppPreviewFormSettings::SetZoomSetting(TppZoomSettingType value)
{
    FZoomSetting = value;
    changed();
}

void TppPreviewFormSettings::SetZoomPercentage(int32_t value)
{
    // The percentage is clamped to 25..250, so 300 is stored as 250 and 10 as 25. Setting it also
    // switches ZoomSetting to zsPercentage, even when the value is unchanged.
    FZoomPercentage = std::clamp(value, 25, 250);
    FZoomSetting = zsPercentage;
    changed();
}

void TppPreviewFormSettings::SetSinglePageOnly(bool value)
{
    FSinglePageOnly = value;
    changed();
}

// Fields are copied directly, not through the setters, so the handler fires once after the whole
// copy and the zoom percentage is not clamped again.
void TppPreviewFormSettings::Assign(const TppPreviewFormSettings &source)
{
    FPageDisplay = source.FPageDisplay;
    FPageIncrement = source.FPageIncrement;
    FWindowState = source.FWindowState;
    FZoomSetting = source.FZoomSetting;
    FZoomPercentage = source.FZoomPercentage;
    FSinglePageOnly = source.FSinglePageOnly;
    changed();
}

// Stored enum values are written and read by these names, so renaming one makes stored definitions
// with the old spelling unreadable.
QStringList ppPageDisplayNames()
{
    return {QStringLiteral("pdSingle"), QStringLiteral("pdTwoUp"), QStringLiteral("pdContinuous"),
            QStringLiteral("pdContinuousTwoUp")};
}

QStringList ppZoomSettingNames()
{
    return {QStringLiteral("zsWholePage"), QStringLiteral("zsPageWidth"), QStringLiteral("zs100Percent"),
            QStringLiteral("zsPercentage")};
}

QStringList ppWindowStateNames()
{
    return {QStringLiteral("wsNormal"), QStringLiteral("wsMinimized"), QStringLiteral("wsMaximized")};
}

void ppRegisterPreviewFormSettingsClass()
{
    // call_once registers the class a single time, even when several threads call this at once.
    static std::once_flag once;
    std::call_once(once, [] {
        using S = TppPreviewFormSettings;
        // ZoomPercentage comes before ZoomSetting, so a stored setting wins over the switch to
        // zsPercentage that reading the percentage makes.
        plat::ClassBuilder<S>(QStringLiteral("TppPreviewFormSettings"))
            .Enum(QStringLiteral("PageDisplay"), ppPageDisplayNames(), &S::GetPageDisplay, &S::SetPageDisplay,
                  std::optional(pdSingle))
            .Integer(QStringLiteral("PageIncrement"), &S::GetPageIncrement, &S::SetPageIncrement, 100)
            .Boolean(QStringLiteral("SinglePageOnly"), &S::GetSinglePageOnly, &S::SetSinglePageOnly, false)
            .Enum(QStringLiteral("WindowState"), ppWindowStateNames(), &S::GetWindowState, &S::SetWindowState,
                  std::optional(S::wsNormal))
            .Integer(QStringLiteral("ZoomPercentage"), &S::GetZoomPercentage, &S::SetZoomPercentage, 100)
            .Enum(QStringLiteral("ZoomSetting"), ppZoomSettingNames(), &S::GetZoomSetting, &S::SetZoomSetting,
                  std::optional(zsWholePage))
            .Register();
    });
}
