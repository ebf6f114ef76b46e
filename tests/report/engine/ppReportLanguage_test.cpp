// The report's language properties drive the library's string table: a language the library has
// a module for is taken over, one it has none for is refused, and a stored definition keeps its
// language name even where the module is missing.
#include "support/reportContainerFixture.h"

#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcWriter.h"
#include "platform/streaming/ObjectStream.h"
#include "report/base/ppLanguage.h"

#include <QTemporaryDir>

namespace {

class ReportLanguage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ppRegisterReportClasses();
        ASSERT_TRUE(FModules.isValid());
        ppResourceManager()->SetModuleFolders({FModules.path()});
        ASSERT_TRUE(ppResourceManager()->SetLanguage(u"Default"_qs, u"dft"_qs));
    }
    void TearDown() override
    {
        ppResourceManager()->SetLanguage(u"Default"_qs, u"dft"_qs);
        ppResourceManager()->SetModuleFolders({});
    }
    void writeGermanModule()
    {
        const QList<plat::RcString> german{{5, u"Abbrechen"_qs}};
        plat::saveFileSafely(FModules.filePath(u"fvPrint.deu"_qs),
                             plat::compileRcToRes(plat::writeRcScript(german, plat::RcFlavour::Unicode).bytes));
    }
    std::unique_ptr<TppReport> read(const QByteArray &text) { return plat::ReadObjectTextAs<TppReport>(text, &FForm); }

    QTemporaryDir FModules;
    plat::Component FForm;
};

} // namespace

TEST_F(ReportLanguage, ALanguageWithoutModuleIsRefused)
{
    TestReport report;
    report.SetLanguageID(u"German (Germany)"_qs);
    EXPECT_EQ(report.GetLanguage(), lgDefault);
    EXPECT_EQ(report.GetLanguageID(), u"Default"_qs);
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);

    // Language is taken before the switch is tried; the name and the texts stay as they were.
    report.SetLanguage(lgGerman);
    EXPECT_EQ(report.GetLanguage(), lgGerman);
    EXPECT_EQ(report.GetLanguageID(), u"Default"_qs);
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);
}

TEST_F(ReportLanguage, ALanguageWithModuleSwitchesTheTextsAndBothProperties)
{
    writeGermanModule();
    TestReport report;
    report.SetLanguageID(u"German (Germany)"_qs);
    EXPECT_EQ(report.GetLanguage(), lgGerman);
    EXPECT_EQ(ppLoadStr(5), u"Abbrechen"_qs);

    report.SetLanguage(lgDefault);
    EXPECT_EQ(report.GetLanguageID(), u"Default"_qs);
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);

    // While printing the language of the run's texts stays as it is.
    report.SetPrinting(true);
    report.SetLanguage(lgGerman);
    EXPECT_EQ(report.GetLanguage(), lgDefault);
    report.SetPrinting(false);
}

TEST_F(ReportLanguage, StoredDefinitionsKeepTheirLanguage)
{
    struct Case {
        const char *entry;
        bool module;
        const char *languageID;
        TppLanguageType language;
        const char *cancelText;
    };
    const Case cases[] = {
        // A missing module shows English texts but keeps the stored name.
        {"LanguageID = 'German (Germany)'", false, "German (Germany)", lgGerman, "Cancel"},
        {"LanguageID = 'German (Germany)'", true, "German (Germany)", lgGerman, "Abbrechen"},
        // Old definitions stored only the identifier.
        {"Language = lgGerman", true, "German (Germany)", lgGerman, "Abbrechen"},
        {"LanguageID = 'Klingon'", false, "Klingon", lgCustom, "Cancel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        ppResourceManager()->SetLanguage(u"Default"_qs, u"dft"_qs);
        QFile::remove(FModules.filePath(u"fvPrint.deu"_qs));
        if (c.module)
            writeGermanModule();
        const QByteArray text = QByteArray("object Stored: TppReport\n  ") + c.entry + "\nend\n";
        std::unique_ptr<TppReport> report = read(text);
        EXPECT_EQ(report->GetLanguageID(), QString::fromUtf8(c.languageID));
        EXPECT_EQ(report->GetLanguage(), c.language);
        EXPECT_EQ(ppLoadStr(5), QString::fromUtf8(c.cancelText));
        EXPECT_TRUE(plat::WriteObjectText(*report).contains(QByteArray("LanguageID = '") + c.languageID + "'"));
    }
}
