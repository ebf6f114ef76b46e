// The print dialog and the cancel dialog as a user works them: pages, file names checked before
// the dialog closes, the spooler's printers with their status (scripts/test-env.sh), and every
// refusal shown with its text.
#include "report/preview/ppCancelDialog.h"
#include "report/preview/ppPrintDialog.h"

#include "support/printingSpooler.h"
#include "support/scopedConfigHome.h"
#include "support/ui_recording_dialogs.h"

#include "report/base/ppPrintr.h"
#include "report/preview/ppPrintDialogProperties.h"
#include "report/devices/ppFilDevUtils.h"
#include "report/devices/ppPDFDevice.h"
#include "report/publish/ppDeviceRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cups/cups.h>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Kind = fvtest::RecordingDialogs::Kind;

template <class W>
W *child(QWidget &dialog, const char *name)
{
    W *widget = dialog.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

using fvtest::ScopedConfigHome;

// A dialog offering every file type, set to write a PDF (its file name given by the test).
struct FileDialog {
    explicit FileDialog(TppPrinter &printer)
    {
        ppRegisterFileDevices();
        ppRegisterPDFDevice();
        dialog.Printer = &printer;
        dialog.AllowPrintToFile = true;
        dialog.AllowPrintToArchive = true;
        dialog.DeviceType = QStringLiteral("PDF");
        dialog.TextFileName = QStringLiteral("($MyDocuments)/Report.pdf");
        dialog.Prepare();
    }
    bool accept(const QString &name)
    {
        child<QLineEdit>(dialog, "edtPrintToFileName")->setText(name);
        return dialog.Accept();
    }
    TppPrintDialog dialog;
};

// File names: completed with the type's extension, "~" and "\" read as on this system, and
// refused before the dialog closes when the file could not be written there.
TEST(TppPrintDialog, FileNames)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QFile existing(d + QStringLiteral("/old.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    QDir(d).mkdir(QStringLiteral("folder.pdf"));

    struct Case {
        const char *what;
        QString typed;
        std::optional<bool> answer; // the overwrite question's answer, when it is asked
        bool accepted;
        QString name;    // the name the dialog ends with, when accepted
        QString warning; // the start of the warning shown, when refused
    };
    const Case cases[] = {
        {"no extension", d + QStringLiteral("/report"), {}, true, d + QStringLiteral("/report.pdf"), {}},
        {"a bare full stop", d + QStringLiteral("/report."), {}, true, d + QStringLiteral("/report.pdf"), {}},
        {"backslashes", d + QStringLiteral("\\sub\\..\\report"), {}, true, d + QStringLiteral("/report.pdf"), {}},
        {"home folder", QStringLiteral("~/fv-print-dialog-test"), {}, true,
         QDir::homePath() + QStringLiteral("/fv-print-dialog-test.pdf"), {}},
        {"missing folder", d + QStringLiteral("/no/such/report.pdf"), {}, false, {},
         QStringLiteral("The folder for the output file does not exist.")},
        {"folder that takes no file", QStringLiteral("/proc/fv-report.pdf"), {}, false, {},
         QStringLiteral("The file /proc/fv-report.pdf cannot be created")},
        {"existing file, kept", d + QStringLiteral("/old.pdf"), false, false, {}, {}},
        {"existing file, replaced", d + QStringLiteral("/old.pdf"), true, true, d + QStringLiteral("/old.pdf"), {}},
        {"a folder", d + QStringLiteral("/folder.pdf"), {}, false, {}, d + QStringLiteral("/folder.pdf is a folder")},
        {"nothing", QStringLiteral("  "), {}, false, {}, QStringLiteral("Please specify file name before continuing.")},
    };
    TppPrinter printer;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fvtest::RecordingDialogs boxes;
        if (c.answer)
            boxes.answerYesNo(*c.answer);
        FileDialog f(printer);
        EXPECT_EQ(f.accept(c.typed), c.accepted);
        if (c.answer) {
            ASSERT_EQ(boxes.texts(Kind::YesNo).size(), 1);
            EXPECT_EQ(boxes.texts(Kind::YesNo)[0],
                      QStringLiteral("The file %1 already exists.\nDo you want to replace it?").arg(d + QStringLiteral("/old.pdf")));
        } else {
            EXPECT_TRUE(boxes.texts(Kind::YesNo).isEmpty());
        }
        if (c.accepted) {
            EXPECT_EQ(f.dialog.TextFileName, c.name);
            EXPECT_EQ(f.dialog.DeviceType, QStringLiteral("PDF"));
            EXPECT_TRUE(f.dialog.PrintToFile);
            EXPECT_TRUE(boxes.texts(Kind::Warning).isEmpty()) << boxes.texts(Kind::Warning).join(QLatin1Char('|')).toStdString();
        } else if (!c.warning.isEmpty()) {
            ASSERT_EQ(boxes.texts(Kind::Warning).size(), 1);
            EXPECT_TRUE(boxes.texts(Kind::Warning)[0].startsWith(c.warning)) << boxes.texts(Kind::Warning)[0].toStdString();
        }
    }
    // A test-created file does not stay behind; an existing one is not touched.
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/report.pdf")));
    EXPECT_FALSE(QFile::exists(QDir::homePath() + QStringLiteral("/fv-print-dialog-test.pdf")));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("kept"));
}

