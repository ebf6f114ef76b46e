#include "translator/stReportDef.h"

#include "components/myChkBox.h"
#include "platform/db/dbConnection.h"
#include "platform/streaming/ObjectStream.h"
#include "report/data/ppDBPipe.h"
#include "report/engine/ppReport.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppCtrlsText.h"

#include <QFile>

namespace {

constexpr int kFromLine = 1;
constexpr int kWhereLine = 2;
constexpr int kOrderLine = 3;
const QString kDialogLanguage = QStringLiteral("lgCustom");

} // namespace

TstStringSetsReport::TstStringSetsReport(plat::db::Connection &connection, const QString &definitionFile) : FQuery(&connection)
{
    ppRegisterReportClasses();
    ppRegisterTextClasses();
    ppRegisterGraphicClasses();
    myRegisterCheckBoxes();
    FQuery.setSql({QStringLiteral("select string, idno, screenshot"), QStringLiteral("from fvPrint"),
                   QStringLiteral("where language = 'lgCustom'"), QStringLiteral("order by string")});
    FSource.setDataSet(&FQuery);

    FPipeline = std::make_unique<TppDBPipeline>(&FForm);
    FPipeline->SetName(QStringLiteral("ppBDEPipeline1"));
    FPipeline->SetUserName(QStringLiteral("BDEPipeline1"));
    FPipeline->SetAutoCreateFields(false);
    FPipeline->SetDataSource(&FSource);
    // ppBDEPipeline1ppField1 to 3; the integer field is right-aligned by its type.
    FPipeline->DefineField(QStringLiteral("string"), dtString, 150);
    FPipeline->DefineField(QStringLiteral("idno"), dtInteger, 0)->SetDisplayWidth(10);
    FPipeline->DefineField(QStringLiteral("screenshot"), dtBoolean, 0)->SetDisplayWidth(5);

    QFile file(definitionFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFolvaneError(QStringLiteral("Cannot read the report definition %1: %2").arg(definitionFile, file.errorString()));
    FReport = plat::ReadObjectTextAs<TppReport>(file.readAll(), &FForm);
    // The definition's order by string is the one the String order gives.
    SetOrder(soString);
}

TstStringSetsReport::~TstStringSetsReport()
{
    // The report's components let go of the pipeline before it goes.
    FReport.reset();
    FPipeline.reset();
}

QString TstStringSetsReport::DefinitionFile(const QString &programFolder)
{
    return programFolder + QStringLiteral("/stReport.fvr");
}

TppLabel *TstStringSetsReport::label(const char *name) const
{
    auto *found = dynamic_cast<TppLabel *>(FForm.FindComponent(QString::fromLatin1(name)));
    if (!found)
        throw EFolvaneError(QStringLiteral("The report definition has no label %1.").arg(QString::fromLatin1(name)));
    return found;
}

void TstStringSetsReport::SetStringSet(TppStringSetType aStringSet)
{
    const QString table = ppStringSetTable(aStringSet);
    FQuery.setSqlLine(kFromLine, QStringLiteral("from ") + table);
    label("ppLabel1")->SetCaption(table);
    label("ppLabel4")->SetCaption(table);
}

void TstStringSetsReport::SetOrder(TstStringOrder aOrder)
{
    if (aOrder == soString) {
        // Strings are listed without regard to letter case, as the translator's grid lists them;
        // equal texts by identifier. The column is named: a server reads "order by 1 COLLATE" as
        // the constant 1.
        FQuery.setSqlLine(kOrderLine, QStringLiteral("order by string COLLATE %1, idno")
                                          .arg(QLatin1String(plat::db::Connection::caseInsensitiveCollation)));
        label("ppLabel2")->SetCaption(QStringLiteral("Ordered by String"));
        label("ppLabel5")->SetCaption(QStringLiteral("Ordered by String"));
    } else {
        FQuery.setSqlLine(kOrderLine, QStringLiteral("order by idno"));
        label("ppLabel2")->SetCaption(QStringLiteral("Ordered by ID No."));
        label("ppLabel5")->SetCaption(QStringLiteral("Ordered by ID No."));
    }
}

void TstStringSetsReport::SetLanguage(const QString &aLanguage)
{
    if (aLanguage == kDialogLanguage) {
        FQuery.setSqlLine(kWhereLine, QStringLiteral("where language = 'lgCustom'"));
        FQuery.setParameters({});
    } else {
        FQuery.setSqlLine(kWhereLine, QStringLiteral("where language = ?"));
        FQuery.setParameters({aLanguage});
    }
}
