// Spelling in the main window: the edit box underlines a misspelt German word as it is typed, a
// correction from its menu changes the edit box and nothing else, a word added to the dictionary
// stays known for every window on the database (file or server), a language without a
// dictionary says so once, and the Word List dialog edits the list.

#include "window2_fixture.h"

#include "translator/stWordList.h"
#include "translator/stWordListDlg.h"
#include "translator/window/stSpellEdit.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

QAction *entryNamed(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class SpellingWindowTest : public Window2Test, public ::testing::WithParamInterface<FvDbFixture::Engine> {
protected:
    FvDbFixture::Engine engine() const override { return GetParam(); }

    void SetUp() override
    {
        Window2Test::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db->addLanguage("lgGerman", "deu", {{1, "Schließen"}, {2, "Drucken"}, {3, "Anwenden"}});
        TstWordList(db->connection()).SetDictionary("lgGerman", "de_DE");
    }

    // Opens the window on German and waits for its dictionary.
    void openOnGerman()
    {
        openWindow("lgGerman");
        ASSERT_TRUE(QTest::qWaitFor([this] { return w->spelling().Checker() != nullptr; }, 30000))
            << "the German dictionary never arrived";
    }

    void retype(const QString &text)
    {
        w->dbeTranslationString->setFocus();
        QTest::keyClick(w->dbeTranslationString, Qt::Key_A, Qt::ControlModifier);
        type(w->dbeTranslationString, text);
    }

    QStringList underlined() const
    {
        QStringList words;
        for (const TstSpellingWord &word : w->FSpellEdit->UnknownWords())
            words << word.Word;
        return words;
    }
};

TEST_P(SpellingWindowTest, AMisspeltWordIsUnderlinedAndItsCorrectionChangesOnlyTheEditBox)
{
    openOnGerman();
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    retype("Druckn Print");
    // "Print" stands in the English text of the string: a name, not checked.
    EXPECT_EQ(underlined(), QStringList{"Druckn"});
    if (const QByteArray folder = qgetenv("FV_SCREENSHOT_DIR"); !folder.isEmpty())
        w->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("spelling-window.png"));

    const QStringList storedBefore = storedRows("fvPrint", "lgGerman");
    const std::unique_ptr<QMenu> menu = w->FSpellEdit->CreateContextMenu(3);
    QAction *correction = entryNamed(*menu, "Drucken");
    ASSERT_NE(correction, nullptr);
    correction->trigger();
    EXPECT_EQ(w->dbeTranslationString->text(), "Drucken Print");
    EXPECT_TRUE(underlined().isEmpty());
    // Nothing is stored until the translator posts, and no other string changed.
    EXPECT_EQ(storedRows("fvPrint", "lgGerman"), storedBefore);
    EXPECT_EQ(currentIDNo(), 2);
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);
    EXPECT_EQ(storedRows("fvPrint", "lgGerman"), (QStringList{"1 Schließen 0", "2 Drucken Print 0", "3 Anwenden 0"}));
}

TEST_P(SpellingWindowTest, AWordAddedStaysKnownInEveryWindowOnTheDatabase)
{
    openOnGerman();
    retype("Summenspalten");
    ASSERT_EQ(underlined(), QStringList{"Summenspalten"});
    const std::unique_ptr<QMenu> menu = w->FSpellEdit->CreateContextMenu(2);
    QAction *add = entryNamed(*menu, "Add to Dictionary");
    ASSERT_NE(add, nullptr);
    add->trigger();
    EXPECT_TRUE(underlined().isEmpty());
    EXPECT_EQ(TstWordList(db->connection()).Words("lgGerman"), (std::vector<TstListedWord>{{"Summenspalten", {}}}));
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Escape);
    closeWindow();

    // A window opened afterwards (another translator's, on a server) reads the list.
    openOnGerman();
    retype("Summenspalten Summenzeiln");
    EXPECT_EQ(underlined(), QStringList{"Summenzeiln"});
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Escape);
}

TEST_P(SpellingWindowTest, ALanguageWithoutADictionarySaysSoOnceAndIsNotChecked)
{
    QStringList messages;
    openWindow("lgFrench");
    messages << w->sbStatus->currentMessage();
    QObject::connect(w->sbStatus, &QStatusBar::messageChanged, [&](const QString &m) {
        if (!m.isEmpty())
            messages << m;
    });
    for (const char *language : {"Klingon", "lgFrench", "Klingon"}) {
        QAction *entry = languageEntry(w->languages().ConvertLanguageName(language));
        ASSERT_NE(entry, nullptr) << language;
        entry->trigger();
        QApplication::processEvents();
    }
    EXPECT_EQ(messages.filter("Klingon is not checked for spelling").size(), 1) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.filter("French (France) is not checked for spelling").size(), 1);
    retype("Qaplaaa");
    EXPECT_TRUE(underlined().isEmpty());
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Escape);
}

TEST_P(SpellingWindowTest, TheWordListDialogEditsTheList)
{
    TstWordList(db->connection()).SetWords("lgGerman", {{"Druckn", "a planted word"}, {"Summenspalten", "a compound"}});
    openOnGerman();
    retype("Druckn Summenspalten");
    ASSERT_TRUE(underlined().isEmpty());

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = dynamic_cast<TstWordListDialog *>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (!dialog)
            return;
        EXPECT_EQ(dialog->grdWords->rowCount(), 2);
        EXPECT_EQ(dialog->grdWords->item(0, 0)->text(), "Druckn");
        dialog->grdWords->selectRow(0);
        dialog->btnRemoveClick();
        dialog->btnOKClick();
    });
    w->actWordList->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(TstWordList(db->connection()).Words("lgGerman"), (std::vector<TstListedWord>{{"Summenspalten", "a compound"}}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return w->spelling().Checker() != nullptr; }, 30000));
    EXPECT_EQ(underlined(), QStringList{"Druckn"});
    QTest::keyClick(w->dbeTranslationString, Qt::Key_Escape);
}

INSTANTIATE_TEST_SUITE_P(Engines, SpellingWindowTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
