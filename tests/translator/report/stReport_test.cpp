#include "translator/stReport.h"

#include "support/fvdb_fixture.h"
#include "support/pageCacheTestEnv.h"
#include "support/recordingDevice.h"
#include "support/ui_recording_dialogs.h"
#include "support/windowlessPreviewer.h"

#include "platform/db/dbConnection.h"
#include "platform/graphics/Screen.h"
#include "report/engine/ppReport.h"
#include "report/model/ppClass.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "report/publish/ppForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <gtest/gtest.h>

#include <functional>

namespace {

QString bundledDefinition()
{
    return TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin"));
}

// What the pages of one run showed: the identifiers of the detail bands in order, the header's
// table and order captions of every page, the job's name, and each string's drawn text.
struct PrintedList {
    QStringList ids;
    QStringList headers;
    QStringList strings;
    QStringList texts;
    QList<const TppDrawText *> stringCommands;
    // The row rules, in order.
    QList<const TppDrawLine *> rules;
    // Right edge (microns from the paper's edge) of each named command of the first page.
    QMap<QString, int32_t> rightEdges;
    int pages = 0;
    std::vector<std::unique_ptr<TppPage>> kept;
};

// The pages `run` makes the report send, recorded.
PrintedList recordPages(TstStringSetsReport &report, const std::function<void()> &run)
{
    PrintedList list;
    // Each command of interest carries its component's name.
    for (const char *name : {"ppReport1DBText1", "ppReport1DBText2", "ppLabel1", "ppLabel2", "ppReport1Calc2", "ppCalc1",
                             "ppShape1", "ppShape2", "ppReport1Line1"}) {
        auto *component = dynamic_cast<TppComponent *>(report.Report().Owner()->FindComponent(QString::fromLatin1(name)));
        EXPECT_NE(component, nullptr) << name;
        if (component)
            component->OnDrawCommandCreate = [component](TppPrintable *, TppCommunicator *command) {
                static_cast<TppDrawCommand *>(command)->SetComponentName(component->Name());
            };
    }
    RecordingDevice device;
    device.afterPage = [&](TppPage &page) {
        if (device.GetIsMessagePage())
            return;
        // Names are read from the page as sent (a copy does not carry them).
        auto copy = std::make_unique<TppPage>();
        copy->Assign(page);
        QString table, order;
        for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
            const TppDrawCommand *command = page.GetDrawCommandForIndex(i);
            if (list.pages == 0)
                list.rightEdges[command->GetComponentName()] = command->GetLeft() + command->GetWidth();
            if (command->GetComponentName() == QLatin1String("ppReport1Line1"))
                list.rules << static_cast<const TppDrawLine *>(copy->GetDrawCommandForIndex(i));
            auto *text = dynamic_cast<const TppDrawText *>(command);
            if (!text)
                continue;
            const QString name = text->GetComponentName();
            list.texts << text->GetText();
            if (name == QLatin1String("ppReport1DBText1"))
                list.ids << text->GetText();
            else if (name == QLatin1String("ppReport1DBText2")) {
                list.strings << (text->GetIsMultiLine() ? text->GetWrappedText().join(QLatin1Char(' ')) : text->GetText());
                list.stringCommands << static_cast<const TppDrawText *>(copy->GetDrawCommandForIndex(i));
            } else if (name == QLatin1String("ppLabel1"))
                table = text->GetText();
            else if (name == QLatin1String("ppLabel2"))
                order = text->GetText();
        }
        list.headers << table + QLatin1Char('|') + order;
        ++list.pages;
        list.kept.push_back(std::move(copy));
    };
    device.SetPublisher(&report.Report().Publisher());
    run();
    device.SetPublisher(nullptr);
    return list;
}

PrintedList printHeadless(TstStringSetsReport &report)
{
    return recordPages(report, [&] {
        report.Report().Reset();
        report.Report().PrintToDevices();
    });
}

class ReportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
        // Letter case and insertion order disagree with both orders in every set.
        const std::vector<std::pair<int32_t, const char *>> rows = {
            {30, "beta"}, {10, "Gamma"}, {20, "alpha"}, {40, "Alpha"}, {5, "ZULU"}, {50, "delta"}};
        for (const char *table : {"fvPrint", "fvIDE", "fvQuery", "fvScript"}) {
            std::vector<plat::db::fvlang::StringRow> strings;
            for (const auto &[id, text] : rows)
                strings.push_back({QStringLiteral("lgCustom"), id, QString::fromLatin1(table) + QLatin1Char(' ') + QString::fromLatin1(text),
                                   QVariant(id % 20 == 0), QVariant(false), QStringLiteral("cst")});
            strings.push_back({QStringLiteral("lgEnglish"), 99, QStringLiteral("english only"), QVariant(), QVariant(false), QStringLiteral("eng")});
            db.addStrings(QString::fromLatin1(table), strings);
        }
        connection.open(db.databasePath());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    QStringList directIds(const QString &table, bool byString)
    {
        const QString order = byString ? QStringLiteral("string COLLATE %1, idno").arg(QLatin1String(plat::db::Connection::caseInsensitiveCollation))
                                       : QStringLiteral("idno");
        const plat::db::StatementResult result =
            connection.select(QStringLiteral("select idno from %1 where language = ? order by %2").arg(table, order), {QStringLiteral("lgCustom")});
        QStringList ids;
        for (const plat::db::ResultRow &row : result.rows)
            ids << row[0].toString();
        return ids;
    }

    FvDbFixture db;
    plat::db::Connection connection;
};

// Each set in each order, chosen through the dialog's radio buttons: the rows, their order and
// the captions match the table read directly with the grid's collation.
TEST_F(ReportDialogTest, SetAndOrderListTheRowsDirectSqlGives)
{
    const struct {
        int set;
        const char *table;
        int order;
        const char *caption;
    } cases[] = {
        {0, "fvPrint", 0, "Ordered by String"}, {0, "fvPrint", 1, "Ordered by ID No."},
        {1, "fvIDE", 0, "Ordered by String"},   {1, "fvIDE", 1, "Ordered by ID No."},
        {2, "fvQuery", 0, "Ordered by String"}, {2, "fvQuery", 1, "Ordered by ID No."},
        {3, "fvScript", 0, "Ordered by String"}, {3, "fvScript", 1, "Ordered by ID No."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.caption);
        TstReportDialog dialog(connection, bundledDefinition());
        // Every choice can be read in full.
        for (QWidget *group : {static_cast<QWidget *>(dialog.rdgStringTable), static_cast<QWidget *>(dialog.rdgOrder)})
            EXPECT_GE(group->width(), group->sizeHint().width());
        dialog.FStringTables->button(c.set)->click();
        dialog.FOrders->button(c.order)->click();
        const PrintedList list = printHeadless(dialog.Report());
        EXPECT_EQ(list.ids, directIds(QString::fromLatin1(c.table), c.order == 0));
        ASSERT_EQ(list.pages, 1);
        EXPECT_EQ(list.headers, QStringList{QStringLiteral("%1|%2").arg(QString::fromLatin1(c.table), QString::fromLatin1(c.caption))});
        EXPECT_EQ(dialog.Report().Report().PrinterSetup().GetDocumentName(),
                  QStringLiteral("%1 - %2").arg(QString::fromLatin1(c.table), QString::fromLatin1(c.caption)));
        EXPECT_TRUE(list.texts.contains(QStringLiteral("English Strings")));
    }
    // Letter case does not split equal words apart: "alpha" (20) and "Alpha" (40) sit together,
    // by identifier, ahead of "beta".
    EXPECT_EQ(directIds(QStringLiteral("fvPrint"), true),
              (QStringList{QStringLiteral("20"), QStringLiteral("40"), QStringLiteral("30"), QStringLiteral("50"),
                           QStringLiteral("10"), QStringLiteral("5")}));
}

// The language is a bound value and the caption names it; a language without rows prints one
// page that says so.
TEST_F(ReportDialogTest, LanguageIsBoundAndALanguageWithoutRowsSaysNoData)
{
    TstReportDialog dialog(connection, bundledDefinition());
    TstStringSetsReport &report = dialog.Report();
    EXPECT_EQ(report.Query().sql().at(2), QStringLiteral("where language = ?"));

    report.SetLanguage(QStringLiteral("lgEnglish"));
    PrintedList english = printHeadless(report);
    EXPECT_EQ(english.ids, QStringList{QStringLiteral("99")});
    EXPECT_TRUE(english.texts.contains(QStringLiteral("English Strings")));

    report.SetLanguage(QStringLiteral("x' or '1'='1"));
    PrintedList none = printHeadless(report);
    EXPECT_EQ(none.pages, 1);
    EXPECT_TRUE(none.ids.isEmpty());
    EXPECT_TRUE(none.texts.contains(QStringLiteral("No Data Found")));
}

