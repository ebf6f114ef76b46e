/*
 * TppPrintDialog is the print dialog registered under the name TppCustomPrintDialog. It shows the
 * printers with their spooler status, the page selection, copies and collation, background
 * printing and printing to a file device. It writes the choices back into the inherited
 * PageRequest, the printer setup and the file fields. Prepare fills the controls once from those
 * fields, with FFilling set so that the guarded change handlers do not write back while filling;
 * afterwards the handlers keep the setup and the file names in step with the controls. Printer
 * status comes from a detached worker thread that posts each answer back through a queued call.
 * Accept checks the pages, then the file or the printer, and only then stores the request.
 */
#include "report/preview/ppPrintDialog.h"

#include "platform/ui/Dialogs.h"
#include "report/base/ppLanguage.h"
#include "report/base/ppPrintr.h"
#include "report/devices/ppFilDev.h"
#include "report/devices/ppFilDevUtils.h"
#include "report/preview/ppPrintDialogProperties.h"
#include "report/preview/ppTextToPageList.h"
#include "report/publish/ppDeviceRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// Library strings of the dialog.
enum : int32_t {
    // Numbers of the strings that ppLoadStr returns in the current language; languageChanged reads
    // them again on each language change.
    AllText = 3,
    CancelText = 5,
    CopiesText = 7,
    NoPrintersText = 8,
    CurrentPageText = 9,
    RangeDescriptionText = 11,
    OKText = 17,
    PageRangeText = 19,
    PagesText = 20,
    PrintText = 22,
    PrinterText = 25,
    PrintToFileText = 26,
    NoPagesText = 32,
    NoFileNameText = 33,
    PrinterCannotBeUsedText = 459,
    NameText = 1010,
    PropertiesText = 1013,
    BackgroundText = 1073,
    TypeText = 1011,
    WhereText = 1012,
    NumberOfCopiesText = 1014,
    CollateText = 1015,
    PrintWhatText = 1016,
    AllPagesInRangeText = 1017,
    OddPagesText = 1018,
    EvenPagesText = 1019,
    MissingFolderText = 1100,
    FileExistsText = 2000,
    ReplaceFileText = 2001,
};

// The printer list leaves out both names. kDefault is also what the setup holds when it names no
// printer or no paper bin of its own.
const QString kScreen = QStringLiteral("Screen");
const QString kDefault = QStringLiteral("Default");

// Whether two page definitions lay a report out alike. The printer's device settings carry paper
// sizes in tenths of a millimetre, so taking them over (a kept two-sided setting or paper source)
// may move an edge by less than that without any other paper being chosen: Letter's 279401
// microns come back as 279400.
bool samePaper(const TppPageDef &a, const TppPageDef &b)
{
    // Edges may differ by under 100 microns, so 279401 against 279400 counts as the same paper;
    // the margins must match exactly.
    constexpr int32_t settingsStep = 100; // microns
    auto near = [](int32_t x, int32_t y) { return std::abs(x - y) < settingsStep; };
    return near(a.mmWidth, b.mmWidth) && near(a.mmHeight, b.mmHeight) && a.mmMarginLeft == b.mmMarginLeft
        && a.mmMarginRight == b.mmMarginRight && a.mmMarginTop == b.mmMarginTop && a.mmMarginBottom == b.mmMarginBottom;
}

// "PDF files|*.PDF|All files|*.*" as a file dialog takes it: "PDF files (*.PDF);;All files (*.*)".
QString qtFilter(const QString &filter)
{
    // Parts are read in pairs and a trailing unpaired part is dropped. Semicolons inside a pattern
    // become spaces, so "*.TXT;*.CSV" becomes "*.TXT *.CSV".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return entries.join(QStringLiteral(";;"));
}

// The name with its extension replaced by `ext` (added when it has none).
QString withExtension(const QString &name, const QString &ext)
{
    if (name.isEmpty() || ext.isEmpty())
        return name;
    // A dot counts as the extension only after the last slash and not as the file name's first
    // character. "report.txt" becomes "report.pdf", "a.b/report" becomes "a.b/report.pdf", and
    // "/tmp/.profile" becomes "/tmp/.profile.pdf".
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash + 1 ? name.left(dot) : name;
    return stem + QLatin1Char('.') + ext;
}

// A picture of three sheets, stacked as collated (1 2 3 over 1 2 3) or not (1 1 over 2 2).
QPixmap collationPicture(bool collated)
{
    // The same 102 by 53 size that FCollatePicture is fixed to.
    QPixmap picture(102, 53);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    const int labels[2][3] = {{1, 2, 3}, {1, 1, 2}};
    // Sheets are drawn from the back (sheet 2) forward, so sheet 0 lies on top of each stack.
    for (int stack = 0; stack < 2; ++stack)
        for (int sheet = 2; sheet >= 0; --sheet) {
            // The two stacks sit 52 pixels apart, and each sheet is shifted 8 right and 6 down
            // from the one in front of it.
            const QRect r(4 + stack * 52 + sheet * 8, 4 + sheet * 6, 24, 32);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(r);
            // Uncollated, the numbers run from front to back as 1, 1, 2 on the first stack and 2,
            // 2, 3 on the second; collated, both stacks show 1, 2, 3.
            const int number = collated ? labels[0][sheet] : labels[1][sheet] + stack;
            p.drawText(r, Qt::AlignCenter, QString::number(number));
        }
    return picture;
}