// Changing the file type gives the file name that type's extension; the archive type has a
// name of its own. Every registered file type is offered.
TEST(TppPrintDialog, FileTypesAndTheirNames)
{
    TppPrinter printer;
    FileDialog f(printer);
    f.dialog.ArchiveFileName = QStringLiteral("/tmp/keep.raf");
    auto *types = child<QComboBox>(f.dialog, "cbxPrintToFileTypes");
    QStringList offered;
    for (int i = 0; i < types->count(); ++i)
        offered << types->itemText(i);
    EXPECT_EQ(types->count(), int(TppFileDeviceUtils::GetFileDeviceClasses().size())) << offered.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Text File")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Archive File")));
    auto *name = child<QLineEdit>(f.dialog, "edtPrintToFileName");
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("/Report.pdf"))) << name->text().toStdString();
    types->setCurrentIndex(offered.indexOf(QStringLiteral("Text File")));
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("/Report.txt"))) << name->text().toStdString();
    types->setCurrentIndex(offered.indexOf(QStringLiteral("Archive File")));
    EXPECT_EQ(name->text(), QStringLiteral("/tmp/keep.raf"));
}

// Pages: a typed selection, the current page (7 here), odd or even pages of those; copies go to
// the printer's setup. A selection that holds no page of the report (as far as its page count is
// known, 0 where it is not) keeps the dialog open with "No pages entered.".
TEST(TppPrintDialog, PagesAndCopies)
{
    FV_REQUIRE_SPOOLER(spooler);
    (void)spooler; // the default printer must take jobs for OK to pass
    TppPrinter printer;
    struct Case {
        const char *what;
        const char *radio;
        QString typed;
        TppPageRangeType printWhat;
        int32_t pageCount;
        bool accepted;
        TppPageSettingType setting;
        QStringList list;
        int32_t from;
    };
    const Case cases[] = {
        {"a list", "rdbPages", QStringLiteral("2-4,9"), prAll, 0, true, psPageList, {"2", "3", "4", "9"}, 0},
        {"odd pages of a range", "rdbPages", QStringLiteral("1-6"), prOddPages, 0, true, psPageList, {"1", "2", "3", "4", "5", "6"}, 0},
        {"to the end", "rdbPages", QStringLiteral("2-"), prAll, 4, true, psPageList, {}, 2},
        {"to the end, count unknown", "rdbPages", QStringLiteral("1,3-"), prAll, 0, true, psPageList, {"1"}, 3},
        {"from the first", "rdbPages", QStringLiteral("-3"), prAll, 4, true, psPageList, {"1", "2", "3"}, 0},
        {"partly beyond the last page", "rdbPages", QStringLiteral("3-9"), prAll, 4, true, psPageList,
         {"3", "4", "5", "6", "7", "8", "9"}, 0},
        {"backwards", "rdbPages", QStringLiteral("5-2"), prAll, 4, true, psPageList, {"2", "5"}, 0},
        {"even pages from the last", "rdbPages", QStringLiteral("4-"), prEvenPages, 4, true, psPageList, {}, 4},
        {"beyond the last page, count unknown", "rdbPages", QStringLiteral("7-9"), prAll, 0, true, psPageList, {"7", "8", "9"}, 0},
        {"the current page", "rdbCurrentPage", QString(), prAll, 0, true, psSinglePage, {}, 0},
        {"the current page, odd", "rdbCurrentPage", QString(), prOddPages, 9, true, psSinglePage, {}, 0},
        {"letters", "rdbPages", QStringLiteral("abc"), prAll, 0, false, psAll, {}, 0},
        {"beyond the bound", "rdbPages", QStringLiteral("1-2000000000"), prAll, 0, false, psAll, {}, 0},
        {"beyond the last page", "rdbPages", QStringLiteral("7-9"), prAll, 4, false, psAll, {}, 0},
        {"open beyond the last page", "rdbPages", QStringLiteral("5-"), prAll, 4, false, psAll, {}, 0},
        {"odd pages from the last, even", "rdbPages", QStringLiteral("4-"), prOddPages, 4, false, psAll, {}, 0},
        {"odd pages of even ones", "rdbPages", QStringLiteral("2,4"), prOddPages, 0, false, psAll, {}, 0},
        {"the current page, even", "rdbCurrentPage", QString(), prEvenPages, 0, false, psAll, {}, 0},
        {"even pages of one page", "rdbAll", QString(), prEvenPages, 1, false, psAll, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fvtest::RecordingDialogs boxes;
        TppPrintDialog dialog;
        dialog.Printer = &printer;
        dialog.CurrentPage = 7;
        dialog.PageCount = c.pageCount;
        dialog.Prepare();
        child<QRadioButton>(dialog, c.radio)->setChecked(true);
        child<QLineEdit>(dialog, "edtPageRange")->setText(c.typed);
        child<QComboBox>(dialog, "cbxPrintWhat")->setCurrentIndex(c.printWhat);
        child<QSpinBox>(dialog, "edtCopies")->setValue(3);
        EXPECT_EQ(dialog.Accept(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(boxes.texts(Kind::Warning), QStringList{QStringLiteral("No pages entered.")});
            continue;
        }
        EXPECT_TRUE(boxes.texts(Kind::Warning).isEmpty()) << boxes.texts(Kind::Warning).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialog.PageRequest.GetPageSetting(), c.setting);
        EXPECT_EQ(dialog.PageRequest.GetPageList(), c.list);
        if (c.setting == psPageList) {
            EXPECT_EQ(dialog.PageRequest.GetPagesFrom(), c.from);
        }
        EXPECT_EQ(dialog.PageRequest.GetPageRange(), c.printWhat);
        if (c.setting == psSinglePage) {
            EXPECT_EQ(dialog.PageRequest.GetPageRequested(), 7);
        }
        EXPECT_EQ(dialog.DeviceType, QStringLiteral("Printer"));
        EXPECT_EQ(printer.GetPrinterSetup()->GetCopies(), 3);
    }
}

// The report's page count was found on the paper the dialog opened with: once another paper or
// orientation is chosen the report is laid out again, and pages past that count may exist. The
// two-sided setting and paper source the user kept for the printer change no paper.
TEST(TppPrintDialog, AnotherPaperVoidsTheKnownPageCount)
{
    FV_REQUIRE_SPOOLER(spooler);
    for (const bool remembered : {false, true}) {
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(QStringLiteral("remembered %1, turned %2").arg(remembered).arg(turned).toStdString());
            const ScopedConfigHome config;
            if (remembered) {
                plat::DeviceSettings kept;
                kept.fields = plat::DeviceSettings::FieldDuplex | plat::DeviceSettings::FieldDefaultSource;
                kept.defaultSource = plat::BinAuto;
                ppRememberProperties(spooler.pdfPrinter, kept);
                ppRememberPrinterChoice(spooler.pdfPrinter);
            }
            TppPrinter printer;
            fvtest::RecordingDialogs boxes;
            TppPrintDialog dialog;
            dialog.Printer = &printer;
            dialog.PageCount = 4;
            dialog.Prepare();
            if (turned)
                printer.GetPrinterSetup()->SetOrientation(poLandscape);
            child<QRadioButton>(dialog, "rdbPages")->setChecked(true);
            child<QLineEdit>(dialog, "edtPageRange")->setText(QStringLiteral("5-"));
            EXPECT_EQ(dialog.Accept(), turned);
            EXPECT_EQ(boxes.texts(Kind::Warning).isEmpty(), turned);
        }
    }
}

