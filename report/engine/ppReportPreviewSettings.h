// The report's settings for its preview window: how pages are laid out and zoomed, how many pages
// a background batch makes, whether the single-page device is used, and the window state. They
// are stored with the report definition ("PreviewFormSettings.ZoomSetting = zsPageWidth") and
// copied into the preview each time it opens; nothing the user changes in the window is written
// back.
#pragma once

#include "report/base/ppTypes.h"

#include <QStringList>
#include <functional>

class TppPreviewFormSettings {
public:
    // The state the window opens in (kept inside the class: the application has window states
    // of its own).
    enum TppWindowState : int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
    using TNotifyEvent = std::function<void(TppPreviewFormSettings *sender)>;

    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    void SetPageDisplay(TppPageDisplayType value);
    int32_t GetPageIncrement() const { return FPageIncrement; }
    void SetPageIncrement(int32_t value);
    TppWindowState GetWindowState() const { return FWindowState; }
    void SetWindowState(TppWindowState value);
    TppZoomSettingType GetZoomSetting() const { return FZoomSetting; }
    void SetZoomSetting(TppZoomSettingType value);
    int32_t GetZoomPercentage() const { return FZoomPercentage; }
    // Clamped to 25..250; also switches ZoomSetting to zsPercentage.
    void SetZoomPercentage(int32_t value);
    bool GetSinglePageOnly() const { return FSinglePageOnly; }
    void SetSinglePageOnly(bool value);

    // Copies all six values (one change notice).
    void Assign(const TppPreviewFormSettings &source);

    TNotifyEvent OnPreviewSettingsChange;

private:
    void changed();

    TppPageDisplayType FPageDisplay = pdSingle;
    int32_t FPageIncrement = 100;
    TppWindowState FWindowState = wsNormal;
    TppZoomSettingType FZoomSetting = zsWholePage;
    int32_t FZoomPercentage = 100;
    bool FSinglePageOnly = false;
};

// The names the values are stored by, in order of value.
QStringList ppPageDisplayNames();
QStringList ppZoomSettingNames();
QStringList ppWindowStateNames();

// Registers TppPreviewFormSettings with the class registry, once.
void ppRegisterPreviewFormSettingsClass();
