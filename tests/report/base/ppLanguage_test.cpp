/*
 * Checks the resource manager that serves numbered texts. Texts come from built-in English until a
 * language is chosen whose modules exist in the module folders, and missing numbers fall back to
 * English. Each fixture test points the process-wide manager at an empty temporary folder and
 * writes module files named as the base name plus the language extension, such as fvPrint.deu. It
 * then switches language and reads texts with ppLoadStr. Free-standing tests cover placeholder
 * marking and filling, and the registry that maps language names to extensions and language types.
 */
#include "report/base/ppLanguage.h"

#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcWriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

// German translations of a few Print strings; 17 ("OK") is left untranslated on purpose.
const QList<plat::RcString> kGerman{
    {4, u"Berechne Seite <page> für Bericht <documentname>"_qs},
    {5, u"Abbrechen"_qs},
    {18, u"Seite"_qs},
    {27, u"Drucke Seite <page> von Bericht <documentname> auf \"<printername>\" – 100 %"_qs},
};

// Each test works on the process's manager with its module folder pointing at a fresh
// temporary folder, and leaves it in English.
class ppLanguageTest : public ::testing::Test {
protected:
    // The folder must exist before the manager looks in it. Switching to Default must succeed even
    // with no modules at all, which puts every test in English.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        manager()->SetModuleFolders({FDir.path()});
        ASSERT_TRUE(manager()->SetLanguage(u"Default"_qs, u"dft"_qs));
    }
    void TearDown() override
    {
        // Restores English and empties the module folders, so the process-wide manager is
        // unchanged for the tests that follow.
        manager()->SetLanguage(u"Default"_qs, u"dft"_qs);
        manager()->SetModuleFolders({});
    }
    // Fetched on every call rather than kept, because one test replaces the manager class and
    // later calls must see the new object.
    static TppResourceManager *manager() { return ppResourceManager(); }

    void writeModule(const QString &fileName, const QByteArray &res) { plat::saveFileSafely(FDir.filePath(fileName), res); }
    // Turns kGerman into a Unicode script, compiles it with the project's own compiler and saves
    // it as the German module for the fvPrint base name.
    void writeGermanModule()
    {
        writeModule(u"fvPrint.deu"_qs, plat::compileRcToRes(plat::writeRcScript(kGerman, plat::RcFlavour::Unicode).bytes));
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir FDir;
};

} // namespace

TEST_F(ppLanguageTest, WithoutModulesTextsAreEnglish)
{
    // With no modules, the Default language is in effect and fvPrint is registered from the start.
    EXPECT_EQ(manager()->LanguageExt(), u"dft"_qs);
    EXPECT_TRUE(manager()->FileNames().contains(u"fvPrint"_qs));
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);
    EXPECT_EQ(ppLoadStr(1099), u"Copy #"_qs);
    // 21 lies between known numbers and has no text. Negative and very large numbers also give an
    // empty string.
    EXPECT_EQ(ppLoadStr(21), QString()); // a gap in the table
    EXPECT_EQ(ppLoadStr(-43001), QString());
    EXPECT_EQ(ppLoadStr(std::numeric_limits<int32_t>::max()), QString());
}

TEST_F(ppLanguageTest, LanguageWithoutModuleIsRefused)
{
    // No fvPrint.deu exists in the folder, so the switch is refused. Name, extension and texts
    // stay as they were.
    EXPECT_FALSE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(manager()->LanguageName(), u"Default"_qs);
    EXPECT_EQ(manager()->LanguageExt(), u"dft"_qs);
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);
    // An unregistered name has no extension, so nothing can load for it.
    EXPECT_FALSE(manager()->SetLanguage(u"Klingon"_qs, ppGetLanguageExtForName(u"Klingon"_qs)));
}

