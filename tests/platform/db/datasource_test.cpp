// Data sources and data links: which events bound controls hear, and suspending them.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbTableView.h"

#include <gtest/gtest.h>

using namespace plat::db;

namespace {

// Records what a bound control hears, one word per event.
class RecordingLink : public DataLink
{
public:
    // The words in the order the link heard them.
    QStringList heard;

protected:
    void activeChanged() override { heard << (active() ? QStringLiteral("active") : QStringLiteral("inactive")); }
    void dataSetChanged() override { heard << QStringLiteral("changed"); }
    void recordChanged(Field *field) override
    {
        // A null field means the whole record changed.
        heard << (field ? QStringLiteral("field:") + field->fieldName() : QStringLiteral("record"));
    }
    void dataSetScrolled(int distance) override { heard << QStringLiteral("scroll:%1").arg(distance); }
    void editingChanged() override { heard << (editing() ? QStringLiteral("editing") : QStringLiteral("browsing")); }
    void updateData() override { heard << QStringLiteral("update"); }
    void layoutChanged() override { heard << QStringLiteral("layout"); }
};

class DataSourceTest : public ::testing::TestWithParam<FvDbFixture::Engine>
{
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        // Three strings, IDNo 1 to 3, so fvScript holds three rows in IDNo order.
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                       {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}});
        connection.open(db.databasePath());
        view.setTableName(QStringLiteral("fvScript"));
        view.setIndexFieldNames(QStringLiteral("IDNo"));
        source.setDataSet(&view);
        link.setDataSource(&source);
        // The counters count what the DataSource reports, apart from what the link hears.
        source.OnDataChange = [this](Field *) { ++dataChanges; };
        source.OnStateChange = [this] { ++stateChanges; };
    }

    // Members are built in declaration order, so connection exists before view takes its address,
    // and the fixture exists before the open in SetUp.
    FvDbFixture db{GetParam()};
    Connection connection;
    TableView view{&connection};
    DataSource source;
    RecordingLink link;
    int dataChanges = 0;
    int stateChanges = 0;
};

} // namespace

TEST_P(DataSourceTest, ControlsHearOpeningMovingEditingAndPosting)
{
    view.open();
    view.next();
    view.next();
    // The third next() is at the last row and fails, so the link hears no third scroll.
    view.next(); // fails: nothing to hear
    view.edit();
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("C"));
    view.post();
    view.close();
    // Editing comes before the field change. Post asks for "update" first, then returns to
    // browsing and reports the record.
    EXPECT_EQ(link.heard, (QStringList{"active", "changed", "scroll:1", "scroll:1", "editing", "field:String",
                                       "update", "browsing", "record", "inactive"}));
    EXPECT_EQ(dataChanges, 5); // open, two scrolls, the field, the post
    EXPECT_EQ(stateChanges, 4); // browse, edit, browse, inactive
}

TEST_P(DataSourceTest, SuspendedControlsHearOneChangeWhenResumed)
{
    view.open();
    link.heard.clear();
    dataChanges = 0;
    view.disableControls();
    view.disableControls();
    // Two disables need two enables; until then the move and the filter are held back.
    view.last();
    view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgEnglish")));
    view.enableControls();
    EXPECT_TRUE(link.heard.isEmpty()) << "still suspended once";
    view.enableControls();
    // The move and the filter together give a single "changed".
    EXPECT_EQ(link.heard, QStringList{QStringLiteral("changed")});
    EXPECT_EQ(dataChanges, 1);

    link.heard.clear();
    view.disableControls();
    view.enableControls();
    EXPECT_TRUE(link.heard.isEmpty()) << "nothing happened, nothing to hear";
}

TEST_P(DataSourceTest, ControlsWriteTheirInputBeforeAMovePosts)
{
    view.open();
    // A bound edit box writes what the user typed when asked to update its data.
    link.OnUpdateData = nullptr;
    DataLink editBox;
    editBox.setDataSource(&source);
    QString typed;
    // editBox writes typed into the field only when it is asked to update its data.
    editBox.OnUpdateData = [&] {
        if (!typed.isEmpty())
            view.fieldByName(QStringLiteral("String")).setAsString(typed);
    };
    view.edit();
    typed = QStringLiteral("typed but not yet in the field");
    // next() posts the pending edit, and the update it asks for first puts the typed text into the
    // field.
    view.next();
    EXPECT_EQ(db.connection().select(QStringLiteral("SELECT \"String\" FROM \"fvScript\" WHERE \"IDNo\" = 1")).rows.at(0).at(0).toString(),
              typed);
}

TEST_P(DataSourceTest, LinksLetGoWhenEitherEndGoes)
{
    view.open();
    {
        // This DataSource is given the view when it is built, so other is active at once.
        DataSource shortLived(&view);
        RecordingLink other;
        other.setDataSource(&shortLived);
        EXPECT_TRUE(other.active());
    }
    // The source and link from the block above are already destroyed here.
    view.next(); // the destroyed source and link must not be called
    auto temporary = std::make_unique<TableView>(&connection);
    temporary->setTableName(QStringLiteral("fvIDE"));
    temporary->open();
    source.setDataSet(temporary.get());
    link.heard.clear();
    // Destroying the data set clears the source's dataSet, and the link hears "inactive".
    temporary.reset();
    EXPECT_EQ(source.dataSet(), nullptr);
    EXPECT_EQ(link.heard, QStringList{QStringLiteral("inactive")});
    source.setEnabled(false);
    source.setDataSet(&view);
    // While the source is disabled, the link stays inactive even with an open data set.
    EXPECT_FALSE(link.active()) << "a disabled source passes nothing";
    source.setEnabled(true);
    EXPECT_TRUE(link.active());
}

TEST_P(DataSourceTest, ResumedControlsLearnOfFieldsRebuiltMeanwhile)
{
    view.setIndexFieldNames(QString());
    view.open();
    link.heard.clear();
    view.disableControls();
    view.setTableName(QStringLiteral("fvScreenShot")); // other columns: new field objects
    view.enableControls();
    // The field objects were rebuilt, so the link hears "layout" before the single "changed".
    EXPECT_EQ(link.heard, (QStringList{"layout", "changed"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, DataSourceTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
