#pragma once
// A main window over a small string database, for the tests of its language, script,
// screenshot and saved-state commands.
//
// Every string set holds English 1 "Close", 2 "Print", 3 "Apply" (eng), French 1 "Fermer",
// 2 "Imprimer", 3 "Appliquer" (fra) and the custom language "Klingon" 1 "Qapla" (kli).
// The window starts on French.

#include "support/fvdb_fixture.h"
#include "support/ui_recording_dialogs.h"
#include "translator/window/stStrDlg.h"
#include "translator/stStringFilter.h"

#include <QAction>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

class Window2Test : public ::testing::Test {
protected:
    using Kind = fvtest::RecordingDialogs::Kind;

    void SetUp() override;
    void TearDown() override;
    // The engine of the fixture's database; tests on both engines override it.
    virtual FvDbFixture::Engine engine() const { return FvDbFixture::Engine::SQLite; }

    // Opens the window on the fixture and shows it; then chooses `language` from the submenu
    // when the window did not start on it.
    void openWindow(const QString &language = QStringLiteral("lgFrench"));
    // Closes and destroys the window (which writes the settings file).
    void closeWindow();

    // An entry of the context menu, or of its language submenu, by caption.
    QAction *menuEntry(const QString &caption) const;
    QAction *languageEntry(const QString &caption) const;
    // Triggers a context-menu entry whose command opens a modal dialog; `answer` runs while
    // the dialog is open and must close it.
    void triggerWithDialog(const QString &caption, const std::function<void(QWidget *dialog)> &answer);

    // Rows of `language` in `table`, as "IDNo String Translated" texts in IDNo order.
    QStringList storedRows(const QString &table, const QString &language);
    // Rows of `language` in the four string sets together.
    int storedRowCount(const QString &language);
    // The IDNo of the current translation row.
    int currentIDNo() const;
    // The grid's rows as "IDNo String" texts, top to bottom.
    QStringList gridRows() const;
    // Chooses `filter` in the filter box as a user does.
    void chooseFilter(TstStringFilter filter);
    // Types `text` into `target` as a user does, one key per character (accented letters included).
    void type(QWidget *target, const QString &text);
    // Errors shown so far; every recorded box is forgotten (TearDown fails on errors nobody
    // looked at).
    QStringList takeErrors();

    std::unique_ptr<fvtest::RecordingDialogs> boxes;
    std::unique_ptr<FvDbFixture> db;
    std::unique_ptr<TstStringTranslatorDialog> w;
};