TEST_F(ppLanguageTest, ModuleFromOurCompilerTranslatesAndFallsBackToEnglish)
{
    writeGermanModule();
    ASSERT_TRUE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(manager()->ModuleCount(), 1);
    EXPECT_EQ(ppLoadStr(5), u"Abbrechen"_qs);
    EXPECT_EQ(ppLoadStr(17), u"OK"_qs); // not in the module
    // The arguments fill page, documentname and printername in the order they appear. The module's
    // own percent sign is left as it is.
    EXPECT_EQ(ppLoadStrWithParms(27, {u"3"_qs, u"Umsatz"_qs, u"HP"_qs}),
              u"Drucke Seite 3 von Bericht Umsatz auf \"HP\" – 100 %"_qs);
}

TEST_F(ppLanguageTest, ModuleFromLlvmRcTranslates)
{
    // Uses an external compiler when present and otherwise skips. It is given code page 1252 and
    // the ANSI script, so the result must read back the same as the Unicode path.
    const QString llvmRc = u"/usr/bin/llvm-rc-14"_qs;
    if (!QFileInfo(llvmRc).isExecutable())
        GTEST_SKIP() << "llvm-rc-14 is not installed";
    const QString script = FDir.filePath(u"fvPrint.rc"_qs);
    plat::saveFileSafely(script, plat::writeRcScript(kGerman, plat::RcFlavour::Ansi).bytes);
    QProcess rc;
    rc.setProcessChannelMode(QProcess::MergedChannels);
    rc.start(llvmRc, {u"/C"_qs, u"1252"_qs, u"/FO"_qs, FDir.filePath(u"fvPrint.deu"_qs), script});
    // Merged channels put the compiler's error output into the failure message. The wait gives up
    // after 60 seconds.
    ASSERT_TRUE(rc.waitForFinished(60000) && rc.exitCode() == 0) << rc.readAll().toStdString();

    ASSERT_TRUE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(ppLoadStr(4), u"Berechne Seite <page> für Bericht <documentname>"_qs);
    EXPECT_EQ(ppLoadStr(18), u"Seite"_qs);
    // 6 is not in kGerman, so it falls back to English.
    EXPECT_EQ(ppLoadStr(6), u"Close"_qs);
}

TEST_F(ppLanguageTest, RefusedSwitchKeepsTheLoadedLanguage)
{
    writeGermanModule();
    ASSERT_TRUE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    // No French module exists. The refusal must leave the German module loaded.
    EXPECT_FALSE(manager()->SetLanguage(u"French (France)"_qs, u"fra"_qs));
    EXPECT_EQ(manager()->LanguageName(), u"German (Germany)"_qs);
    EXPECT_EQ(manager()->ModuleCount(), 1);
    EXPECT_EQ(ppLoadStr(5), u"Abbrechen"_qs);
}

TEST_F(ppLanguageTest, BrokenModuleCountsAsMissing)
{
    // The text of a script, saved uncompiled, is not a valid module. The switch is refused and
    // English stays.
    writeModule(u"fvPrint.deu"_qs, "STRINGTABLE { 43005, \"Abbrechen\" }");
    EXPECT_FALSE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);
}

TEST_F(ppLanguageTest, LongTranslationIsCutAt1023Units)
{
    const QString pair = u"😀"_qs;
    // Resource 43001 is read back by ppLoadStr(1), so each identifier here is 43000 plus the
    // text's number.
    writeModule(u"fvPrint.deu"_qs, plat::writeStringTableRes({{43001, QString(2000, u'x')},
                                                               {43002, QString(1022, u'y') + pair},
                                                               {43003, QString(1023, u'z')}}));
    ASSERT_TRUE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(ppLoadStr(1), QString(1023, u'x'));
    // 1022 units plus a two-unit surrogate pair is 1024. Cutting at 1023 would split the pair, so
    // the whole pair is dropped and 1022 units remain.
    EXPECT_EQ(ppLoadStr(2), QString(1022, u'y')); // never half a character
    EXPECT_EQ(ppLoadStr(3), QString(1023, u'z'));
}