// The spooler's printers, sorted, without the screen; the spooler's default chosen; each
// printer's status arrives without holding the dialog; a printer that cannot take jobs is
// refused at OK with the reason.
TEST(TppPrintDialog, PrintersAndTheirStatus)
{
    FV_REQUIRE_SPOOLER(spooler);
    const ScopedConfigHome config;
    ppPrinters()->Refresh();
    TppPrinter printer;
    fvtest::RecordingDialogs boxes;
    TppPrintDialog dialog;
    dialog.Printer = &printer;
    dialog.Prepare();
    auto *printers = child<QComboBox>(dialog, "cbxPrinters");
    QStringList listed;
    for (int i = 0; i < printers->count(); ++i)
        listed << printers->itemData(i).toString();
    QStringList sorted = listed;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, sorted);
    EXPECT_FALSE(listed.contains(QStringLiteral("Screen")));
    EXPECT_FALSE(listed.contains(QStringLiteral("Default")));
    for (const QString &queue : {spooler.pdfPrinter, spooler.testPrinter, spooler.disabledPrinter, spooler.rejectingPrinter})
        EXPECT_TRUE(listed.contains(queue)) << queue.toStdString();
    EXPECT_EQ(printers->currentData().toString(), spooler.pdfPrinter);

    auto *status = child<QLabel>(dialog, "lblPrinterStatus");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Ready"), 10000);

    struct Case { QString printer; QString status; bool accepted; };
    const Case cases[] = {
        {spooler.disabledPrinter, QStringLiteral("Stopped: stopped for the tests"), false},
        {spooler.rejectingPrinter, QStringLiteral("Not accepting jobs: not accepting test jobs"), false},
        {spooler.testPrinter, QStringLiteral("Ready"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        boxes.clear();
        printers->setCurrentIndex(printers->findData(c.printer));
        EXPECT_EQ(printer.GetPrinterName(), c.printer);
        EXPECT_EQ(printer.GetPrinterSetup()->GetPrinterName(), c.printer);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), c.status, 10000);
        EXPECT_EQ(dialog.Accept(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(boxes.texts(Kind::Warning).isEmpty());
        } else {
            ASSERT_EQ(boxes.texts(Kind::Warning).size(), 1);
            EXPECT_EQ(boxes.texts(Kind::Warning)[0],
                      QStringLiteral("The selected printer cannot be used. Check that it is installed and switched on.\n\n")
                          + c.printer + QStringLiteral(": ") + c.status);
        }
    }
}

