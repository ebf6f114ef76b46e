// The "Print String Sets" dialog: the translator chooses a string set, an order and a language
// and previews or prints the String Sets report (stReportDef) over the main window's own
// connection. The language list starts with lgCustom (the English texts the bundled database
// keeps there), chosen when the dialog opens, then the database's languages; the report's
// titles name the language chosen. The preview offers Find.
//
// The query reads its rows ahead through a connection of its own (stReportDef), so the preview's
// worker thread opens and walks it without the main window's connection, and the window shows
// the first page without waiting for the last row. While the dialog waits for the user, the
// report builds the preview window ahead, so Preview opens a window already made, and the query
// starts reading (and sorting) the rows of the chosen set and order, again whenever the choice
// changes; Preview and Print take those rows when the database has not changed since, else
// they read afresh. Each run lists the rows as they are at the click. The dialog and its report
// live for one opening; each opening starts with "fvPrint" by string.
#pragma once

#include "translator/stReportDef.h"

#include <QDialog>

#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace plat::db {
class Connection;
class Query;
} // namespace plat::db

class TstReportDialog : public QDialog {
public:
    // Reads the definition; errors as TstStringSetsReport raises them. `connection` must outlive
    // the dialog.
    TstReportDialog(plat::db::Connection &connection, const QString &definitionFile, QWidget *parent = nullptr);
    ~TstReportDialog() override;

    void rdgStringTableClick();
    void rdgOrderClick();
    void cmbLanguageChange();
    // The preview window, from which the user may also print.
    void btnPreviewClick();
    // Straight to the printer of the report's printer setup, without a dialog.
    void btnPrintClick();

    TstStringSetsReport &Report() { return *FReport; }
    plat::db::Query &Query1() { return FReport->Query(); }

    QGroupBox *rdgStringTable = nullptr;
    QGroupBox *rdgOrder = nullptr;
    QButtonGroup *FStringTables = nullptr;
    QButtonGroup *FOrders = nullptr;
    QComboBox *cmbLanguage = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnPrint = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run(const QString &aDeviceType, bool aShowPrintDialog);
    // Has the report build the next preview window once the dialog has come up and waits, and
    // reads the rows ahead.
    void prepareWhileWaiting();
    // While the dialog is on screen: the query starts reading the chosen rows for the next run.
    void readRowsAhead();

    std::unique_ptr<TstStringSetsReport> FReport;
};