TEST_F(ppLanguageTest, ModulesOfSeveralBaseNamesAreSearchedInRegistrationOrder)
{
    writeGermanModule();
    // 43005 duplicates fvPrint's text 5 and loses to it because fvPrint is registered first. 43006
    // has no German text in fvPrint and so comes from here.
    writeModule(u"fvExtra.deu"_qs, plat::writeStringTableRes({{43005, u"Ignored: fvPrint comes first"_qs}, {43006, u"Schließen"_qs}}));
    TppResourceManager::RegisterFileName(u"fvExtra"_qs);
    // Registering the same base name twice keeps a single entry.
    TppResourceManager::RegisterFileName(u"fvExtra"_qs);
    EXPECT_EQ(manager()->FileNames(), (QStringList{u"fvPrint"_qs, u"fvExtra"_qs}));
    ASSERT_TRUE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(manager()->ModuleCount(), 2);
    EXPECT_EQ(ppLoadStr(5), u"Abbrechen"_qs);
    EXPECT_EQ(ppLoadStr(6), u"Schließen"_qs);
    // Unregistering drops the module at once, so text 6 is back to English.
    TppResourceManager::UnregisterFileName(u"fvExtra"_qs);
    EXPECT_EQ(manager()->ModuleCount(), 1);
    EXPECT_EQ(ppLoadStr(6), u"Close"_qs);
}

TEST_F(ppLanguageTest, ReplacedManagerClassKeepsTheRegisteredModules)
{
    struct Shouting : TppResourceManager {
        // Passes every text through the base lookup and upper-cases it, which makes the new class
        // visible in ppLoadStr.
        QString LoadStr(int32_t identifier) const override { return TppResourceManager::LoadStr(identifier).toUpper(); }
    };
    TppResourceManager::RegisterResourceManagerClass(nullptr);
    TppResourceManager::RegisterResourceManagerClass([] { return std::make_unique<Shouting>(); });
    EXPECT_EQ(ppLoadStr(5), u"CANCEL"_qs);
    // The base names registered before the replacement are still known to the new manager.
    EXPECT_TRUE(manager()->FileNames().contains(u"fvPrint"_qs));
    manager()->SetModuleFolders({FDir.path()});
    writeGermanModule();
    EXPECT_TRUE(manager()->SetLanguage(u"German (Germany)"_qs, u"deu"_qs));
    EXPECT_EQ(ppLoadStr(5), u"ABBRECHEN"_qs);
    // Puts a plain manager back so that the following tests, and this fixture's TearDown, work on
    // ordinary texts in English.
    TppResourceManager::RegisterResourceManagerClass([] { return std::make_unique<TppResourceManager>(); });
    EXPECT_EQ(ppLoadStr(5), u"Cancel"_qs);
}

TEST(ppLanguagePlaceholders, SetMessageParametersMarksRecognisedPlaceholdersOnly)
{
    EXPECT_EQ(ppSetMessageParameters(u"Printing page <page> of <pagecount> for report <documentname> on the <printername>"_qs),
              u"Printing page %s of %s for report %s on the %s"_qs);
    // Only known placeholders in exact lower case become %s. Other case, unknown names and an
    // unclosed bracket stay as text.
    EXPECT_EQ(ppSetMessageParameters(u"<Page> <FindText> <pagecount"_qs), u"<Page> <FindText> <pagecount"_qs);
}