// Properties edits the chosen printer's own settings (two-sided printing, paper source, the
// further choices of its description) into the setup; the next dialog for a report that names
// no printer starts with the printer and properties confirmed last, and a report's own duplex
// is not overridden by them.
TEST(TppPrintDialog, PropertiesAndTheLastChoices)
{
    FV_REQUIRE_SPOOLER(spooler);
    const ScopedConfigHome config;
    ppPrinters()->Refresh();
    {
        TppPrinter printer;
        fvtest::RecordingDialogs boxes;
        TppPrintDialog dialog;
        dialog.Printer = &printer;
        dialog.Prepare();
        auto *printers = child<QComboBox>(dialog, "cbxPrinters");
        printers->setCurrentIndex(printers->findData(spooler.testPrinter));
        QTimer::singleShot(0, [] {
            QWidget *properties = QApplication::activeModalWidget();
            ASSERT_NE(properties, nullptr);
            ASSERT_EQ(properties->objectName(), QStringLiteral("ppPrinterProperties"));
            auto choose = [&](const char *name, const QString &text) {
                auto *box = child<QComboBox>(*properties, name);
                box->setCurrentIndex(box->findText(text));
                EXPECT_EQ(box->currentText(), text) << name;
            };
            choose("cbxDuplex", QStringLiteral("Two-sided, long edge"));
            choose("cbxSource", QStringLiteral("Lower Tray"));
            choose("cbxOptionFvQuality", QStringLiteral("Draft"));
            static_cast<QDialog *>(properties)->accept();
        });
        QTest::mouseClick(child<QPushButton>(dialog, "btnPrinterProperties"), Qt::LeftButton);
        EXPECT_TRUE(dialog.PrinterChanged);
        TppPrinterSetup *setup = printer.GetPrinterSetup();
        EXPECT_EQ(setup->GetDuplex(), dpVertical);
        EXPECT_EQ(setup->GetBinName(), QStringLiteral("Lower Tray"));
        using Options = std::vector<std::pair<QString, QString>>;
        EXPECT_EQ(plat::DeviceSettings::decode(setup->GetDeviceSettings()).options,
                  (Options{{QStringLiteral("FvQuality"), QStringLiteral("Draft")}}));
        EXPECT_TRUE(dialog.Accept()) << boxes.texts(Kind::Warning).join(QLatin1Char('\n')).toStdString();
    }
    for (const TppDuplexType reportDuplex : {dpNone, dpHorizontal}) {
        SCOPED_TRACE(reportDuplex);
        TppPrinter printer;
        printer.GetPrinterSetup()->SetDuplex(reportDuplex);
        TppPrintDialog dialog;
        dialog.Printer = &printer;
        dialog.Prepare();
        EXPECT_EQ(child<QComboBox>(dialog, "cbxPrinters")->currentData().toString(), spooler.testPrinter);
        TppPrinterSetup *setup = printer.GetPrinterSetup();
        EXPECT_EQ(setup->GetPrinterName(), spooler.testPrinter);
        EXPECT_EQ(setup->GetDuplex(), reportDuplex == dpNone ? dpVertical : reportDuplex);
        EXPECT_EQ(setup->GetBinName(), reportDuplex == dpNone ? QStringLiteral("Lower Tray") : QStringLiteral("Default"));
        EXPECT_FALSE(dialog.PrinterChanged);
    }
}