QString statusText(const plat::PrinterStatus &s)
{
    QString text;
    // The checks run in this order: a spooler that does not answer comes before an unknown
    // printer, then stopped, then not accepting, then printing; only what passes them all reads as
    // ready.
    if (!s.reachable)
        text = QStringLiteral("The print spooler does not answer");
    else if (!s.known)
        text = QStringLiteral("Not available");
    else if (s.state == plat::PrinterStatus::Stopped)
        text = QStringLiteral("Stopped");
    else if (!s.accepting)
        text = QStringLiteral("Not accepting jobs");
    else if (s.state == plat::PrinterStatus::Processing)
        text = QStringLiteral("Printing");
    else
        text = QStringLiteral("Ready");
    // The spooler's message is preferred over the reason, and either one follows the state after a
    // colon.
    const QString why = !s.message.isEmpty() ? s.message : s.reason;
    return why.isEmpty() ? text : text + QStringLiteral(": ") + why;
}

} // namespace

QString ppCompletePrintFileName(const QString &aFileName, const QString &aDefaultExt)
{
    // Empty input stays empty; the caller treats that as no file name.
    QString name = aFileName.trimmed();
    if (name.isEmpty())
        return name;
    // Backslashes become slashes before path variables and the home folder are resolved.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = ppResolvePathVariables(name);
    // Only "~" alone or a leading "~/" is expanded; "~name" stays as typed.
    if (name == QStringLiteral("~") || name.startsWith(QStringLiteral("~/")))
        name = QDir::homePath() + name.mid(1);
    name = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    if (QFileInfo(name).isDir() || aDefaultExt.isEmpty())
        return name; // a folder is no file name: it is refused as such, not renamed
    const QString file = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    // A trailing dot gets the extension without another dot: "out." becomes "out.pdf". A name with
    // no dot becomes "out.pdf", and "out.txt" stays as it is even when the default is pdf.
    if (file.endsWith(QLatin1Char('.')))
        return name + aDefaultExt;
    if (!file.contains(QLatin1Char('.')))
        return name + QLatin1Char('.') + aDefaultExt;
    return name;
}

TppPrintDialog::TppPrintDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ppPrintDialog"));
    // languageChanged sets every caption, so the widgets are built without text.
    buildForm();
    languageChanged();
}

TppPrintDialog::~TppPrintDialog()
{
    // The worker is let go, not waited for: a spooler that does not answer would hold the
    // closing dialog. From here on it posts nothing.
    if (FQueries) {
        // The worker reads stop under the same lock before each posting, so no status is queued
        // after this block. The worker's own shared_ptr keeps StatusQueries alive until the worker
        // ends.
        std::lock_guard lock(FQueries->lock);
        FQueries->stop = true;
    }
}

