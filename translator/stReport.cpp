#include "translator/stReport.h"

#include "platform/db/dbError.h"
#include "platform/db/dbQuery.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "translator/stLanguageStore.h"
#include "report/base/ppLanguage.h"
#include "report/base/ppPrintrList.h"
#include "report/engine/ppReport.h"
#include "report/publish/ppDeviceRegistry.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString screenDevice = QStringLiteral("Screen");
const QString printerDevice = QStringLiteral("Printer");
constexpr int32_t TextNoPrinters = 1095;
// The dialog is drawn and settled by then; no user picks and clicks this fast.
constexpr int PrepareDelayMs = 50;

QGroupBox *radioGroup(QWidget *parent, const QString &caption, const QStringList &items, QButtonGroup *&group, QRect place)
{
    auto *box = new QGroupBox(caption, parent);
    box->setGeometry(place);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QRadioButton(items[i], box);
        layout->addWidget(item);
        group->addButton(item, i);
    }
    layout->addStretch(1);
    group->button(0)->setChecked(true);
    // The platform's fonts run wider than the ones the sizes were chosen for: no caption is cut.
    box->resize(std::max(place.width(), box->sizeHint().width()), std::max(place.height(), box->sizeHint().height()));
    return box;
}

} // namespace

TstReportDialog::TstReportDialog(plat::db::Connection &connection, const QString &definitionFile, QWidget *parent)
    : QDialog(parent), FReport(std::make_unique<TstStringSetsReport>(connection, definitionFile))
{
    setWindowTitle(QStringLiteral("Print String Sets"));
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPixelSize(11);
    setFont(dialogFont);
    setFixedSize(337, 196);
    rdgStringTable = radioGroup(this, QStringLiteral("String Set"),
                                {QStringLiteral("fvPrint"), QStringLiteral("fvIDE"), QStringLiteral("fvQuery"), QStringLiteral("fvScript")},
                                FStringTables, QRect(8, 8, 89, 129));
    rdgOrder = radioGroup(this, QStringLiteral("Order"), {QStringLiteral("by String"), QStringLiteral("by ID")}, FOrders,
                          QRect(112, 8, 89, 81));
    auto *languageLabel = new QLabel(QStringLiteral("&Language"), this);
    languageLabel->setGeometry(112, 96, 136, 16);
    cmbLanguage = new QComboBox(this);
    cmbLanguage->setGeometry(112, 112, 136, 22);
    languageLabel->setBuddy(cmbLanguage);
    // lgCustom first, as the dialog has always listed it, then the languages the database holds.
    QStringList languages, extensions;
    TstLanguageStore(connection).UpdateLanguageList(languages, extensions);
    languages.removeDuplicates();
    languages.removeIf([](const QString &name) { return name.compare(QStringLiteral("lgCustom"), Qt::CaseInsensitive) == 0; });
    cmbLanguage->addItem(QStringLiteral("lgCustom"));
    cmbLanguage->addItems(languages);
    btnPreview = new QPushButton(QStringLiteral("Preview"), this);
    btnPreview->setGeometry(254, 130, 75, 25);
    btnPreview->setDefault(true);
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setGeometry(254, 162, 75, 25);
    connect(FStringTables, &QButtonGroup::idClicked, this, plat::guarded([this](int) { rdgStringTableClick(); }));
    connect(FOrders, &QButtonGroup::idClicked, this, plat::guarded([this](int) { rdgOrderClick(); }));
    connect(cmbLanguage, &QComboBox::currentIndexChanged, this, plat::guarded([this](int) { cmbLanguageChange(); }));
    connect(btnPreview, &QPushButton::clicked, this, plat::guarded([this](bool) { btnPreviewClick(); }));
    connect(btnPrint, &QPushButton::clicked, this, plat::guarded([this](bool) { btnPrintClick(); }));

    FReport->UseDefaultPaper();
    // A set without rows in the language previews and prints one page, header and footer,
    // saying so, instead of an empty window or nothing at all.
    FReport->Report().SetNoDataBehaviors(ppNoData(ndBlankReport) | ppNoData(ndMessageOnPage));
    // "Which page lists string 284?": the preview offers Find over the list, whatever the stored
    // definition says.
    FReport->Report().TextSearchSettings().Enabled = true;
}

TstReportDialog::~TstReportDialog() = default;

void TstReportDialog::rdgStringTableClick()
{
    FReport->SetStringSet(static_cast<TppStringSetType>(FStringTables->checkedId()));
    readRowsAhead();
}

void TstReportDialog::rdgOrderClick()
{
    FReport->SetOrder(FOrders->checkedId() == 0 ? soString : soIDNo);
    readRowsAhead();
}

void TstReportDialog::cmbLanguageChange()
{
    FReport->SetLanguage(cmbLanguage->currentText());
    readRowsAhead();
}

void TstReportDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    prepareWhileWaiting();
}

void TstReportDialog::readRowsAhead()
{
    if (!isVisible())
        return;
    try {
        Query1().prepareOpen();
    } catch (const plat::db::DbError &) {
        // Only work done ahead: the run reads the rows itself and reports what fails then.
    }
}

void TstReportDialog::prepareWhileWaiting()
{
    readRowsAhead();
    QTimer::singleShot(PrepareDelayMs, this, [this] {
        plat::guardUi([this] {
            if (isVisible())
                FReport->Report().PreparePreviewForm();
        });
    });
}

void TstReportDialog::btnPreviewClick()
{
    run(screenDevice, true);
    // Back at the dialog: the next Preview gets a window built ahead too.
    prepareWhileWaiting();
}

void TstReportDialog::btnPrintClick()
{
    run(printerDevice, false);
    readRowsAhead();
}

void TstReportDialog::run(const QString &aDeviceType, bool aShowPrintDialog)
{
    TppReport &report = FReport->Report();
    if (aDeviceType == printerDevice && (!ppDeviceClassForName(printerDevice) || ppPrinters()->NoPrintersInstalled())) {
        plat::dialogs().showError(ppLoadStr(TextNoPrinters) +
                                  QStringLiteral(".\n\nAdd a printer to the system's print spooler, then print again."));
        return;
    }
    // Each run lists the rows as the database holds them at the click (read afresh, or read
    // ahead while the dialog waited when nothing has changed since) and is generated afresh, so
    // no page of an earlier run is reused.
    Query1().close();
    Query1().confirmPrepared();
    report.Reset();
    report.SetDeviceType(aDeviceType);
    report.SetShowPrintDialog(aShowPrintDialog);
    report.Print();
}