// The dialog lists lgCustom first and chosen, as it always listed it, then the database's
// languages; the language chosen is listed and named in the titles. Find is offered.
TEST_F(ReportDialogTest, LanguageChoiceListsThatLanguageUnderItsName)
{
    // The catalogue is the IDE set's languages.
    for (const char *table : {"fvPrint", "fvIDE"})
        db.addStrings(QString::fromLatin1(table), {{QStringLiteral("lgGerman"), 7, QStringLiteral("Abbrechen"), QVariant(), QVariant(false), QStringLiteral("deu")}});
    TstReportDialog dialog(connection, bundledDefinition());
    ASSERT_GE(dialog.cmbLanguage->count(), 3);
    EXPECT_EQ(dialog.cmbLanguage->itemText(0), QStringLiteral("lgCustom"));
    EXPECT_EQ(dialog.cmbLanguage->currentIndex(), 0);
    EXPECT_EQ(dialog.cmbLanguage->findText(QStringLiteral("lgCustom")), 0); // listed once
    EXPECT_TRUE(dialog.Report().Report().TextSearchSettings().Enabled);
    const PrintedList custom = printHeadless(dialog.Report());
    EXPECT_TRUE(custom.texts.contains(QStringLiteral("English Strings")));
    EXPECT_FALSE(custom.ids.contains(QStringLiteral("7")));

    dialog.cmbLanguage->setCurrentIndex(dialog.cmbLanguage->findText(QStringLiteral("lgGerman")));
    const PrintedList german = printHeadless(dialog.Report());
    EXPECT_EQ(german.ids, QStringList{QStringLiteral("7")});
    EXPECT_TRUE(german.texts.contains(QStringLiteral("German Strings")));
    EXPECT_FALSE(german.texts.contains(QStringLiteral("English Strings")));
}

// A string of 150 characters wraps inside its column and its band grows: every word is printed,
// nothing runs past the right margin, no text of the list is a link, and each row's rule is drawn
// along the bottom of its row (under the last line of a wrapped string, never through it).
TEST_F(ReportDialogTest, ALongStringPrintsWhole)
{
    QString longText;
    while (longText.size() < 150)
        longText += QStringLiteral("word%1 ").arg(longText.size());
    longText = longText.left(150).trimmed();
    db.addStrings(QStringLiteral("fvPrint"), {{QStringLiteral("lgCustom"), 7, longText, QVariant(), QVariant(false), QStringLiteral("cst")}});
    TstReportDialog dialog(connection, bundledDefinition());
    dialog.FOrders->button(1)->click();
    const PrintedList list = printHeadless(dialog.Report());
    const int index = static_cast<int>(list.ids.indexOf(QStringLiteral("7")));
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.strings[index], longText);
    const TppDrawText *drawn = list.stringCommands[index];
    EXPECT_TRUE(drawn->GetIsMultiLine());
    EXPECT_GT(drawn->GetHeight(), 4233);
    const TppPrinterSetup &setup = dialog.Report().Report().PrinterSetup();
    EXPECT_LE(drawn->GetLeft() + drawn->GetWidth(), setup.GetmmPaperWidth() - setup.GetmmMarginRight());
    // The next row starts below the grown one.
    const TppDrawText *next = list.stringCommands[index + 1];
    EXPECT_GE(next->GetTop(), drawn->GetTop() + drawn->GetHeight());
    ASSERT_EQ(list.rules.size(), list.stringCommands.size());
    for (qsizetype row = 0; row < list.rules.size(); ++row) {
        SCOPED_TRACE(list.ids[row].toStdString());
        const TppDrawLine *rule = list.rules[row];
        const TppDrawText *text = list.stringCommands[row];
        EXPECT_EQ(rule->GetLinePosition(), lpBottom);
        const int32_t ruleAt = rule->GetTop() + rule->GetHeight();
        EXPECT_GE(ruleAt, text->GetTop() + text->GetHeight());
        if (row + 1 < list.stringCommands.size()) {
            EXPECT_LE(ruleAt, list.stringCommands[row + 1]->GetTop());
        }
    }
    for (const auto &page : list.kept)
        for (int i = 0; i < page->GetDrawCommandCount(); ++i)
            if (auto *text = dynamic_cast<TppDrawText *>(page->GetDrawCommandForIndex(i))) {
                EXPECT_TRUE(text->GetHyperlink().isEmpty()) << text->GetText().toStdString();
            }
}

