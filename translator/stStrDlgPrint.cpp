// Printing from the main window: the context menu's "Print" opens the String Sets dialog.

#include "translator/stStrDlg.h"

#include "translator/stReport.h"

void TstStringTranslatorDialog::PrintClickEvent()
{
    // The report reads the table: a translation still being typed is stored first (a refused
    // post shows its error and nothing is printed).
    postPendingEdit();
    TstReportDialog dialog(*ADOConnection1, TstStringSetsReport::DefinitionFile(FFolders.dataFolder), this);
    dialog.exec();
}
