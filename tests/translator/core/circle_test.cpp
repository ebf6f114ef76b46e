// The circle closed end to end: a language added to the database, one Print string translated,
// the scripts written, the Print script compiled into a module, and the report library showing
// the translated text through ppLoadStr.
#include "support/fvdb_fixture.h"

#include "translator/stLanguageStore.h"
#include "translator/stRCFiles.h"

#include "platform/db/fvLangSource.h"
#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"
#include "report/base/ppLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// When this path is not an executable, the llvm-rc comparison is skipped.
const QString kLlvmRc = u"/usr/bin/llvm-rc-14"_qs;

class CircleTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        // The tests read english.at(0) to at(2), so the source file must have at least three Print
        // strings.
        english = plat::db::fvlang::readStringSource(QStringLiteral(FV_SOURCE_DIR "/data/fvPrint.tsv"));
        std::vector<std::pair<int32_t, QString>> strings;
        for (const auto &s : english)
            strings.push_back({s.idNo, s.text});
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, strings);
        connection.open(db.databasePath());
    }
    // The resource manager is shared by all tests, so its language and module folders are
    // restored; otherwise later tests would still read the Klingon module.
    void TearDown() override
    {
        ppResourceManager()->SetLanguage(u"Default"_qs, u"dft"_qs);
        ppResourceManager()->SetModuleFolders({});
    }

    // Adds the language, translates string `idNo` and writes its scripts into `folder`.
    void translate(int32_t idNo, const QString &text, plat::RcFlavour flavour, const QString &folder)
    {
        // The UPDATE that follows must change exactly one row, so adding the language has to
        // create one Klingon Print row per IDNo.
        TstLanguageStore(connection).AddNewLanguage(u"Klingon"_qs, u"kli"_qs);
        ASSERT_EQ(db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = ? WHERE \"Language\" = 'Klingon' AND \"IDNo\" = ?"_qs,
                                       {text, idNo}),
                  1);
        // Writes one script per set into the folder; the tests use only fvPrint.rc.
        GenerateRCFiles(connection, u"Klingon"_qs, soIDNo, flavour, folder);
    }

    std::vector<plat::db::fvlang::SourceString> english;
    // Built before SetUp runs, with the engine this instance was given.
    FvDbFixture db{GetParam()};
    plat::db::Connection connection;
    QTemporaryDir folder;
};

} // namespace

TEST_P(CircleTest, TranslatedPrintStringReachesTheLibrary)
{
    // The quote, backslash, en dash and curly apostrophe must survive the script's escaping and
    // the compiler unchanged.
    const int32_t idNo = english.at(1).idNo;
    const QString translated = u"Qapla' \"Daq\" \\ – wIv, ’Iw"_qs;
    translate(idNo, translated, plat::RcFlavour::Unicode, folder.path());

    // The module takes the set's name with the language code "kli" as its extension, and
    // SetLanguage with that code then loads it from the folder.
    const QString module = QDir(folder.path()).filePath(u"fvPrint.kli"_qs);
    plat::saveFileSafely(module, plat::compileRcToRes(plat::readWholeFile(QDir(folder.path()).filePath(u"fvPrint.rc"_qs))));

    ppResourceManager()->SetModuleFolders({folder.path()});
    ASSERT_TRUE(ppResourceManager()->SetLanguage(u"Klingon"_qs, u"kli"_qs));
    EXPECT_EQ(ppLoadStr(idNo), translated);
    // A string left untranslated still reads as its English text, which the new language started
    // with.
    EXPECT_EQ(ppLoadStr(english.at(0).idNo), english.at(0).text);
}

TEST_P(CircleTest, LlvmRcCompilesTheAnsiScriptAsWeDo)
{
    if (!QFileInfo(kLlvmRc).isExecutable())
        GTEST_SKIP() << "llvm-rc-14 is not installed";
    const int32_t idNo = english.at(2).idNo;
    // Every character here exists in code page 1252, so the Ansi script can hold the text, while
    // the quote and backslash still need escaping.
    const QString translated = u"Größe \"x\", C:\\y"_qs;
    translate(idNo, translated, plat::RcFlavour::Ansi, folder.path());

    const QString script = QDir(folder.path()).filePath(u"fvPrint.rc"_qs);
    const QString module = QDir(folder.path()).filePath(u"fvPrint.kli"_qs);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // /C 1252 gives the script's code page and /FO the output file.
    process.start(kLlvmRc, {u"/C"_qs, u"1252"_qs, u"/FO"_qs, module, script});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    // The external compiler's module must equal, byte for byte, the one compileRcToRes builds from
    // the same script.
    EXPECT_EQ(plat::readWholeFile(module), plat::compileRcToRes(plat::readWholeFile(script)));

    ppResourceManager()->SetModuleFolders({folder.path()});
    ASSERT_TRUE(ppResourceManager()->SetLanguage(u"Klingon"_qs, u"kli"_qs));
    EXPECT_EQ(ppLoadStr(idNo), translated);
}

// One instance of each test per database engine, named after it.
INSTANTIATE_TEST_SUITE_P(Engines, CircleTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
