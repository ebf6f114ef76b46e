#pragma once
// A small string database and a main window opened on it, for the window's tests.
//
// Every string set holds English 1 "Close", 2 "Print", 3 "Apply" and French 1 "Fermer",
// 2 "Imprimer", 3 "Appliquer" (extension fra); French carries id 4 "Orphelin" in fvPrint, which
// has no English row. The IDE set (the catalogue) also lists "Klingon's" (kli), one row.

#include "support/fvdb_fixture.h"
#include "support/ui_recording_dialogs.h"
#include "translator/window/stStrDlg.h"

#include <QAction>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

class TranslatorWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the window on the fixture and shows it (the layout rules act on a visible window).
    void openWindow();
    // Replaces the settings file fvLang.ini beside the program.
    void writeSettings(const QString &text);
    // The language submenu entry with this caption (fails the test when absent).
    QAction *languageEntry(const QString &caption) const;
    // Chooses a language from the submenu as a user does.
    void chooseLanguage(const QString &caption);
    // Types text into the edit box, replacing what it shows.
    void typeTranslation(const QString &text);
    // The String of one row, read through a connection of its own.
    QVariant storedValue(const QString &table, const QString &language, int idNo, const QString &column = "String");
    // The grid's rows as "IDNo String" texts, top to bottom.
    QStringList gridRows() const;
    int currentRow() const { return w->session().tblTranslation->recNo() - 1; }

    std::unique_ptr<fvtest::RecordingDialogs> boxes;
    std::unique_ptr<FvDbFixture> db;
    std::unique_ptr<TstStringTranslatorDialog> w;
};