void TppPrintDialog::buildForm()
{
    auto *main = new QVBoxLayout(this);

    FPrinterFrame = new QGroupBox(this);
    auto *printer = new QGridLayout(FPrinterFrame);
    FNameLabel = new QLabel(FPrinterFrame);
    FPrinters = new QComboBox(FPrinterFrame);
    FPrinters->setObjectName(QStringLiteral("cbxPrinters"));
    FPrinters->setMinimumWidth(300);
    FNameLabel->setBuddy(FPrinters);
    FProperties = new QPushButton(FPrinterFrame);
    FProperties->setObjectName(QStringLiteral("btnPrinterProperties"));
    FNoPrinters = new QLabel(FPrinterFrame);
    FNoPrinters->setObjectName(QStringLiteral("lblNoPrinters"));
    FNoPrinters->hide();
    FTypeLabel = new QLabel(FPrinterFrame);
    FType = new QLabel(FPrinterFrame);
    FType->setObjectName(QStringLiteral("lblPrinterType"));
    FWhereLabel = new QLabel(FPrinterFrame);
    FWhere = new QLabel(FPrinterFrame);
    FWhere->setObjectName(QStringLiteral("lblPrinterWhere"));
    FStatusLabel = new QLabel(FPrinterFrame);
    FStatus = new QLabel(FPrinterFrame);
    FStatus->setObjectName(QStringLiteral("lblPrinterStatus"));
    printer->addWidget(FNameLabel, 0, 0);
    printer->addWidget(FPrinters, 0, 1);
    // The "no printers" label shares the printer list's cell; fillPrinters shows one or the other.
    printer->addWidget(FNoPrinters, 0, 1);
    printer->addWidget(FProperties, 0, 2);
    printer->addWidget(FStatusLabel, 1, 0);
    printer->addWidget(FStatus, 1, 1);
    printer->addWidget(FTypeLabel, 2, 0);
    printer->addWidget(FType, 2, 1);
    printer->addWidget(FWhereLabel, 3, 0);
    printer->addWidget(FWhere, 3, 1);
    printer->setColumnStretch(1, 1);
    main->addWidget(FPrinterFrame);

    auto *middle = new QHBoxLayout;
    FRangeFrame = new QGroupBox(this);
    auto *range = new QGridLayout(FRangeFrame);
    FAll = new QRadioButton(FRangeFrame);
    FAll->setObjectName(QStringLiteral("rdbAll"));
    FAll->setChecked(true);
    FCurrentPage = new QRadioButton(FRangeFrame);
    FCurrentPage->setObjectName(QStringLiteral("rdbCurrentPage"));
    FPages = new QRadioButton(FRangeFrame);
    FPages->setObjectName(QStringLiteral("rdbPages"));
    FPageRange = new QLineEdit(FRangeFrame);
    FPageRange->setObjectName(QStringLiteral("edtPageRange"));
    FRangeDescription = new QLabel(FRangeFrame);
    FRangeDescription->setWordWrap(true);
    range->addWidget(FAll, 0, 0, 1, 2);
    range->addWidget(FCurrentPage, 1, 0, 1, 2);
    range->addWidget(FPages, 2, 0);
    range->addWidget(FPageRange, 2, 1);
    range->addWidget(FRangeDescription, 3, 0, 1, 2);
    middle->addWidget(FRangeFrame, 1);

    FCopiesFrame = new QGroupBox(this);
    auto *copies = new QGridLayout(FCopiesFrame);
    FCopiesLabel = new QLabel(FCopiesFrame);
    FCopies = new QSpinBox(FCopiesFrame);
    FCopies->setObjectName(QStringLiteral("edtCopies"));
    FCopies->setRange(1, 999);
    FCopiesLabel->setBuddy(FCopies);
    FCollatePicture = new QLabel(FCopiesFrame);
    FCollatePicture->setFixedSize(102, 53);
    FCollate = new QCheckBox(FCopiesFrame);
    FCollate->setObjectName(QStringLiteral("cbxCollate"));
    copies->addWidget(FCopiesLabel, 0, 0);
    copies->addWidget(FCopies, 0, 1);
    copies->addWidget(FCollatePicture, 1, 0);
    copies->addWidget(FCollate, 1, 1);
    middle->addWidget(FCopiesFrame);
    main->addLayout(middle);

    auto *what = new QHBoxLayout;
    FBackground = new QCheckBox(this);
    FBackground->setObjectName(QStringLiteral("cbxBackgroundPrinting"));
    // Hidden until Prepare decides, from the design state and the background settings, whether to
    // show it.
    FBackground->hide();
    what->addWidget(FBackground);
    FPrintWhatLabel = new QLabel(this);
    FPrintWhat = new QComboBox(this);
    FPrintWhat->setObjectName(QStringLiteral("cbxPrintWhat"));
    FPrintWhatLabel->setBuddy(FPrintWhat);
    what->addStretch();
    what->addWidget(FPrintWhatLabel);
    what->addWidget(FPrintWhat);
    main->addLayout(what);

    FFileFrame = new QGroupBox(this);
    auto *file = new QGridLayout(FFileFrame);
    FPrintToFile = new QCheckBox(FFileFrame);
    FPrintToFile->setObjectName(QStringLiteral("cbxPrintToFile"));
    FFileTypeLabel = new QLabel(FFileFrame);
    FFileTypes = new QComboBox(FFileFrame);
    FFileTypes->setObjectName(QStringLiteral("cbxPrintToFileTypes"));
    FFileTypes->setMinimumWidth(300);
    FFileWhereLabel = new QLabel(FFileFrame);
    FFileName = new QLineEdit(FFileFrame);
    FFileName->setObjectName(QStringLiteral("edtPrintToFileName"));
    FBrowse = new QPushButton(QStringLiteral("..."), FFileFrame);
    FBrowse->setObjectName(QStringLiteral("btnBrowse"));
    FEmailFile = new QCheckBox(QStringLiteral("Email File(s)"), FFileFrame);
    FEmailFile->setObjectName(QStringLiteral("cbxEmailFile"));
    // Shown or hidden by Prepare according to AllowEmail.
    FEmailFile->hide();
    file->addWidget(FPrintToFile, 0, 0, 1, 3);
    file->addWidget(FFileTypeLabel, 1, 0);
    file->addWidget(FFileTypes, 1, 1, 1, 2);
    file->addWidget(FFileWhereLabel, 2, 0);
    file->addWidget(FFileName, 2, 1);
    file->addWidget(FBrowse, 2, 2);
    file->addWidget(FEmailFile, 3, 0, 1, 3);
    file->setColumnStretch(1, 1);
    main->addWidget(FFileFrame);

    auto *buttons = new QHBoxLayout;
    FOK = new QPushButton(this);
    FOK->setObjectName(QStringLiteral("btnOK"));
    FOK->setDefault(true);
    FCancelButton = new QPushButton(this);
    FCancelButton->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(FOK);
    buttons->addWidget(FCancelButton);
    main->addLayout(buttons);

    connect(FPrinters, &QComboBox::currentIndexChanged, this, [this] { printerChosen(); });
    connect(FProperties, &QPushButton::clicked, this, [this] { editProperties(); });
    // FFilling keeps Prepare's own setChecked from being stored back as the user's choice.
    connect(FBackground, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling)
            BackgroundPrintSettings.Active = on;
    });
    // Choosing all pages or the current page clears a typed range.
    connect(FAll, &QRadioButton::clicked, this, [this] { FPageRange->clear(); });
    connect(FCurrentPage, &QRadioButton::clicked, this, [this] { FPageRange->clear(); });
    connect(FPageRange, &QLineEdit::textEdited, this, [this] { FPages->setChecked(true); });
    connect(FCollate, &QCheckBox::toggled, this, [this] { collateChanged(); });
    // The combo's index is taken as the TppPageRangeType value. The -1 seen while the combo is
    // cleared is ignored.
    connect(FPrintWhat, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            PageRequest.SetPageRange(static_cast<TppPageRangeType>(index));
    });
    connect(FPrintToFile, &QCheckBox::toggled, this, [this] { printToFileChanged(); });
    connect(FFileTypes, &QComboBox::currentIndexChanged, this, [this] { fileTypeChanged(); });
    connect(FFileName, &QLineEdit::textEdited, this, [this] { fileNameEdited(); });
    connect(FBrowse, &QPushButton::clicked, this, [this] { browse(); });
    connect(FEmailFile, &QCheckBox::toggled, this, [this](bool on) { AllowEmail = on; });
    // The dialog closes only when Accept passes every check; otherwise it stays open with a
    // warning shown.
    connect(FOK, &QPushButton::clicked, this, [this] {
        if (Accept()) {
            FResult = mrOK;
            accept();
        }
    });
    connect(FCancelButton, &QPushButton::clicked, this, [this] {
        FResult = mrCancel;
        reject();
    });
    // The page-range edit selects "Pages" when it is clicked into.
    FPageRange->installEventFilter(this);
}

