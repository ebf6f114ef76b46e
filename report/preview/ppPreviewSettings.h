// The preview's settings that last from one preview to the next: the zoom, the page display, the
// strip of pages and the window's place, kept in a section of an initialisation file the program
// names (the String Translator names its own fvLang.ini, so one file holds all its windows'
// state). Without a file named nothing is kept.
//
// A report's own preview settings keep precedence: a stored choice is applied only where the
// report leaves it to the user, that is where its setting is the default (whole page, single
// page, normal window). Stored values that cannot be read are ignored one by one; the lines of
// the file that are not the preview's are kept as they were.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "report/base/ppTypes.h"

#include <QRect>
#include <QString>

#include <optional>

class TppPreviewFormSettings;

struct TppPreviewUserSettings {
    std::optional<TppZoomSettingType> ZoomSetting;
    int32_t ZoomPercentage = 100;
    std::optional<TppPageDisplayType> PageDisplay;
    bool PagesStrip = false;
    // The window's place when not maximised (frame excluded); empty when none is stored.
    QRect Place;
    bool Maximized = false;
};

// Names the file (empty: none); the section is "Preview".
void ppSetPreviewSettingsFile(const QString &aFileName);
QString ppPreviewSettingsFile();

// What the file holds; nothing stored (or no file named) gives the defaults, with no zoom and no
// page display. plat::IniError when an existing file cannot be read.
TppPreviewUserSettings ppReadPreviewSettings();
// Stores the settings in the file; nothing without a file named. plat::IniError when it cannot be
// written.
void ppWritePreviewSettings(const TppPreviewUserSettings &aSettings);

// The stored settings where the report leaves the choice to the user: the values the report sets
// itself are taken out.
TppPreviewUserSettings ppUserChoices(const TppPreviewUserSettings &aStored, const TppPreviewFormSettings *aReport);