// A listening socket that takes connections and never answers them.
class SilentServer {
public:
    SilentServer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FSocket >= 0 && ::bind(FSocket, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(FSocket, 64) == 0
            && ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            FPort = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (FSocket >= 0)
            ::close(FSocket);
    }
    int port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

// A spooler that takes the connection but never answers holds neither the opening dialog nor
// its closing (the question under way is let go), and the status says so once the time limit
// is over.
TEST(TppPrintDialog, ASpoolerThatDoesNotAnswerHoldsNothing)
{
    FV_REQUIRE_SPOOLER(spooler);
    const ScopedConfigHome config;
    ppPrinters()->Refresh();
    ppPrinters()->PrinterInfo(spooler.pdfPrinter)->Capabilities();
    TppPrinter printer;
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    const QByteArray server = "127.0.0.1:" + QByteArray::number(silent.port());
    const QByteArray oldServer = qgetenv("CUPS_SERVER");
    // The dialog's worker reads the environment; this thread's libcups its own setting.
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
    for (const bool waitForStatus : {false, true}) {
        SCOPED_TRACE(waitForStatus);
        QElapsedTimer clock;
        clock.start();
        auto dialog = std::make_unique<TppPrintDialog>();
        dialog->Printer = &printer;
        dialog->Show();
        EXPECT_LT(clock.elapsed(), TppPrintDialog::StatusTimeoutMs);
        auto *status = child<QLabel>(*dialog, "lblPrinterStatus");
        EXPECT_EQ(status->text(), QStringLiteral("..."));
        if (waitForStatus)
            QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("The print spooler does not answer")),
                                     3 * TppPrintDialog::StatusTimeoutMs);
        clock.restart();
        dialog.reset();
        EXPECT_LT(clock.elapsed(), 1000);
    }
    cupsSetServer(nullptr);
    qputenv("CUPS_SERVER", oldServer);
}

