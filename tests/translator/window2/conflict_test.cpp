// Two translators on one database: a post that meets a string the other translator changed
// since it was read asks which text to keep, and keeps exactly that one.

#include "window2_fixture.h"

#include <QTest>

class ConflictTest : public Window2Test, public ::testing::WithParamInterface<FvDbFixture::Engine> {
protected:
    FvDbFixture::Engine engine() const override { return GetParam(); }
};

TEST_P(ConflictTest, ARefusedPostOffersTheirsOrMine)
{
    struct Case {
        bool keepMine;
        const char *stored;
    };
    for (const Case &c : {Case{true, "Imprimez"}, Case{false, "Imprimer (autre)"}}) {
        SCOPED_TRACE(c.keepMine ? "keep mine" : "keep theirs");
        db->connection().exec("UPDATE \"fvPrint\" SET \"String\" = 'Imprimer' WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 2");
        openWindow();
        ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
        w->dbeTranslationString->setFocus();
        QTest::keyClick(w->dbeTranslationString, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->dbeTranslationString, "Imprimez");

        // The other translator stores the same string first.
        db->connection().exec(
            "UPDATE \"fvPrint\" SET \"String\" = 'Imprimer (autre)' WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 2");
        const qsizetype askedBefore = boxes->texts(Kind::Question).size();
        boxes->answerYesNo(c.keepMine);
        QTest::keyClick(w->dbeTranslationString, Qt::Key_Return);

        const QStringList asked = boxes->texts(Kind::Question);
        ASSERT_EQ(asked.size(), askedBefore + 1);
        EXPECT_EQ(asked.back(), "Another translator has changed the French (France) text of string 2 since you read it.\n\n"
                                "Theirs: \"Imprimer (autre)\"\nYours: \"Imprimez\"\n\nKeep yours? (No keeps theirs.)");
        EXPECT_EQ(boxes->shown().back().title, "Keep your text?");
        EXPECT_EQ(storedRows("fvPrint", "lgFrench").at(1), QString("2 %1 0").arg(c.stored));
        EXPECT_TRUE(gridRows().contains(QString("2 %1").arg(c.stored))) << gridRows().join(", ").toStdString();
        EXPECT_TRUE(takeErrors().isEmpty());
        closeWindow();
    }
}

// Ctrl+M on a string whose text another translator changed since the window read it would mark
// a text nobody here has seen: the mark asks the same question as a post, and marks only the
// window's text when the user keeps it; keeping theirs leaves their text and its mark alone.
TEST_P(ConflictTest, MarkingAStringChangedMeanwhileAsksFirst)
{
    struct Case {
        bool keepMine;
        const char *stored;
    };
    for (const Case &c : {Case{true, "2 Imprimer 1"}, Case{false, "2 Imprimer (autre) 0"}}) {
        SCOPED_TRACE(c.keepMine ? "keep mine" : "keep theirs");
        db->connection().exec("UPDATE \"fvPrint\" SET \"String\" = 'Imprimer', \"Translated\" = ? "
                              "WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 2",
                              {false});
        openWindow();
        ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
        db->connection().exec(
            "UPDATE \"fvPrint\" SET \"String\" = 'Imprimer (autre)' WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 2");
        const qsizetype askedBefore = boxes->texts(Kind::Question).size();
        boxes->answerYesNo(c.keepMine);
        w->dbeTranslationString->setFocus();
        QTest::keyClick(w->dbeTranslationString, Qt::Key_M, Qt::ControlModifier);

        const QStringList asked = boxes->texts(Kind::Question);
        ASSERT_EQ(asked.size(), askedBefore + 1);
        EXPECT_EQ(asked.back(), "Another translator has changed the French (France) text of string 2 since you read it, "
                                "so it is not marked translated yet.\n\nTheirs: \"Imprimer (autre)\"\nYours: \"Imprimer\"\n\n"
                                "Keep yours and mark it translated? (No keeps theirs, not marked.)");
        EXPECT_EQ(storedRows("fvPrint", "lgFrench").at(1), QString(c.stored));
        const QString shown = QString(c.stored).chopped(2);
        EXPECT_TRUE(gridRows().contains(shown)) << gridRows().join(", ").toStdString();
        EXPECT_EQ(w->session().tblTranslation->state(), plat::db::DatasetState::Browse);
        EXPECT_TRUE(takeErrors().isEmpty());
        closeWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConflictTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