// On A4 the bars and the page numbers end at the printable width, as they do on Letter.
TEST_F(ReportDialogTest, ThePaperDecidesWhereTheRightColumnEnds)
{
    for (const auto &[name, width, height] : {std::tuple{"A4", 210000, 297000}, std::tuple{"Letter", 215900, 279401}}) {
        SCOPED_TRACE(name);
        TstReportDialog dialog(connection, bundledDefinition());
        dialog.Report().SetPaper(QString::fromLatin1(name), width, height);
        const int32_t printable = width - 2 * 6350;
        const PrintedList list = printHeadless(dialog.Report());
        for (const char *name : {"ppReport1Calc2", "ppShape2", "ppCalc1", "ppShape1"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(list.rightEdges.contains(QString::fromLatin1(name)));
            EXPECT_NEAR(list.rightEdges[QString::fromLatin1(name)], 6350 + printable, 2000);
        }
    }
}

// Qt's warnings while a test runs; a connection used from the worker thread would show here.
class WarningLog {
public:
    WarningLog() { FPrevious = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(FPrevious); }
    static QStringList &lines()
    {
        static QStringList kept;
        return kept;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && !message.contains(QLatin1String("propagateSizeHints")))
            lines() << message;
    }
    QtMessageHandler FPrevious;
};

// Preview from the dialog opens the registered window over a query reading its rows ahead on a
// connection of its own; while the first pass over 100,000 rows runs, Esc, the title bar's close
// and Cancel each take effect within 200 ms (after Cancel the status names the page on screen),
// nothing is left in the temporary folder, and no connection is used from a thread it does not
// belong to (Qt would warn).
TEST_F(ReportDialogTest, PreviewOfALongListStopsAtOnce)
{
    std::vector<plat::db::fvlang::StringRow> many;
    for (int i = 1000; i < 101000; ++i)
        many.push_back({QStringLiteral("lgCustom"), i, QStringLiteral("String number %1").arg(i), QVariant(i % 7 == 0), QVariant(false),
                        QStringLiteral("cst")});
    db.addStrings(QStringLiteral("fvPrint"), many);
    ppRegisterPrintPreview();
    fvtest::PrivateTempFolder temp;
    WarningLog::lines().clear();
    WarningLog warnings;

    // The single-page device makes page 1 on this thread, after the first pass: Esc arrives
    // while the engine runs and the window closes once generation has unwound. A dialog left on
    // screen for a moment builds the window ahead: Preview opens that window, and once back the
    // dialog builds the next one.
    for (const char *how : {"Esc", "title bar", "Cancel", "Esc, single page", "Esc, window built ahead"}) {
        SCOPED_TRACE(how);
        const QString way = QString::fromLatin1(how);
        {
            TstReportDialog dialog(connection, bundledDefinition());
            dialog.Report().Report().PreviewFormSettings().SetSinglePageOnly(way.endsWith(QLatin1String("single page")));
            const bool ahead = way.endsWith(QLatin1String("built ahead"));
            TppCustomPreviewer *prepared = nullptr;
            if (ahead) {
                dialog.show();
                ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Report().Report().GetPreparedPreviewForm() != nullptr; }, 2000));
                prepared = dialog.Report().Report().GetPreparedPreviewForm();
            }
            bool openedPrepared = false;
            qint64 cancelTook = -1;
            QString caption;
            bool stopped = false;
            QString statusAfterCancel;
            QElapsedTimer sinceClose;
            QTimer probe;
            probe.setInterval(10);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                auto *form = dynamic_cast<TppPrintPreview *>(QApplication::activeModalWidget());
                if (!form || sinceClose.isValid() || !form->Preview()->GetBusy())
                    return;
                if (!form->Viewer()->GetSinglePageOnly() && form->Viewer()->AbsolutePageNo() < 1)
                    return;
                caption = form->windowTitle();
                openedPrepared = form == dynamic_cast<TppPrintPreview *>(prepared);
                if (way == QLatin1String("Cancel")) {
                    auto &preview = dynamic_cast<TppPreview &>(*form->Preview());
                    QElapsedTimer timer;
                    timer.start();
                    preview.Action(paCancel)->trigger();
                    cancelTook = timer.elapsed();
                    stopped = !preview.GetBusy() && preview.Action(paCancel)->text() == QLatin1String("Close");
                    statusAfterCancel = form->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text();
                }
                sinceClose.start();
                if (way == QLatin1String("title bar") || way == QLatin1String("Cancel"))
                    form->close();
                else
                    QTest::keyClick(form->Viewer(), Qt::Key_Escape);
            });
            probe.start();
            dialog.btnPreviewClick();
            probe.stop();
            // The window is gone and the run is over when Preview returns.
            ASSERT_TRUE(sinceClose.isValid());
            EXPECT_LT(sinceClose.elapsed(), 200);
            EXPECT_EQ(caption, QStringLiteral("Print Preview"));
            EXPECT_FALSE(dialog.Report().Report().GetPrinting());
            if (way == QLatin1String("Cancel")) {
                EXPECT_LT(cancelTook, 200);
                EXPECT_TRUE(stopped);
                // Cancelled in the first pass, with its page 1 on screen: nothing is being
                // calculated any more, and the page count was never learned.
                EXPECT_EQ(statusAfterCancel.toStdString(), "Page 1");
            }
            if (ahead) {
                EXPECT_TRUE(openedPrepared);
                EXPECT_EQ(dialog.Report().Report().GetPreparedPreviewForm(), nullptr);
                EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Report().Report().GetPreparedPreviewForm() != nullptr; }, 2000));
                EXPECT_NE(dialog.Report().Report().GetPreparedPreviewForm(), prepared);
            }
        }
        EXPECT_TRUE(temp.isEmpty());
    }
    EXPECT_EQ(WarningLog::lines(), QStringList());
}

