/*
 * Checks the text and data type a system variable gives for each variable type, with the clock,
 * run start, document name and search text fixed in SetUp. The tests cover a printing run and no
 * run, a German module loaded from a temporary folder, the report's switch to two passes, and the
 * draw command with the OnFormat hook. TearDown puts back the default language and empties the
 * module folders, so a later test does not read the German strings.
 */
#include "ppCtrlsTextFixture.h"

#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcWriter.h"
#include "platform/streaming/ObjectStream.h"
#include "report/base/ppLanguage.h"

#include <QTemporaryDir>

namespace {

class SystemVariableTest : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        // With the clock pinned, the date and time types give fixed text; the run start set next
        // is what vtPrintDateTime shows while printing.
        ppSetClock([] { return QDateTime(QDate(2026, 3, 7), QTime(15, 4, 9)); });
        run.started = QDateTime(QDate(2026, 3, 6), QTime(8, 30, 0));
        report->PrinterSetup().SetDocumentName(u"String Sets"_qs);
        // The CR LF in this search text comes back as one space in vtSearchDesc.
        run.search = u"Language is German\r\nand Set is Print"_qs;
        variable = add<TppSystemVariable>();
    }
    void TearDown() override
    {
        ppResourceManager()->SetLanguage(u"Default"_qs, u"dft"_qs);
        ppResourceManager()->SetModuleFolders({});
        TextFixture::TearDown();
    }

    // Sets type and display format on the one variable, then reads its text; an empty format gives
    // the type's default, so vtPageCount shows 10, and with 000 it shows 010.
    QString textOf(TppVarType type, const QString &format = {})
    {
        variable->SetVarType(type);
        variable->SetDisplayFormat(format);
        return variable->GetText();
    }

    TppSystemVariable *variable = nullptr;
};

} // namespace

TEST_F(SystemVariableTest, EveryTypeWhilePrintingPageThreeOfTen)
{
    // While printing, the run's page number and count are used; with no run the pages read 1 of 1,
    // as the next test shows.
    report->SetPrinting(true);
    run.pageNo = 3;
    run.pageCount = 10;
    const struct {
        TppVarType type;
        QString format;
        QString text;
        TppDataType dataType;
    } cases[] = {
        {vtDate, {}, u"3/7/26"_qs, dtDate},
        {vtDate, u"mmmm d, yyyy"_qs, u"March 7, 2026"_qs, dtDate},
        {vtDateTime, {}, u"3/7/26 3:04:09 PM"_qs, dtDateTime},
        {vtDocumentName, {}, u"String Sets"_qs, dtString},
        {vtPrintDateTime, u"yyyy-mm-dd hh:nn"_qs, u"2026-03-06 08:30"_qs, dtDateTime},
        {vtPageCount, {}, u"10"_qs, dtInteger},
        {vtPageCount, u"000"_qs, u"010"_qs, dtInteger},
        {vtPageSet, {}, u"3 of 10"_qs, dtString},
        {vtPageSetDesc, {}, u"Page 3 of 10"_qs, dtString},
        {vtPageNo, {}, u"3"_qs, dtInteger},
        {vtPageNoDesc, {}, u"Page 3"_qs, dtString},
        {vtTime, {}, u"3:04:09 PM"_qs, dtTime},
        {vtTime, u"hh:nn"_qs, u"15:04"_qs, dtTime},
        {vtCopyNo, {}, ppLoadStr(1098), dtInteger},
        {vtCopyNoDesc, {}, ppLoadStr(1166), dtString},
        {vtSearchDesc, {}, u"Language is German and Set is Print"_qs, dtString},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(textOf(c.type, c.format), c.text) << ppVarTypeNames().at(c.type).toStdString();
        EXPECT_EQ(variable->GetDataType(), c.dataType) << ppVarTypeNames().at(c.type).toStdString();
    }
    // The copy-number case expects this loaded string as its text, and this line pins what that
    // string is.
    EXPECT_EQ(ppLoadStr(1098), u"CopyNo"_qs);
    // Cast from a bare number, the type answers dtNotKnown and an empty text.
    variable->SetVarType(static_cast<TppVarType>(13));
    EXPECT_EQ(variable->GetDataType(), dtNotKnown);
    EXPECT_EQ(variable->GetText(), QString());
    report->SetPrinting(false);
}

