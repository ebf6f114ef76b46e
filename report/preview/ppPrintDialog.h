// TppPrintDialog: before a report goes to the printer or to a file the user picks the printer
// (with what the spooler says of it), the pages (all, the current one, a typed selection, and
// all, odd or even of those), copies and collation, and, when the report allows it, a file of a
// registered file type instead of the printer. It edits the printer's setup directly and fills
// the page request the chosen device will use.
//
// Properties edits the chosen printer's own settings (ppPrintDialogProperties); a report that
// names no printer starts on the printer and properties the user confirmed last, and while the
// program runs a report starts where a report naming the same printer was last printed.
//
// The dialog opens without waiting for the spooler: each printer's state and location are
// asked for on a worker thread with a time limit and shown as they arrive; closing the dialog
// lets a question under way go. A file name is
// checked before the dialog closes (its folder exists, the file can be created there, an
// existing file may be replaced), so a run never fails for its file after the report was made.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "platform/printing/PrinterStatus.h"
#include "report/base/ppPrintrSetup.h"
#include "report/publish/ppForms.h"

#include <QDialog>
#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
struct TppDeviceClass;

// The file name the user typed, made whole: path variables resolved, "~" the home folder, "\"
// read as "/", and the type's extension added when the name has none (or ends in a bare ".").
QString ppCompletePrintFileName(const QString &aFileName, const QString &aDefaultExt);

class TppPrintDialog : public QDialog, public TppCustomPrintDialog {
public:
    explicit TppPrintDialog(QWidget *parent = nullptr);
    ~TppPrintDialog() override;

    void Show() override;
    TppModalResult ShowModal() override;
    void Close() override;
    void SetModalResult(TppModalResult result) override;
    void SetLanguageIndex(int32_t value) override;

    // Fills the controls from the fields, as on the first activation (once; later calls do
    // nothing). Needs the printer; without one the dialog offers no printer.
    void Prepare();
    // The OK button's checks and their effect on the fields; false (the dialog stays open, the
    // message shown) when one fails. A page selection that holds no page of the report (as far
    // as its page count is known, odd or even pages only when Print asks for them) is one.
    bool Accept();

    // How long a printer's status may take before the dialog shows it as not answering.
    static constexpr int StatusTimeoutMs = 3000;

protected:
    // Clicking into the page-range edit selects "Pages".
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct FileType {
        const TppDeviceClass *deviceClass;
        QString description;
        QString ext;
        QString filter;
        bool archive;
    };

    void buildForm();
    void languageChanged();
    void fillPrinters();
    void printerChosen();
    void applyRememberedProperties(const QString &aPrinter);
    void editProperties();
    void showStatus();
    void startStatusQueries(const QStringList &printers);
    void statusArrived(const QString &printer, const plat::PrinterStatus &status);
    void fillFileTypes();
    void printToFileChanged();
    void fileTypeChanged();
    void fileNameEdited();
    void browse();
    void collateChanged();
    const FileType *selectedFileType() const;
    // The typed pages (and where a range open at its end starts); false when the selection holds
    // no page of the report.
    bool selectPages(QStringList &aPages, int32_t &aPagesFrom) const;
    bool checkFile();
    bool checkPrinter();

    QGroupBox *FPrinterFrame = nullptr;
    QComboBox *FPrinters = nullptr;
    QPushButton *FProperties = nullptr;
    QLabel *FNameLabel = nullptr, *FTypeLabel = nullptr, *FWhereLabel = nullptr, *FStatusLabel = nullptr;
    QLabel *FType = nullptr, *FWhere = nullptr, *FStatus = nullptr, *FNoPrinters = nullptr;
    QGroupBox *FRangeFrame = nullptr;
    QRadioButton *FAll = nullptr, *FCurrentPage = nullptr, *FPages = nullptr;
    QLineEdit *FPageRange = nullptr;
    QLabel *FRangeDescription = nullptr;
    QGroupBox *FCopiesFrame = nullptr;
    QLabel *FCopiesLabel = nullptr, *FCollatePicture = nullptr;
    QSpinBox *FCopies = nullptr;
    QCheckBox *FCollate = nullptr;
    QCheckBox *FBackground = nullptr;
    QLabel *FPrintWhatLabel = nullptr;
    QComboBox *FPrintWhat = nullptr;
    QGroupBox *FFileFrame = nullptr;
    QCheckBox *FPrintToFile = nullptr, *FEmailFile = nullptr;
    QLabel *FFileTypeLabel = nullptr, *FFileWhereLabel = nullptr;
    QComboBox *FFileTypes = nullptr;
    QLineEdit *FFileName = nullptr;
    QPushButton *FBrowse = nullptr, *FOK = nullptr, *FCancelButton = nullptr;

    std::vector<FileType> FFileTypeList;
    bool FPrepared = false;
    // The paper as the dialog found it: once Properties or another printer changes it, the
    // report is laid out again and PageCount no longer tells its pages.
    TppPageDef FPreparedPageDef;
    // The printer the report's setup named when the dialog opened.
    QString FReportPrinter;
    bool FFilling = false;
    TppModalResult FResult = mrNone;

    // Statuses as they arrive from the worker, by printer name.
    QHash<QString, plat::PrinterStatus> FStatuses;
    // Shared with the worker that asks for the statuses; the dialog sets stop when it goes.
    struct StatusQueries {
        std::mutex lock;
        std::atomic<bool> stop{false};
    };
    std::shared_ptr<StatusQueries> FQueries;
};

// Registers TppPrintDialog for "TppCustomPrintDialog" (once).
void ppRegisterPrintDialog();
