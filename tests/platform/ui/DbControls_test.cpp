// The data-aware controls over a real table view: what they show follows the cursor and the
// edits, and what the user does reaches the dataset.

#include "platform/db/dbTableView.h"
#include "platform/ui/dbcontrols/DbEdit.h"
#include "platform/ui/dbcontrols/DbGrid.h"
#include "platform/ui/dbcontrols/DbNavigator.h"
#include "platform/ui/dbcontrols/DbText.h"
#include "support/fvdb_fixture.h"
#include "support/ui_recording_dialogs.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Opens the view on fvPrint ordered by IDNo, so each test starts at record 1 with the String
// values One, Two and Three in order.
class DbControlsTest : public ::testing::Test {
protected:
    DbControlsTest()
    {
        // The tests below depend on these three rows and their order.
        db.addLanguage("lgEnglish", "eng", {{1, "One"}, {2, "Two"}, {3, "Three"}}, {"fvPrint"});
        connection.open(db.databasePath());
        view.setTableName("fvPrint");
        view.setIndexFieldNames("IDNo");
        view.open();
    }

    // Members are built in declaration order and destroyed in reverse order, so the connection
    // exists before the view, the view before the source, and boxes outlives all of them.
    fvtest::RecordingDialogs boxes;
    FvDbFixture db;
    plat::db::Connection connection;
    plat::db::TableView view{&connection};
    plat::db::DataSource source{&view};
};

} // namespace

TEST_F(DbControlsTest, NavigatorEnablesWhatCanAct)
{
    using N = plat::DbNavigator;
    // Only these six buttons are created, and enabled() reports them in this order as a string of
    // '1' and '0'.
    N nav({N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbPost, N::nbCancel});
    nav.setDataSource(&source);
    auto enabled = [&] {
        QString s;
        for (N::Button b : {N::nbFirst, N::nbPrior, N::nbNext, N::nbLast, N::nbPost, N::nbCancel})
            s += nav.button(b)->isEnabled() ? '1' : '0';
        return s;
    };
    // On the first record First and Prior have nowhere to go, and in browse state there is nothing
    // for Post or Cancel to act on.
    EXPECT_EQ(enabled(), "001100"); // at the first record
    nav.btnClick(N::nbNext);
    EXPECT_EQ(view.recNo(), 2);
    EXPECT_EQ(enabled(), "111100");
    nav.btnClick(N::nbLast);
    EXPECT_EQ(enabled(), "110000"); // no record follows the last
    view.edit();
    view.fieldByName("String").setAsString("Drei");
    // Editing enables Post and Cancel, while Next and Last stay off because the cursor is still on
    // the last record.
    EXPECT_EQ(enabled(), "110011");
    nav.btnClick(N::nbPost);
    EXPECT_EQ(enabled(), "110000");
    view.close();
    // With the dataset closed, no button can act.
    EXPECT_EQ(enabled(), "000000");
}

TEST_F(DbControlsTest, EditWritesTypedTextAndEscapeDropsIt)
{
    plat::DbEdit edit;
    edit.setDataField("String");
    edit.setDataSource(&source);
    plat::DbText text;
    text.setDataField("String");
    text.setDataSource(&source);
    EXPECT_EQ(edit.text(), "One");
    // One keystroke puts the dataset into Edit and writes the field at once, before any post, as
    // the field value shows.
    QTest::keyClicks(&edit, "!");
    EXPECT_EQ(view.state(), plat::db::DatasetState::Edit);
    EXPECT_EQ(view.fieldByName("String").asString(), "One!");
    EXPECT_EQ(text.text(), "One!"); // the label shows the record being edited
    // Escape cancels the edit, so the state is Browse again and the control shows the stored
    // value.
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(view.state(), plat::db::DatasetState::Browse);
    EXPECT_EQ(edit.text(), "One");
    view.next();
    EXPECT_EQ(edit.text(), "Two");
    EXPECT_EQ(text.text(), "Two");

    // Typing stops at the column's length (String holds 150), so no text is refused on posting.
    edit.selectAll();
    // selectAll makes the typed text replace "Two"; 160 characters are typed and 150 are kept.
    QTest::keyClicks(&edit, QString(160, 'x'));
    EXPECT_EQ(view.fieldByName("String").asString(), QString(150, 'x'));
}

TEST_F(DbControlsTest, GridFollowsTheCursorAndShowsPostedValues)
{
    plat::DbGrid grid;
    // Each column is a field name with a width.
    grid.setColumns({{"IDNo", 40}, {"String", 100}});
    grid.setDataSource(&source);
    const auto &model = grid.gridModel();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 1), Qt::DisplayRole).toString(), "Three");
    view.last();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // The vertical header marks the current row with ▶ (U+25B6) and leaves every other row's
    // header empty.
    EXPECT_EQ(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QString::fromUtf8("\u25B6"));
    EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "");
    view.edit();
    view.fieldByName("String").setAsString("Drei");
    view.post();
    EXPECT_EQ(model.data(model.index(2, 1), Qt::DisplayRole).toString(), "Drei");
    grid.setCurrentIndex(model.index(0, 0)); // a user's selection moves the dataset
    EXPECT_EQ(view.recNo(), 1);
    // The model follows the dataset's filter, so only the IDNo 2 row remains.
    view.setFilter(plat::db::Filter::equals("IDNo", 2));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.value(0, "String").toString(), "Two");
}
