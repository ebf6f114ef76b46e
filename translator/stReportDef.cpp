#include "translator/stReportDef.h"

#include "components/myChkBox.h"
#include "platform/db/dbConnection.h"
#include "platform/printing/PrintError.h"
#include "platform/printing/Printers.h"
#include "platform/streaming/ObjectStream.h"
#include "report/data/ppDBPipe.h"
#include "report/engine/ppReport.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppCtrlsText.h"

#include <QFile>
#include <QLocale>

namespace {

constexpr int kFromLine = 1;
constexpr int kWhereLine = 2;
constexpr int kOrderLine = 3;
const QString kDialogLanguage = QStringLiteral("lgCustom");

// The papers the list is laid out for, in microns (Letter as the definition stores it).
struct PaperSize {
    const char *name;
    int32_t width;
    int32_t height;
};
constexpr PaperSize kLetter{"Letter", 215900, 279401};
constexpr PaperSize kA4{"A4", 210000, 297000};

} // namespace

TstStringSetsReport::TstStringSetsReport(plat::db::Connection &connection, const QString &definitionFile) : FQuery(&connection)
{
    ppRegisterReportClasses();
    ppRegisterTextClasses();
    ppRegisterGraphicClasses();
    myRegisterCheckBoxes();
    FQuery.setSql({QStringLiteral("select string, idno, screenshot"), QStringLiteral("from fvPrint"),
                   QStringLiteral("where language = 'lgCustom'"), QStringLiteral("order by string")});
    FQuery.setReadAhead(true);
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
    // A string of up to 150 characters prints whole: its text wraps and the (dynamic) detail band
    // grows with it. The strings are data, never links to follow.
    for (const char *name : {"ppReport1DBText1", "ppReport1DBText2"}) {
        auto *text = dynamic_cast<TppCustomText *>(component(name));
        if (!text)
            throw EFolvaneError(QStringLiteral("The report definition has no text %1.").arg(QString::fromLatin1(name)));
        text->SetHyperlinkEnabled(false);
    }
    // Auto-sizing is what lets a wrapped text take the height of its lines; the column keeps the
    // width and height it was designed with (auto-sizing an empty field would shrink it to one
    // letter).
    auto *string = static_cast<TppCustomText *>(component("ppReport1DBText2"));
    const int32_t width = string->GetmmWidth();
    const int32_t height = string->GetmmHeight();
    string->SetWordWrap(true);
    string->SetAutoSize(true);
    string->SetmmWidth(width);
    string->SetmmHeight(height);
    // The row's rule is drawn along the bottom of its box: the box stretches with the row, so the
    // rule stays under a wrapped string's last line instead of striking through the second.
    component("ppReport1Line1")->SetStretchWithParent(true);
    SetLanguage(kDialogLanguage);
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

TppComponent *TstStringSetsReport::component(const char *name) const
{
    auto *found = dynamic_cast<TppComponent *>(FForm.FindComponent(QString::fromLatin1(name)));
    if (!found)
        throw EFolvaneError(QStringLiteral("The report definition has no component %1.").arg(QString::fromLatin1(name)));
    return found;
}

void TstStringSetsReport::nameDocument()
{
    FReport->PrinterSetup().SetDocumentName(label("ppLabel1")->GetCaption() + QStringLiteral(" - ") +
                                            label("ppLabel2")->GetCaption());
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
    nameDocument();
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
    nameDocument();
}

void TstStringSetsReport::SetLanguage(const QString &aLanguage)
{
    FLanguage = aLanguage;
    FQuery.setSqlLine(kWhereLine, QStringLiteral("where language = ?"));
    FQuery.setParameters({aLanguage});
    QString name = QStringLiteral("English");
    if (aLanguage != kDialogLanguage && aLanguage.compare(QStringLiteral("lgEnglish"), Qt::CaseInsensitive) != 0)
        name = aLanguage.startsWith(QStringLiteral("lg")) ? aLanguage.mid(2) : aLanguage;
    label("ppReport1Label2")->SetCaption(name + QStringLiteral(" Strings"));
    label("ppLabel3")->SetCaption(name + QStringLiteral(" Strings"));
}

void TstStringSetsReport::SetPaper(const QString &aPaperName, int32_t aWidth, int32_t aHeight)
{
    TppPrinterSetup &setup = FReport->PrinterSetup();
    const int32_t before = setup.GetPageDef().mmPrintableWidth();
    setup.SetmmPaperWidth(aWidth);
    setup.SetmmPaperHeight(aHeight);
    setup.SetPaperName(aPaperName);
    const int32_t shift = setup.GetPageDef().mmPrintableWidth() - before;
    if (shift == 0)
        return;
    for (const char *bar : {"ppShape1", "ppShape2", "ppReport1DBText2"})
        component(bar)->SetmmWidth(component(bar)->GetmmWidth() + shift);
    for (const char *pageNumbers : {"ppReport1Calc2", "ppCalc1"})
        component(pageNumbers)->SetmmLeft(component(pageNumbers)->GetmmLeft() + shift);
}

void TstStringSetsReport::UseDefaultPaper()
{
    QString keyword;
    try {
        const QString printer = plat::defaultPrinterName();
        if (!printer.isEmpty())
            keyword = plat::printerCapabilities(printer).defaultPaper;
    } catch (const plat::PrintError &) {
        // A default printer the spooler cannot describe: the locale decides.
    }
    bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    if (keyword.startsWith(QStringLiteral("Letter"), Qt::CaseInsensitive))
        letter = true;
    else if (keyword.startsWith(QStringLiteral("A4"), Qt::CaseInsensitive))
        letter = false;
    const PaperSize &paper = letter ? kLetter : kA4;
    SetPaper(QString::fromLatin1(paper.name), paper.width, paper.height);
}