bool TppPrintDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A click into the edit selects "Pages" even when it already holds text, and the event is
    // still passed on to the edit.
    if (watched == FPageRange && event->type() == QEvent::MouseButtonPress)
        FPages->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

void TppPrintDialog::SetLanguageIndex(int32_t value)
{
    // The base class records the index first, so the ppLoadStr calls in languageChanged use the
    // new language.
    TppCustomPrintDialog::SetLanguageIndex(value);
    languageChanged();
}

void TppPrintDialog::languageChanged()
{
    auto colon = [](int32_t n) { return ppLoadStr(n) + QLatin1Char(':'); };
    setWindowTitle(ppLoadStr(PrintText));
    FPrinterFrame->setTitle(ppLoadStr(PrinterText));
    FRangeFrame->setTitle(ppLoadStr(PageRangeText));
    FCopiesFrame->setTitle(ppLoadStr(CopiesText));
    FFileFrame->setTitle(ppLoadStr(PrintToFileText));
    FNameLabel->setText(colon(NameText));
    FTypeLabel->setText(colon(TypeText));
    FWhereLabel->setText(colon(WhereText));
    FStatusLabel->setText(QStringLiteral("Status:"));
    FProperties->setText(ppLoadStr(PropertiesText));
    FBackground->setText(ppLoadStr(BackgroundText));
    FNoPrinters->setText(ppLoadStr(NoPrintersText));
    FAll->setText(ppLoadStr(AllText));
    FCurrentPage->setText(ppLoadStr(CurrentPageText));
    FPages->setText(ppLoadStr(PagesText));
    FRangeDescription->setText(ppLoadStr(RangeDescriptionText));
    FCopiesLabel->setText(colon(NumberOfCopiesText));
    FCollate->setText(ppLoadStr(CollateText));
    FPrintWhatLabel->setText(colon(PrintWhatText));
    // Rebuilding the items resets the choice, so the index is kept first and then restored.
    const int what = std::max(0, FPrintWhat->currentIndex());
    FFilling = true;
    FPrintWhat->clear();
    FPrintWhat->addItems({ppLoadStr(AllPagesInRangeText), ppLoadStr(OddPagesText), ppLoadStr(EvenPagesText)});
    FPrintWhat->setCurrentIndex(what);
    FFilling = false;
    FPrintToFile->setText(ppLoadStr(PrintToFileText));
    FFileTypeLabel->setText(colon(TypeText));
    FFileWhereLabel->setText(colon(WhereText));
    FOK->setText(ppLoadStr(OKText));
    FCancelButton->setText(ppLoadStr(CancelText));
    // The file type items keep their order, so only their texts are set again from FFileTypeList.
    for (qsizetype i = 0; i < qsizetype(FFileTypeList.size()); ++i)
        FFileTypes->setItemText(int(i), FFileTypeList[size_t(i)].description);
}

