/*
 * Builds a test database with English, French and a custom language, opens the translator window
 * on it, and gives tests helpers to drive the window and read back what it stored. SetUp makes the
 * recording dialogs, screen size and database before any window exists. TearDown destroys the
 * window before the database and only then checks for recorded error boxes, so errors raised while
 * the window closes fail the test too. openWindow must run before any helper that reads w;
 * storedValue reads through a connection of its own, not the window's.
 */
#include "translator_window.h"

#include "platform/db/dbConnection.h"
#include "platform/graphics/Screen.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTest>

void TranslatorWindowTest::SetUp()
{
    boxes = std::make_unique<fvtest::RecordingDialogs>();
    // A screen that holds the designed window (saved bounds are fitted to the screen).
    plat::SetScreenSize(QSize(1280, 1024));
    db = std::make_unique<FvDbFixture>();
    // French id 4 goes only into fvPrint, so that set holds a string with no English row; the
    // custom language's name carries a quote.
    db->addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}, {3, "Apply"}});
    db->addLanguage("lgFrench", "fra", {{1, "Fermer"}, {2, "Imprimer"}, {3, "Appliquer"}});
    db->addStrings("fvPrint", {{"lgFrench", 4, "Orphelin", {}, false, "fra"}});
    db->addLanguage("Klingon's", "kli", {{1, "Qapla'"}}, {"fvIDE", "fvPrint"});
}

void TranslatorWindowTest::TearDown()
{
    // The window goes first, while the database it was opened on still exists.
    w.reset();
    db.reset();
    EXPECT_TRUE(boxes->texts(fvtest::RecordingDialogs::Kind::Error).isEmpty())
        << boxes->texts(fvtest::RecordingDialogs::Kind::Error).join('\n').toStdString();
    boxes.reset();
    // An empty size undoes the fixed screen so the next test does not inherit it.
    plat::SetScreenSize(QSize());
}

void TranslatorWindowTest::openWindow()
{
    // Every window starts afresh at the designed size: the previous one goes first (leaving
    // writes its state), then the settings file holds only the size.
    w.reset();
    writeSettings("[Form Position]\nWidth=875\nHeight=690\n");
    w = std::make_unique<TstStringTranslatorDialog>(db->programDir());
    w->show();
    QApplication::processEvents();
}

void TranslatorWindowTest::writeSettings(const QString &text)
{
    QFile file(db->programDir() + "fvLang.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QAction *TranslatorWindowTest::languageEntry(const QString &caption) const
{
    for (QAction *a : w->FLanguageMenu->actions())
        if (a->text() == caption)
            return a;
    // The test carries on after the failure; callers get nullptr, and chooseLanguage then does
    // nothing.
    ADD_FAILURE() << "no language entry " << caption.toStdString();
    return nullptr;
}

void TranslatorWindowTest::chooseLanguage(const QString &caption)
{
    if (QAction *entry = languageEntry(caption))
        entry->trigger();
}

void TranslatorWindowTest::typeTranslation(const QString &text)
{
    w->dbeTranslationString->setFocus();
    // Ctrl+A selects the whole text, so the typed keys replace it instead of being added to it.
    QTest::keyClick(w->dbeTranslationString, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->dbeTranslationString, text);
}

QVariant TranslatorWindowTest::storedValue(const QString &table, const QString &language, int idNo,
                                           const QString &column)
{
    plat::db::Connection c;
    c.open(db->databasePath());
    // The column is quoted as an identifier, the table goes in as given, and language and id are
    // bound. Only the first column of the first row is returned, or a null QVariant when no row
    // matches.
    const auto result = c.execute(QStringLiteral("SELECT %1 FROM %2 WHERE Language = ? AND IDNo = ?")
                                      .arg(plat::db::quoteIdentifier(column), table),
                                  {language, idNo});
    return result.rows.empty() ? QVariant() : result.rows.front().front();
}

QStringList TranslatorWindowTest::gridRows() const
{
    QStringList rows;
    const auto &model = w->dbgTranslation->gridModel();
    // A row with IDNo 2 and String Imprimer gives "2 Imprimer".
    for (int r = 0; r < model.rowCount(); ++r)
        rows << model.data(model.index(r, 0), Qt::DisplayRole).toString() + ' '
                    + model.data(model.index(r, 1), Qt::DisplayRole).toString();
    return rows;
}