// While the dialog waits, the rows of its set and order are read ahead; Preview lists the rows
// the database holds at the click all the same: when nothing changed, when another connection or
// the window's own changed the strings meanwhile, and when the choice changed.
TEST_F(ReportDialogTest, PreviewListsTheRowsOfTheClick)
{
    const TppFormClass registered = ppGetFormClass(QStringLiteral("TppCustomPreviewer"));
    ppRegisterForm(QStringLiteral("TppCustomPreviewer"), [] { return std::make_unique<fvtest::WindowlessPreviewer>(); });
    plat::db::Connection other;
    other.open(db.databasePath());
    const struct {
        const char *name;
        std::function<void(TstReportDialog &)> change;
        const char *table;
        bool byString;
    } cases[] = {
        {"nothing changed", [](TstReportDialog &) {}, "fvPrint", true},
        {"another connection added a string",
         [&](TstReportDialog &) {
             other.exec(QStringLiteral("insert into fvPrint (language, idno, string) values ('lgCustom', 7, 'fvPrint aardvark')"));
         },
         "fvPrint", true},
        {"the window's connection changed a string",
         [&](TstReportDialog &) {
             connection.exec(QStringLiteral("update fvPrint set string = 'fvPrint zz' where language = 'lgCustom' and idno = 20"));
         },
         "fvPrint", true},
        {"the set and the order changed",
         [](TstReportDialog &dialog) {
             dialog.FStringTables->button(2)->click();
             dialog.FOrders->button(1)->click();
         },
         "fvQuery", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TstReportDialog dialog(connection, bundledDefinition());
        dialog.show();
        // The rows are being read by then.
        QTest::qWait(20);
        c.change(dialog);
        const PrintedList list = recordPages(dialog.Report(), [&] { dialog.btnPreviewClick(); });
        EXPECT_EQ(list.ids, directIds(QString::fromLatin1(c.table), c.byString));
        EXPECT_EQ(list.pages, 1);
    }
    if (registered)
        ppRegisterForm(QStringLiteral("TppCustomPreviewer"), registered);
    else
        ppUnRegisterForm(QStringLiteral("TppCustomPreviewer"));
}

// Print with no printer to print on says so instead of failing later or printing nothing.
TEST_F(ReportDialogTest, PrintWithoutAPrinterSaysSo)
{
    fvtest::RecordingDialogs boxes;
    TstReportDialog dialog(connection, bundledDefinition());
    dialog.btnPrint->click();
    const QStringList errors = boxes.texts(fvtest::RecordingDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("No printers are installed."))) << errors.front().toStdString();
    EXPECT_FALSE(dialog.Report().Report().GetProducing());
}

} // namespace
