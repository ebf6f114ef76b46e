/*
 * Keeps the preview's lasting settings in the "Preview" section of an ini file whose name is set
 * through ppSetPreviewSettingsFile. Reading turns stored names back into enum values by their
 * position in the name lists and clamps the zoom percentage. Writing reopens the file, writes the
 * values that are set and then calls updateFile. ppUserChoices then removes the stored values that
 * the report sets for itself.
 */
#include "report/preview/ppPreviewSettings.h"

#include "platform/ini/IniFile.h"
#include "report/engine/ppReportPreviewSettings.h"

#include <mutex>

namespace {

const QString Section = QStringLiteral("Preview");

// Only the file name is guarded by this mutex; reading and writing the file are not.
std::mutex &fileLock()
{
    static std::mutex lock;
    return lock;
}

QString &fileName()
{
    static QString name;
    return name;
}

// The value's place in the list of names, when it is one of them.
template <typename T>
std::optional<T> named(const QStringList &aNames, const QString &aValue)
{
    // A name's index becomes the enum value, so names {"A","B"} and value "B" give 1. An unknown
    // or empty value gives nullopt.
    const qsizetype index = aNames.indexOf(aValue);
    return index < 0 ? std::nullopt : std::optional<T>(static_cast<T>(index));
}

} // namespace

void ppSetPreviewSettingsFile(const QString &aFileName)
{
    const std::lock_guard<std::mutex> lock(fileLock());
    fileName() = aFileName;
}

QString ppPreviewSettingsFile()
{
    const std::lock_guard<std::mutex> lock(fileLock());
    return fileName();
}

TppPreviewUserSettings ppReadPreviewSettings()
{
    TppPreviewUserSettings settings;
    const QString file = ppPreviewSettingsFile();
    // No file named: the defaults, with no zoom and no page display.
    if (file.isEmpty())
        return settings;
    const plat::IniFile ini(file);
    settings.ZoomSetting = named<TppZoomSettingType>(ppZoomSettingNames(), ini.readString(Section, QStringLiteral("Zoom"), {}));
    // A stored 400 becomes 250 and a missing value gives 100.
    settings.ZoomPercentage = std::clamp(ini.readInteger(Section, QStringLiteral("Zoom Percentage"), 100), 25, 250);
    settings.PageDisplay = named<TppPageDisplayType>(ppPageDisplayNames(), ini.readString(Section, QStringLiteral("Page Display"), {}));
    settings.PagesStrip = ini.readBool(Section, QStringLiteral("Pages Strip"), false);
    const QRect place(ini.readInteger(Section, QStringLiteral("Left"), 0), ini.readInteger(Section, QStringLiteral("Top"), 0),
                      ini.readInteger(Section, QStringLiteral("Width"), 0), ini.readInteger(Section, QStringLiteral("Height"), 0));
    // A place is taken only with a positive width and height; a missing Left or Top reads as 0.
    if (place.width() > 0 && place.height() > 0)
        settings.Place = place;
    settings.Maximized = ini.readBool(Section, QStringLiteral("Maximized"), false);
    return settings;
}

void ppWritePreviewSettings(const TppPreviewUserSettings &aSettings)
{
    const QString file = ppPreviewSettingsFile();
    if (file.isEmpty())
        return;
    // Read afresh: what the program wrote to its other sections since stays.
    plat::IniFile ini(file);
    // The percentage is written only together with a zoom setting, so a missing zoom leaves both
    // stored values untouched.
    if (aSettings.ZoomSetting) {
        // An index outside the name list writes an empty name, which reading later turns back into
        // nullopt.
        ini.writeString(Section, QStringLiteral("Zoom"), ppZoomSettingNames().value(*aSettings.ZoomSetting));
        ini.writeInteger(Section, QStringLiteral("Zoom Percentage"), aSettings.ZoomPercentage);
    }
    if (aSettings.PageDisplay)
        ini.writeString(Section, QStringLiteral("Page Display"), ppPageDisplayNames().value(*aSettings.PageDisplay));
    ini.writeBool(Section, QStringLiteral("Pages Strip"), aSettings.PagesStrip);
    // An empty place writes nothing, so the place stored earlier stays.
    if (!aSettings.Place.isEmpty()) {
        ini.writeInteger(Section, QStringLiteral("Left"), aSettings.Place.left());
        ini.writeInteger(Section, QStringLiteral("Top"), aSettings.Place.top());
        ini.writeInteger(Section, QStringLiteral("Width"), aSettings.Place.width());
        ini.writeInteger(Section, QStringLiteral("Height"), aSettings.Place.height());
    }
    ini.writeBool(Section, QStringLiteral("Maximized"), aSettings.Maximized);
    // Nothing reaches the disk until this call.
    ini.updateFile();
}

TppPreviewUserSettings ppUserChoices(const TppPreviewUserSettings &aStored, const TppPreviewFormSettings *aReport)
{
    TppPreviewUserSettings choices = aStored;
    if (!aReport)
        return choices;
    // A default-constructed form's settings mark what the report leaves to the user.
    const TppPreviewFormSettings defaults;
    // A report that sets its own zoom drops the stored zoom. ZoomPercentage stays, but it has no
    // zoom setting to go with it.
    if (aReport->GetZoomSetting() != defaults.GetZoomSetting())
        choices.ZoomSetting.reset();
    if (aReport->GetPageDisplay() != defaults.GetPageDisplay())
        choices.PageDisplay.reset();
    // A report window state other than the default drops both the stored place and maximised
    // state.
    if (aReport->GetWindowState() != defaults.GetWindowState()) {
        choices.Place = QRect();
        choices.Maximized = false;
    }
    return choices;
}
