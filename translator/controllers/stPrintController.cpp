/*
 * Posts a typed translation, then runs the string-sets report dialog modally over the session's
 * connection.
 */
#include "translator/controllers/stPrintController.h"

#include "translator/stReport.h"

TstPrintController::TstPrintController(TstSession &session)
    : FSession(session)
{
}

void TstPrintController::Print(QWidget *parent)
{
    FSession.PostPendingEdit();
    TstReportDialog dialog(*FSession.ADOConnection1, TstStringSetsReport::DefinitionFile(FSession.FPath), parent);
    dialog.exec();
}