// Background printing is offered where the report enables it, never in the designer, ticked as
// the report presets it; the user's choice goes back in the settings.
TEST(TppPrintDialog, BackgroundPrinting)
{
    struct Case { bool enabled, active, designer, shown; };
    const Case cases[] = {{false, false, false, false}, {true, false, false, true}, {true, true, false, true}, {true, true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << c.active << c.designer);
        TppPrintDialog dialog;
        dialog.BackgroundPrintSettings.Enabled = c.enabled;
        dialog.BackgroundPrintSettings.Active = c.active;
        dialog.DesignState = c.designer;
        dialog.Prepare();
        auto *box = child<QCheckBox>(dialog, "cbxBackgroundPrinting");
        EXPECT_EQ(box->isHidden(), !c.shown);
        EXPECT_EQ(box->text(), QStringLiteral("Print in Background"));
        EXPECT_EQ(box->isChecked(), c.active);
        box->click();
        EXPECT_EQ(dialog.BackgroundPrintSettings.Active, !c.active);
    }
}

// Without a spooler there is no printer to choose: the list gives way to the no-printers text,
// and OK says the same.
TEST(TppPrintDialog, WithoutPrinters)
{
    cupsSetServer("/nonexistent/fv-test.sock");
    ppPrinters()->Refresh();
    {
        TppPrinter printer;
        fvtest::RecordingDialogs boxes;
        TppPrintDialog dialog;
        dialog.Printer = &printer;
        dialog.Prepare();
        EXPECT_TRUE(child<QComboBox>(dialog, "cbxPrinters")->isHidden());
        EXPECT_FALSE(child<QLabel>(dialog, "lblNoPrinters")->isHidden());
        EXPECT_EQ(child<QLabel>(dialog, "lblNoPrinters")->text(), QStringLiteral("There are no printers connected to your computer."));
        EXPECT_FALSE(dialog.Accept());
        EXPECT_EQ(boxes.texts(Kind::Warning), QStringList{QStringLiteral("There are no printers connected to your computer.")});
    }
    cupsSetServer(nullptr);
    ppPrinters()->Refresh();
}

// The cancel dialog shows each progress text, offers Cancel only when allowed, and pressing it
// tells the report once.
TEST(TppCancelDialog, ProgressAndCancel)
{
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        TppCancelDialog dialog;
        dialog.AllowPrintCancel = allowed;
        int cancels = 0;
        dialog.OnCancel = [&](TppForm *) { ++cancels; };
        dialog.Show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Printing"));
        dialog.SetPrintProgress(QStringLiteral("Printing page 3 for report Doc on the FV_PDF"));
        EXPECT_EQ(child<QLabel>(dialog, "memProgress")->text(), QStringLiteral("Printing page 3 for report Doc on the FV_PDF"));
        auto *button = child<QPushButton>(dialog, "btnCancel");
        EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(button->isEnabled(), allowed);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(cancels, allowed ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !allowed);
    }
}

} // namespace
