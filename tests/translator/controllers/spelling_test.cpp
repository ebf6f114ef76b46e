// The spelling controller without a window: the checker follows the language, loaded once per
// language off the window's thread; a missing dictionary is said once; the English of the
// current string is handed on, except for English itself.

#include "controller_fixture.h"

#include "translator/controllers/stSpellingController.h"

#include <QTest>

class SpellingControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        TstWordList(db->connection()).SetDictionary("lgFrench", "fr_FR");
        TstWordList(db->connection()).AddWord("lgFrench", "Imprimantex", "a planted word");
        spelling = std::make_unique<TstSpellingController>(*session, *selection);
        spelling->OnCheckerChanged = [this](const std::shared_ptr<TstSpellChecker> &checker) { handed.push_back(checker); };
        spelling->OnNotChecked = [this](const QString &language, const QString &why) { messages << language + ": " + why; };
        spelling->OnEnglishChanged = [this](const QString &text) { english = text; };
    }
    void TearDown() override
    {
        spelling.reset();
        ControllerTest::TearDown();
    }

    std::shared_ptr<TstSpellChecker> waitForChecker()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return spelling->Checker() != nullptr; }, 30000));
        return spelling->Checker();
    }

    std::unique_ptr<TstSpellingController> spelling;
    std::vector<std::shared_ptr<TstSpellChecker>> handed;
    QStringList messages;
    QString english;
};

TEST_F(SpellingControllerTest, TheCheckerFollowsTheLanguageAndIsLoadedOnce)
{
    spelling->Refresh();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.back(), nullptr) << "nothing is checked while the dictionary loads";
    const std::shared_ptr<TstSpellChecker> french = waitForChecker();
    ASSERT_NE(french, nullptr);
    EXPECT_EQ(french->DictionaryName(), "fr_FR");
    EXPECT_TRUE(french->IsKnown("Imprimantex")) << "the language's word list is accepted";

    // English has no dictionary here: said once, however often the translator comes back.
    for (const char *language : {"lgEnglish", "lgFrench", "lgEnglish", "lgFrench"}) {
        selection->ChooseLanguage(language);
        spelling->Refresh();
    }
    EXPECT_EQ(messages, QStringList{"lgEnglish: no spelling dictionary is named for it (Languages > Word List...)"});
    // French came back from what was loaded, with no second load.
    EXPECT_EQ(spelling->Checker(), french);

    // The English text of the current string; none for English itself.
    spelling->RowChanged();
    EXPECT_EQ(english, "Close");
    selection->ChooseLanguage("lgEnglish");
    spelling->RowChanged();
    EXPECT_EQ(english, QString());
}

TEST_F(SpellingControllerTest, TheWordListEditedIsTheOneTheNextCheckerUses)
{
    spelling->Refresh();
    waitForChecker();
    spelling->AddWord("Fermerx");
    const TstSpellingController::TstWordListContent content = spelling->WordList();
    EXPECT_EQ(content.Language, "lgFrench");
    EXPECT_EQ(content.Dictionary, "fr_FR");
    EXPECT_EQ(content.Words, (std::vector<TstListedWord>{{"Fermerx", {}}, {"Imprimantex", "a planted word"}}));

    spelling->SetWordList("fr_FR", {{"Fermerx", "kept"}});
    const std::shared_ptr<TstSpellChecker> reloaded = waitForChecker();
    EXPECT_TRUE(reloaded->IsKnown("Fermerx"));
    EXPECT_FALSE(reloaded->IsKnown("Imprimantex")) << "a word taken off the list is unknown again";

    // A dictionary that is not installed: said, and nothing is checked.
    spelling->SetWordList("xx_XX", {});
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }, 30000));
    EXPECT_TRUE(messages.back().startsWith("lgFrench: the spelling dictionary xx_XX is not installed"))
        << messages.back().toStdString();
    EXPECT_EQ(spelling->Checker(), nullptr);
}
