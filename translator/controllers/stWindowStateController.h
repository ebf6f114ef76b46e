#pragma once
// The window's saved state: fvLang.ini beside the program holds the window's place and size,
// the grid's width and the working state (language, order, string set, string, tips, filter,
// English column), read once at start-up and written when the window goes. Its [Database]
// section may name the string database (Connection=): a team's PostgreSQL server or another
// file. Only that key is read there; writing the state keeps it.
//
// Left and Top are the window frame's position, Width and Height the window's size as Qt sets
// it (its client area): each value written is what reading it restores, so the window does not
// grow by its frame on every start.

#include "translator/stSession.h"
#include "translator/stStringSet.h"

#include <QString>
#include <cstdint>

// The state as read or to be written. Bounds read are already fitted to the screen.
struct TstSavedState {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
    bool Minimized = false; // written only: a window left minimised comes back normal
    QString Language;
    int32_t Order = 0;
    TppStringSetType StringSet = ssPrint;
    int32_t StringIDNo = -1; // the current string; -1 for none
    bool ShowTips = true;
    int32_t Filter = 0;
    bool ShowEnglish = false;
    int GridWidth = 0; // 0 when none was saved
};

class TstWindowStateController {
public:
    explicit TstWindowStateController(TstSession &session);

    QString IniFileName() const;
    // The string database the settings name, or the file Databases/fvLang.mdb beside the
    // program. A password never comes from here (the server's password file supplies it).
    QString DatabasePath() const;
    // Reads the settings; unreadable settings give the defaults and a warning, so the window
    // still starts. `frameHeight` is the window's height with its frame, for the default size
    // on a screen other than 1024 by 768.
    TstSavedState Load(int frameHeight);
    // Writes the state over the settings file, keeping its other lines; a failure is raised.
    void Save(const TstSavedState &state);
    // The settings were read at start-up; only then does leaving write them, so a start-up that
    // failed earlier does not replace the saved state with defaults.
    bool Loaded() const { return FLoaded; }

private:
    TstSession &FSession;
    bool FLoaded = false;
};