TEST_F(SystemVariableTest, OutsideARunPagesAreOneOfOne)
{
    EXPECT_EQ(textOf(vtPageSetDesc), u"Page 1 of 1"_qs);
    EXPECT_EQ(variable->GetCaption(), u"Page 1 of 1"_qs); // what the box is measured with
    EXPECT_EQ(textOf(vtPrintDateTime), u"3/7/26 3:04:09 PM"_qs);
    EXPECT_EQ(textOf(vtSearchDesc), ppLoadStr(1172));
    EXPECT_EQ(textOf(vtDocumentName), u"String Sets"_qs);
}

TEST_F(SystemVariableTest, PageSetDescInGermanFromALoadedModule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A module of only these two strings is written as an RC script, compiled, and saved as
    // fvPrint.deu in the folder the manager is given next.
    const QList<plat::RcString> german{{16, u"von"_qs}, {18, u"Seite"_qs}};
    plat::saveFileSafely(dir.filePath(u"fvPrint.deu"_qs),
                         plat::compileRcToRes(plat::writeRcScript(german, plat::RcFlavour::Unicode).bytes));
    ppResourceManager()->SetModuleFolders({dir.path()});
    ASSERT_TRUE(ppResourceManager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    report->SetPrinting(true);
    run.pageNo = 3;
    run.pageCount = 10;
    EXPECT_EQ(textOf(vtPageSetDesc), u"Seite 3 von 10"_qs);
    EXPECT_EQ(textOf(vtPageNoDesc), u"Seite 3"_qs);
    report->SetPrinting(false);
}

TEST_F(SystemVariableTest, PageSetSwitchesToTwoPassesUnlessLoading)
{
    EXPECT_EQ(report->GetPassSetting(), psOnePass);
    variable->SetVarType(vtPageNo);
    EXPECT_EQ(report->GetPassSetting(), psOnePass);
    variable->SetVarType(vtPageSet);
    EXPECT_EQ(report->GetPassSetting(), psTwoPass);

    // The setting is put back to one pass by hand; reading back the stored VarType = vtPageSet
    // must not switch it to two passes again.
    report->SetPassSetting(psOnePass);
    const QByteArray stored = plat::WriteObjectText(*report);
    ASSERT_TRUE(stored.contains("VarType = vtPageSet")) << stored.constData();
    plat::Component otherForm;
    std::unique_ptr<plat::Component> read = plat::ReadObjectText(stored, &otherForm);
    auto *copy = dynamic_cast<TppCustomReport *>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPassSetting(), psOnePass);
}

TEST_F(SystemVariableTest, OnFormatAndTheDrawCommand)
{
    report->SetPrinting(true);
    run.pageNo = 4;
    variable->SetVarType(vtPageNo);
    variable->SetDisplayFormat(u"00"_qs);
    place(*variable);
    TppTextDrawData data;
    variable->PropertiesToDrawCommand(data);
    EXPECT_TRUE(data.IsVar);
    EXPECT_EQ(data.VarType, vtPageNo);
    EXPECT_EQ(data.DataType, dtInteger);
    EXPECT_EQ(data.Value, QVariant(4));
    EXPECT_EQ(data.Text, u"04"_qs);
    EXPECT_EQ(data.DisplayFormat, u"00"_qs);

    // With OnFormat set, the handler gets the format and type but text arrives unformatted ("4",
    // not "04"), so the result is No. 4/4.
    variable->OnFormat = [](TppCustomText *, const QString &format, TppDataType type, const QVariant &value, QString &text) {
        EXPECT_EQ(format, u"00"_qs);
        EXPECT_EQ(type, dtInteger);
        text = u"No. "_qs + text + u"/"_qs + value.toString();
    };
    // With OnFormat the value is formatted without the display format first.
    EXPECT_EQ(variable->GetText(), u"No. 4/4"_qs);
    report->SetPrinting(false);
}