TEST(ppLanguagePlaceholders, ArgumentsFillPlaceholdersInTheirOrder)
{
    struct Case {
        const char *name;
        QString message;
        QStringList arguments;
        QString expected;
    };
    // Arguments go to placeholders in the order the placeholders appear, whatever their names. In
    // the reordered case, <documentname> comes first and so receives 1.
    const Case cases[] = {
        {"English order", u"Drawing page <page> of <pagecount> for report <documentname>"_qs, {u"1"_qs, u"9"_qs, u"R"_qs},
         u"Drawing page 1 of 9 for report R"_qs},
        {"translation reorders", u"<documentname>: <page>/<pagecount>"_qs, {u"1"_qs, u"9"_qs, u"R"_qs}, u"1: 9/R"_qs},
        {"percent signs stay", u"100 % of <page> %s %d %"_qs, {u"7"_qs}, u"100 % of 7 %s %d %"_qs},
        {"missing arguments give empty text", u"<name> and <count> and <no>"_qs, {u"a"_qs}, u"a and  and "_qs},
        {"surplus arguments are ignored", u"<filename>"_qs, {u"f"_qs, u"g"_qs}, u"f"_qs},
        {"other brackets are text", u"<FindText> <Page> <page"_qs, {u"x"_qs}, u"<FindText> <Page> <page"_qs},
        {"argument text is not scanned again", u"<name> <count>"_qs, {u"<count>"_qs, u"2"_qs}, u"<count> 2"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ppFillMessageParameters(c.message, c.arguments), c.expected);
    }
}

TEST(ppLanguageRegistry, StandardLanguagesAndRegistration)
{
    QList<std::pair<QString, const TppLanguage *>> list;
    ppGetLanguageClasses(list);
    // At least 14 entries, with Danish first and Custom at index 13.
    ASSERT_GE(list.size(), 14);
    EXPECT_EQ(list.first().first, u"Danish (Denmark)"_qs);
    EXPECT_EQ(list.first().second->LanguageExt(), u"dan"_qs);
    EXPECT_EQ(list[13].first, u"Custom"_qs);
    EXPECT_EQ(ppGetLanguageExtForName(u"Default"_qs), u"dft"_qs);

    // A name that differs from German (Germany) only in letter case is not added. The lookup
    // matches exact case, so the original keeps deu and the new spelling finds nothing.
    ppRegisterLanguage(u"german (GERMANY)"_qs, u"xxx"_qs);
    EXPECT_EQ(ppGetLanguageExtForName(u"German (Germany)"_qs), u"deu"_qs);
    EXPECT_EQ(ppGetLanguageExtForName(u"german (GERMANY)"_qs), QString());
    // A new name is added at the end of the list with its own extension.
    ppRegisterLanguage(u"Klingon (Qo'noS)"_qs, u"tlh"_qs);
    EXPECT_EQ(ppGetLanguageExtForName(u"Klingon (Qo'noS)"_qs), u"tlh"_qs);
    QList<std::pair<QString, const TppLanguage *>> after;
    ppGetLanguageClasses(after);
    EXPECT_EQ(after.size(), list.size() + 1);
    EXPECT_EQ(after.last().second->LanguageName(), u"Klingon (Qo'noS)"_qs);
}

TEST(ppLanguageRegistry, ConvertAndRevertLanguageNames)
{
    // Every type from lgDefault up to, but not including, lgCustom must turn its type name into
    // its display name and back again.
    for (int i = lgDefault; i < lgCustom; ++i) {
        const auto type = TppLanguageType(i);
        const QString name = ppConvertLanguage(ppLanguageTypeName(type));
        EXPECT_EQ(name, ppLanguageDisplayName(type));
        EXPECT_EQ(ppRevertLanguage(name), type);
    }
    EXPECT_EQ(ppConvertLanguage(u"lgSpanishMexico"_qs), u"Spanish (Mexico)"_qs);
    EXPECT_EQ(ppConvertLanguage(u"lgCustom"_qs), u"Custom"_qs);
    // Conversion needs the exact type name, so lggerman stays as written. Reverting an unknown or
    // wrongly cased name gives lgCustom.
    EXPECT_EQ(ppConvertLanguage(u"lggerman"_qs), u"lggerman"_qs);
    EXPECT_EQ(ppRevertLanguage(u"Custom"_qs), lgCustom);
    EXPECT_EQ(ppRevertLanguage(u"Klingon"_qs), lgCustom);
    EXPECT_EQ(ppRevertLanguage(u"german (germany)"_qs), lgCustom);
}
