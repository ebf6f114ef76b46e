// Browsing and marking without a window: keys move the translation view (and the English view
// follows), marks reach the database, and under the "Not marked translated" filter a marked
// string leaves the view while the translator goes on with its neighbour.

#include "controller_fixture.h"

#include "translator/controllers/stBrowseController.h"
#include "translator/stStringFilter.h"

class BrowseControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        browse = std::make_unique<TstBrowseController>(*session, *selection);
        browse->OnMarked = [this] { ++marked; };
        browse->OnStatusMessage = [this](const QString &message) { messages << message; };
    }
    void TearDown() override
    {
        browse.reset();
        ControllerTest::TearDown();
    }

    std::unique_ptr<TstBrowseController> browse;
    int marked = 0;
    QStringList messages;
};

TEST_F(BrowseControllerTest, KeysMoveFromTheSecondString)
{
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool acts;
        int idNo; // current afterwards
    };
    const Case cases[] = {
        {"Enter goes to the next string", Qt::Key_Return, Qt::NoModifier, true, 3},
        {"keypad Enter too", Qt::Key_Enter, Qt::NoModifier, true, 3},
        {"Ctrl+Enter stays", Qt::Key_Return, Qt::ControlModifier, false, 2},
        {"Down", Qt::Key_Down, Qt::NoModifier, true, 3},
        {"Up", Qt::Key_Up, Qt::NoModifier, true, 1},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, true, 1},
        {"End alone stays (it belongs to the edit box)", Qt::Key_End, Qt::NoModifier, false, 2},
        {"Ctrl+End goes to the last", Qt::Key_End, Qt::ControlModifier, true, 4},
        {"Ctrl+Home goes to the first", Qt::Key_Home, Qt::ControlModifier, true, 1},
        {"another key stays", Qt::Key_A, Qt::NoModifier, false, 2},
    };
    for (const Case &c : cases) {
        selection->SetStringIDNo(2);
        EXPECT_EQ(browse->KeyDown(c.key, c.modifiers), c.acts) << c.name;
        EXPECT_EQ(currentIDNo(), c.idNo) << c.name;
        // The English text shown is always the current string's.
        EXPECT_EQ(session->tblEnglish->fieldByName("IDNo").asInteger(), c.idNo) << c.name;
    }
}

TEST_F(BrowseControllerTest, EnterPostsTheTypedTranslationBeforeMoving)
{
    session->tblTranslation->edit();
    session->tblTranslation->fieldByName("String").setAsString("Fermer tout");
    browse->KeyDown(Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(currentIDNo(), 2);
    const auto stored = db->connection().execute(
        "SELECT \"String\" FROM \"fvPrint\" WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 1");
    EXPECT_EQ(stored.rows.front().front().toString(), "Fermer tout");
}

TEST_F(BrowseControllerTest, MarkingTogglesTheStoredMarkAndTheCaption)
{
    selection->SetStringIDNo(2);
    ASSERT_TRUE(browse->CanMark());
    EXPECT_EQ(browse->MarkCaption(), "Mark String");
    browse->MarkString();
    EXPECT_TRUE(storedMark(2));
    EXPECT_EQ(browse->MarkCaption(), "UnMark String");
    EXPECT_EQ(currentIDNo(), 2); // without a filter the string stays current
    browse->MarkString();
    EXPECT_FALSE(storedMark(2));
    EXPECT_EQ(marked, 2);
}

// Under "Not marked translated" the marked string leaves the view; the translator goes on with
// the string that followed it, or the one before it when it was the last.
TEST_F(BrowseControllerTest, MarkingUnderTheNotMarkedFilterKeepsThePlace)
{
    selection->SetFilter(sfNotMarked);
    ASSERT_EQ(session->tblTranslation->recordCount(), 2); // strings 2 and 4
    selection->SetStringIDNo(2);
    browse->MarkString();
    EXPECT_EQ(session->tblTranslation->recordCount(), 1);
    EXPECT_EQ(currentIDNo(), 4);
    browse->MarkString();
    EXPECT_TRUE(session->tblTranslation->isEmpty());
    EXPECT_FALSE(browse->CanMark());
}

TEST_F(BrowseControllerTest, NextUnmarkedWrapsAndSaysSo)
{
    selection->SetStringIDNo(1);
    browse->NextUnmarked();
    EXPECT_EQ(currentIDNo(), 2);
    EXPECT_TRUE(messages.isEmpty());
    selection->SetStringIDNo(4);
    browse->NextUnmarked();
    EXPECT_EQ(currentIDNo(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Wrapped to the top")) << messages.first().toStdString();
}