void TppPrintDialog::Prepare()
{
    // Runs only once. Show, ShowModal and Accept each call it, so it runs whichever of them comes
    // first.
    if (FPrepared)
        return;
    FPrepared = true;
    FFilling = true;
    // The page definition at preparation is kept: selectPages relies on PageCount only while the
    // paper still matches this.
    if (Printer)
        FPreparedPageDef = Printer->GetPrinterSetup()->GetPageDef();
    fillPrinters();

    switch (PageRequest.GetPageSetting()) {
    // The list and its open end are shown as typed: pages {1,3} with PagesFrom 7 read "1,3,7-".
    case psPageList: {
        FPages->setChecked(true);
        QStringList items = PageRequest.GetPageList();
        if (PageRequest.GetPagesFrom() > 0)
            items << QStringLiteral("%1-").arg(PageRequest.GetPagesFrom());
        FPageRange->setText(items.join(QLatin1Char(',')));
        break;
    }
    case psSinglePage:
        FCurrentPage->setChecked(true);
        break;
    case psPageRange:
        FPages->setChecked(true);
        // A range is shown from its two ends, so {"5","12"} reads "5-12".
        FPageRange->setText(PageRequest.GetPageList().join(QLatin1Char('-')));
        break;
    default:
        FAll->setChecked(true);
        break;
    }
    FPrintWhat->setCurrentIndex(PageRequest.GetPageRange());
    if (Printer) {
        // Clamped to the spin box's 1 to 999 range.
        FCopies->setValue(std::clamp(Printer->GetPrinterSetup()->GetCopies(), 1, 999));
        FCollate->setChecked(Printer->GetPrinterSetup()->GetCollation());
    }
    FCollatePicture->setPixmap(collationPicture(FCollate->isChecked()));

    // Shown only outside the design state and when background printing is enabled.
    FBackground->setVisible(!DesignState && BackgroundPrintSettings.Enabled);
    FBackground->setChecked(BackgroundPrintSettings.Active);

    fillFileTypes();
    FEmailFile->setVisible(AllowEmail);
    FEmailFile->setChecked(AllowEmail);
    // FFilling is cleared before printToFileChanged, so that call sets the enabled states and the
    // proposed file name.
    FFilling = false;
    printToFileChanged();
    adjustSize();
    // Centred on the primary screen's free area, after adjustSize has fixed the size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TppPrintDialog::fillPrinters()
{
    QStringList names;
    for (const QString &name : ppPrinters()->PrinterNames())
        if (name != kScreen && name != kDefault)
            names << name;
    // Sorted without regard to case.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    FPrinters->clear();
    // With no printers or no Printer, only the label shows, the details are cleared and no status
    // is asked for.
    const bool none = names.isEmpty() || !Printer;
    FPrinters->setVisible(!none);
    FProperties->setVisible(!none);
    FNoPrinters->setVisible(none);
    if (none) {
        FType->clear();
        FWhere->clear();
        FStatus->clear();
        return;
    }
    const QIcon network = style()->standardIcon(QStyle::SP_DriveNetIcon);
    const QIcon local = style()->standardIcon(QStyle::SP_ComputerIcon);
    for (const QString &name : names) {
        const std::shared_ptr<TppPrinterInfo> info = ppPrinters()->PrinterInfo(name);
        // A printer with no info gets the local icon. The item data holds the name, which findData
        // and currentData look up.
        FPrinters->addItem(info && !info->IsLocal() ? network : local, name, name);
    }
    // A report that names no printer goes where the user printed last, else to the default; one
    // that names a printer goes there until the user prints it elsewhere while the program runs.
    FReportPrinter = Printer->GetPrinterSetup()->GetPrinterName();
    // For example, a report naming "Default" whose last choice is no longer installed goes to the
    // spooler's default printer. A printer chosen for this report earlier in the session overrides
    // both.
    QString chosen = FReportPrinter;
    if (chosen == kDefault || chosen.isEmpty()) {
        chosen = ppLastPrinterChoice();
        if (!names.contains(chosen))
            chosen = ppPrinters()->DefaultPrinterName();
    }
    if (const QString printedTo = ppSessionPrinterChoice(FReportPrinter); names.contains(printedTo))
        chosen = printedTo;
    int index = FPrinters->findData(chosen);
    // A choice not in the list falls back to the first printer.
    if (index < 0)
        index = 0;
    FPrinters->setCurrentIndex(index);
    // FFilling is lifted only for this call, so the choice is applied to the setup; the rest of
    // Prepare then continues with it set.
    FFilling = false;
    printerChosen();
    FFilling = true;
    // The chosen printer's status first, then the others as the list shows them.
    QStringList order = names;
    // Moves the chosen name to the front: {A, B, C} with C chosen becomes {C, A, B}.
    order.move(index, 0);
    startStatusQueries(order);
}

void TppPrintDialog::printerChosen()
{
    // Ignored while filling, so Prepare's list changes do not touch the setup.
    if (FFilling || !Printer || FPrinters->currentIndex() < 0)
        return;
    const QString name = FPrinters->currentData().toString();
    // The setup is copied, renamed and set again only when a name differs, so choosing the same
    // printer again keeps the setup as it is.
    if (Printer->GetPrinterSetup()->GetPrinterName() != name || Printer->GetPrinterName() != name) {
        TppPrinterSetup setup;
        setup.Assign(*Printer->GetPrinterSetup());
        setup.SetPrinterName(name);
        Printer->SetPrinterSetup(setup);
        Printer->SetPrinterName(name);
    }
    // Runs on each printer choice, so switching printers takes over that printer's remembered
    // properties.
    applyRememberedProperties(name);
    showStatus();
}

void TppPrintDialog::applyRememberedProperties(const QString &aPrinter)
{
    // Only what the report leaves open: its own duplex, paper source or printer options stay.
    TppPrinterSetup *setup = Printer->GetPrinterSetup();
    const std::optional<plat::DeviceSettings> remembered = ppRememberedProperties(aPrinter);
    // Nothing is applied when nothing is remembered, or when the report sets duplex or a paper bin
    // itself.
    if (!remembered || setup->GetDuplex() != dpNone || setup->GetBinName() != kDefault)
        return;
    plat::DeviceSettings settings = plat::DeviceSettings::decode(setup->GetDeviceSettings());
    // Printer options already present in the setup count as the report's own, so they are left
    // alone.
    if (!settings.options.empty())
        return;
    using DS = plat::DeviceSettings;
    if (remembered->has(DS::FieldDuplex)) {
        settings.fields |= DS::FieldDuplex;
        settings.duplex = remembered->duplex;
    }
    const plat::Capabilities *caps = setup->PrinterInfo()->SpoolerCapabilities();
    // A remembered paper source is taken only when the spooler still lists that bin code; without
    // capabilities it is skipped.
    if (remembered->has(DS::FieldDefaultSource) && caps && caps->binByCode(remembered->defaultSource)) {
        settings.fields |= DS::FieldDefaultSource;
        settings.defaultSource = remembered->defaultSource;
    }
    // The options are taken over whole and replace the empty set checked above.
    settings.options = remembered->options;
    setup->SetDeviceSettings(settings.encode());
}

void TppPrintDialog::editProperties()
{
    if (!Printer || FPrinters->currentIndex() < 0)
        return;
    const QString name = FPrinters->currentData().toString();
    TppPrinterSetup *setup = Printer->GetPrinterSetup();
    const plat::Capabilities *caps = setup->PrinterInfo()->SpoolerCapabilities();
    // Without the spooler's description there is nothing to edit, so only a warning is shown.
    if (!caps) {
        plat::dialogs().warn(QStringLiteral("The print spooler cannot describe printer \"%1\".").arg(name));
        return;
    }
    TppPrinterPropertiesDialog properties(*caps, plat::DeviceSettings::decode(setup->GetDeviceSettings()), this);
    if (properties.exec() != QDialog::Accepted)
        return;
    // PrinterChanged makes Accept remember these settings for the printer when it prints.
    setup->SetDeviceSettings(properties.Settings().encode());
    PrinterChanged = true;
    showStatus();
}

void TppPrintDialog::showStatus()
{
    const QString name = FPrinters->currentData().toString();
    const std::shared_ptr<TppPrinterInfo> info = ppPrinters()->PrinterInfo(name);
    FType->setText(info ? info->Driver() : QString());
    const auto found = FStatuses.constFind(name);
    // Until the printer's status has arrived, the port and "..." are shown instead.
    if (found == FStatuses.constEnd()) {
        FWhere->setText(info ? info->Port() : QString());
        FStatus->setText(QStringLiteral("..."));
        return;
    }
    // The spooler's location is preferred over the port.
    FWhere->setText(!found->location.isEmpty() ? found->location : info ? info->Port() : QString());
    FStatus->setText(statusText(*found));
}

void TppPrintDialog::startStatusQueries(const QStringList &printers)
{
    // Queries start once per dialog; later fills reuse FStatuses.
    if (FQueries)
        return;
    FQueries = std::make_shared<StatusQueries>();
    // The thread holds its own shared_ptr to the queries. The dialog pointer is used only inside
    // postings made while stop is unset.
    std::thread([queries = FQueries, dialog = this, printers] {
        // Every queue is on the one spooler: once it does not answer, none of the others is asked.
        std::optional<plat::PrinterStatus> silent;
        for (const QString &printer : printers) {
            // After one answer that the spooler is unreachable, the later printers get that same
            // answer without being asked: with A timing out, B and C are marked unreachable at
            // once.
            const plat::PrinterStatus status = silent ? *silent : plat::printerStatus(printer, StatusTimeoutMs, &queries->stop);
            if (!status.reachable)
                silent = status;
            // Checking stop and posting happen under the lock, so the destructor's setting of stop
            // falls either before this posting, which then does not happen, or after it.
            std::lock_guard lock(queries->lock);
            if (queries->stop)
                return;
            // The queued call runs statusArrived on the dialog's own thread.
            QMetaObject::invokeMethod(dialog, [dialog, printer, status] { dialog->statusArrived(printer, status); },
                                      Qt::QueuedConnection);
        }
    }).detach();
}

void TppPrintDialog::statusArrived(const QString &printer, const plat::PrinterStatus &status)
{
    // Cached for showStatus and for checkPrinter. The list item's tooltip shows the status, and
    // the details update only for the printer currently chosen.
    FStatuses.insert(printer, status);
    const int index = FPrinters->findData(printer);
    if (index >= 0)
        FPrinters->setItemData(index, statusText(status), Qt::ToolTipRole);
    if (FPrinters->currentData().toString() == printer)
        showStatus();
}

void TppPrintDialog::fillFileTypes()
{
    FFileTypeList.clear();
    FFileTypes->clear();
    // With neither kind of file output allowed, the file frame is hidden and the list stays empty.
    const bool offered = AllowPrintToFile || AllowPrintToArchive;
    FFileFrame->setVisible(offered);
    if (!offered)
        return;
    for (const auto &[description, deviceClass] : TppFileDeviceUtils::GetFileDeviceClasses()) {
        // Each device is made only to ask for its archive flag, extension and filter, and is
        // destroyed at the end of the iteration. Devices that are not file devices are skipped.
        std::unique_ptr<TppDevice> device = deviceClass->Create(nullptr);
        const auto *file = dynamic_cast<TppFileDevice *>(device.get());
        if (!file)
            continue;
        const bool archive = file->WritesArchive();
        if ((archive && !AllowPrintToArchive) || (!archive && !AllowPrintToFile))
            continue;
        // A device class without a description is listed by its device name.
        FFileTypeList.push_back({deviceClass, description.isEmpty() ? deviceClass->DeviceName : description,
                                 file->DefaultExt(), file->DefaultExtFilter(), archive});
    }
    for (const FileType &type : FFileTypeList)
        FFileTypes->addItem(type.description);
    // Looks up device names without regard to case; -1 when the name is not listed.
    auto indexOf = [this](const QString &deviceName) {
        for (size_t i = 0; i < FFileTypeList.size(); ++i)
            if (FFileTypeList[i].deviceClass->DeviceName.compare(deviceName, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    // A DeviceType that names a listed file device checks the print-to-file box. Otherwise
    // DefaultFileDeviceType, or else the first type, is selected with the box left unchecked.
    int index = indexOf(DeviceType);
    FPrintToFile->setChecked(index >= 0);
    if (index < 0)
        index = indexOf(DefaultFileDeviceType);
    FFileTypes->setCurrentIndex(index >= 0 ? index : 0);
}

const TppPrintDialog::FileType *TppPrintDialog::selectedFileType() const
{
    const int index = FFileTypes->currentIndex();
    // Null when no type is listed or selected.
    return index >= 0 && size_t(index) < FFileTypeList.size() ? &FFileTypeList[size_t(index)] : nullptr;
}

void TppPrintDialog::printToFileChanged()
{
    if (FFilling)
        return;
    const bool on = FPrintToFile->isChecked();
    FFileTypes->setEnabled(on);
    FFileName->setEnabled(on);
    FBrowse->setEnabled(on);
    FEmailFile->setEnabled(on);
    // The file name is proposed again whenever the box is toggled, even when it is switched off.
    fileTypeChanged();
}

void TppPrintDialog::fileTypeChanged()
{
    if (FFilling)
        return;
    const FileType *type = selectedFileType();
    if (!type)
        return;
    // The type's extension and filter are written back into the inherited file fields.
    DefaultFileExt = type->ext;
    FileFilter = type->filter;
    // An archive uses its stored name as it is. A text file gets the type's extension:
    // "report.txt" becomes "report.pdf" for a type with extension "pdf".
    const QString name = type->archive ? ppResolvePathVariables(ArchiveFileName)
                                       : withExtension(ppResolvePathVariables(TextFileName), type->ext);
    FFileName->setText(name);
}

void TppPrintDialog::fileNameEdited()
{
    // Typed names are stored per kind, in ArchiveFileName or TextFileName, so switching between an
    // archive and a text type brings back the name typed for each.
    const FileType *type = selectedFileType();
    if (!type)
        return;
    (type->archive ? ArchiveFileName : TextFileName) = FFileName->text();
}

void TppPrintDialog::browse()
{
    const FileType *type = selectedFileType();
    // The file dialog starts in the folder of the current name.
    const QString folder = QFileInfo(FFileName->text()).absolutePath();
    const QString chosen = plat::dialogs().saveFileName(ppLoadStr(PrintToFileText), folder,
                                                        qtFilter(type ? type->filter : QStringLiteral("Text files|*.TXT|All files|*.*")));
    if (chosen.isEmpty())
        return;
    FFileName->setText(chosen);
    // The chosen name is stored back just as a typed one is.
    fileNameEdited();
}

void TppPrintDialog::collateChanged()
{
    // The setup is left alone while filling, but the picture always follows the box.
    if (Printer && !FFilling)
        Printer->GetPrinterSetup()->SetCollation(FCollate->isChecked());
    FCollatePicture->setPixmap(collationPicture(FCollate->isChecked()));
}

bool TppPrintDialog::checkFile()
{
    const FileType *type = selectedFileType();
    const QString typed = FFileName->text().trimmed();
    if (typed.isEmpty()) {
        plat::dialogs().warn(ppLoadStr(NoFileNameText));
        return false;
    }
    // The completed name, with its path and extension, is shown and stored before the folder
    // checks.
    const QString name = ppCompletePrintFileName(typed, type ? type->ext : QString());
    FFileName->setText(name);
    fileNameEdited();
    const QFileInfo info(name);
    // The folder the file would go in must already exist.
    if (!QFileInfo(info.absolutePath()).isDir()) {
        plat::dialogs().warn(ppLoadStr(MissingFolderText));
        return false;
    }
    if (info.isDir()) {
        plat::dialogs().warn(QStringLiteral("%1 is a folder, not a file.").arg(name));
        return false;
    }
    QFile file(name);
    if (info.exists()) {
        // Beeps before asking whether to replace the existing file.
        QApplication::beep();
        if (!plat::dialogs().askYesNo(ppLoadStrWithParms(FileExistsText, {name}) + QLatin1Char('\n') + ppLoadStr(ReplaceFileText)))
            return false;
        // Opened without truncating: the file stays as it is until the report replaces it.
        if (!file.open(QIODevice::ReadWrite)) {
            plat::dialogs().warn(QStringLiteral("The file %1 cannot be written: %2").arg(name, file.errorString()));
            return false;
        }
        file.close();
        return true;
    }
    // Created and removed again: a folder that takes no new file is refused now, not after the
    // report was generated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        plat::dialogs().warn(QStringLiteral("The file %1 cannot be created: %2").arg(name, file.errorString()));
        return false;
    }
    file.close();
    // Removed again so that nothing of the test stays in the folder.
    file.remove();
    return true;
}

bool TppPrintDialog::checkPrinter()
{
    if (!Printer || FPrinters->count() == 0) {
        plat::dialogs().warn(ppLoadStr(NoPrintersText));
        return false;
    }
    const QString name = FPrinters->currentData().toString();
    // A printer with no cached status gets a default-constructed one, and is then asked here on
    // this thread, which can wait up to StatusTimeoutMs.
    plat::PrinterStatus status = FStatuses.value(name);
    // A status that has not arrived is asked for now, within the same time limit.
    if (!FStatuses.contains(name))
        status = plat::printerStatus(name, StatusTimeoutMs);
    // The answer is cached, so a second OK does not ask the spooler again.
    FStatuses.insert(name, status);
    if (!status.ready()) {
        plat::dialogs().warn(ppLoadStr(PrinterCannotBeUsedText) + QStringLiteral("\n\n") + name + QStringLiteral(": ")
                             + statusText(status));
        return false;
    }
    return true;
}

bool TppPrintDialog::selectPages(QStringList &aPages, int32_t &aPagesFrom) const
{
    // The print-what index maps to prAll, prOddPages or prEvenPages in that order.
    const auto range = static_cast<TppPageRangeType>(std::max(0, FPrintWhat->currentIndex()));
    // prAll prints every page. Otherwise a page prints when its oddness matches the range: page 3
    // prints for odd pages only.
    auto printed = [range](int32_t page) { return range == prAll || (page % 2 != 0) == (range == prOddPages); };
    // Pages laid out on another paper than the one the count was found on are not counted yet.
    const int32_t count = Printer && !samePaper(Printer->GetPrinterSetup()->GetPageDef(), FPreparedPageDef) ? 0 : PageCount;
    if (FCurrentPage->isChecked())
        return printed(CurrentPage);
    if (!FPages->isChecked())
        return count == 0 || printed(1) || count >= 2;
    // Text the parser rejects selects no pages. The parser also fills aPages and aPagesFrom for
    // Accept.
    if (!ppTextToPageList(FPageRange->text(), aPages, true, aPagesFrom))
        return false;
    auto exists = [count](int32_t page) { return count == 0 || page <= count; };
    for (const QString &entry : aPages)
        if (const int32_t page = entry.toInt(); exists(page) && printed(page))
            return true;
    // No listed page qualified, so only the open end can; it must start on an existing page.
    if (aPagesFrom == 0 || !exists(aPagesFrom))
        return false;
    // An open end that starts on a page not printed still qualifies when a later page exists: "5-"
    // of 6 pages with even pages gives page 6.
    return printed(aPagesFrom) || count == 0 || aPagesFrom < count;
}

bool TppPrintDialog::Accept()
{
    // Prepare runs first, so an Accept without the dialog ever shown still works from the prepared
    // controls.
    Prepare();
    QStringList pages;
    int32_t pagesFrom = 0;
    if (!selectPages(pages, pagesFrom)) {
        plat::dialogs().warn(ppLoadStr(NoPagesText));
        return false;
    }
    // A file is printed only when file output is offered, the box is checked and a type is
    // selected; otherwise the printer is checked.
    const bool toFile = (AllowPrintToFile || AllowPrintToArchive) && FPrintToFile->isChecked() && selectedFileType();
    if (toFile && !checkFile())
        return false;
    if (!toFile && !checkPrinter())
        return false;

    // The request is changed only after every check has passed, so a refused OK leaves PageRequest
    // as it was.
    if (FPages->isChecked()) {
        PageRequest.SetPageList(pages);
        PageRequest.SetPagesFrom(pagesFrom);
        PageRequest.SetPageSetting(psPageList);
    } else if (FCurrentPage->isChecked()) {
        PageRequest.SetPageSetting(psSinglePage);
        PageRequest.SetPageRequested(CurrentPage);
    } else {
        PageRequest.SetPageSetting(psAll);
    }
    PageRequest.SetPageRange(static_cast<TppPageRangeType>(std::max(0, FPrintWhat->currentIndex())));
    if (Printer)
        Printer->GetPrinterSetup()->SetCopies(FCopies->value());
    if (!toFile && Printer) {
        const QString name = FPrinters->currentData().toString();
        // The last printer is remembered in general, and the session choice is kept under the
        // report's own printer name; properties are remembered only when they were edited.
        ppRememberPrinterChoice(name);
        ppRememberSessionPrinterChoice(FReportPrinter, name);
        if (PrinterChanged)
            ppRememberProperties(name, plat::DeviceSettings::decode(Printer->GetPrinterSetup()->GetDeviceSettings()));
    }
    if (toFile) {
        const FileType *type = selectedFileType();
        // Archive and file output are mutually exclusive, and DeviceType names the device that
        // will print.
        DeviceType = type->deviceClass->DeviceName;
        PrintToArchive = type->archive;
        PrintToFile = !type->archive;
    } else {
        DeviceType = QStringLiteral("Printer");
        PrintToArchive = false;
        PrintToFile = false;
    }
    return true;
}

void TppPrintDialog::Show()
{
    Prepare();
    show();
}

TppModalResult TppPrintDialog::ShowModal()
{
    Prepare();
    // Reset, so a dialog shown again does not return the previous result.
    FResult = mrNone;
    if (OnActivate)
        QMetaObject::invokeMethod(this, [this] { OnActivate(this); }, Qt::QueuedConnection);
    exec();
    // OnClose runs after exec returns, however the dialog was closed.
    if (OnClose)
        OnClose(this);
    return FResult;
}

void TppPrintDialog::Close()
{
    // Closing without a choice counts as cancelling.
    if (FResult == mrNone)
        FResult = mrCancel;
    done(FResult == mrOK ? QDialog::Accepted : QDialog::Rejected);
}

void TppPrintDialog::SetModalResult(TppModalResult result)
{
    // mrNone is only recorded; any other result ends the dialog.
    FResult = result;
    if (result != mrNone)
        done(result == mrOK ? QDialog::Accepted : QDialog::Rejected);
}

void ppRegisterPrintDialog()
{
    static std::once_flag once;
    // call_once registers the factory a single time, even when called from several threads.
    std::call_once(once, [] {
        ppRegisterForm(QStringLiteral("TppCustomPrintDialog"), [] { return std::make_unique<TppPrintDialog>(); });
    });
}
