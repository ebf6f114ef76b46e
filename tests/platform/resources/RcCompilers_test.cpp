// Other people's compilers judge our scripts: what llvm-rc and windres make of a script we wrote
// must be the stored texts, and our own compiler must produce the same module.
#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcReader.h"
#include "platform/resources/RcWriter.h"
#include "platform/resources/ResReader.h"
#include "platform/resources/ResWriter.h"
#include "platform/text/TextEncoding.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Fixed paths of the two reference compilers; the fixture skips its tests when either is not
// executable.
const QString kLlvmRc = u"/usr/bin/llvm-rc-14"_qs;
const QString kWindres = u"/usr/bin/x86_64-w64-mingw32-windres"_qs;

// The texts test the script writer's quoting: quotes, backslashes, real line breaks and tabs, text
// that looks like comments, escapes or trigraphs, and non-ASCII characters of Windows-1252. IDs 15
// and 16 sit in neighbouring blocks of 16 IDs, the unit string tables are grouped in.
QList<RcString> stringsFor(RcFlavour flavour)
{
    QList<RcString> strings{
        {1, u"100 %"_qs},
        {4, u"Calculating page <page> for report <documentname>"_qs},
        {5, u"Cancel, or \"not\""_qs},
        {6, u"C:\\Temp\\ and \\\\server\\"_qs},
        {7, u"two\r\nlines\tand\na tab"_qs},
        {8, u"/* not a comment */ // nor this ' \\x41 \\101 \\a"_qs},
        {9, u"Übersicht ‚Zitat‘ – € ™ … œ Ÿ"_qs},
        {10, u"backslash then quote: \\\" and ?\?/ ?\?= trigraphs"_qs},
        {15, u"end of the first block"_qs},
        {16, u"start of the next"_qs},
        {1000, u"is greater than"_qs},
        {1099, u"Copy #"_qs},
    };
    // Characters outside Windows-1252, one of them beyond the Basic Multilingual Plane, fit only
    // the Unicode flavour.
    if (flavour == RcFlavour::Unicode)
        strings.append({1050, u"Łódź 😀 日本語 Ελληνικά"_qs});
    return strings;
}

StringTable expectedTable(const QList<RcString> &strings)
{
    StringTable table;
    for (const RcString &s : strings)
        table[uint16_t(s.IDNo + kRcIdentifierBase)] = s.text;
    return table;
}

// Runs a compiler; returns the module it wrote or fails the test with its output.
QByteArray compileWith(const QString &program, const QStringList &arguments, const QString &output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits at most 60 seconds, and the merged channels put both output streams into the log shown
    // on failure.
    const bool finished = process.waitForFinished(60000);
    const QByteArray log = process.readAll();
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << " " << arguments.join(u' ').toStdString() << "\n" << log.toStdString();
    // A compiler that wrote nothing yields an empty module, which then fails the comparison
    // instead of throwing.
    return QFileInfo::exists(output) ? readWholeFile(output) : QByteArray();
}

// Both compilers read UTF-8 or a code page, not UTF-16: the Unicode flavour is converted first.
QByteArray asUtf8(const QByteArray &unicodeScript)
{
    const QString text = decodeRcScript(unicodeScript).text;
    // sliced(1) drops the byte order mark that the decoded text starts with.
    return encode(QStringView(text).sliced(1), Encoding::Utf8).bytes; // without the mark
}

class RcCompilers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(kLlvmRc).isExecutable() || !QFileInfo(kWindres).isExecutable())
            GTEST_SKIP() << "llvm-rc-14 or x86_64-w64-mingw32-windres is not installed";
        ASSERT_TRUE(FDir.isValid());
    }
    QString path(const QString &name) const { return FDir.filePath(name); }

    QByteArray llvmRc(const QByteArray &script, const char *codePage)
    {
        saveFileSafely(path(u"llvm.rc"_qs), script);
        // llvm-rc takes the code page with /C and the output file with /FO.
        return compileWith(kLlvmRc, {u"/C"_qs, QString::fromLatin1(codePage), u"/FO"_qs, path(u"llvm.res"_qs), path(u"llvm.rc"_qs)},
                           path(u"llvm.res"_qs));
    }
    QByteArray windres(const QByteArray &script, const char *codePage)
    {
        saveFileSafely(path(u"windres.rc"_qs), script);
        // windres gets cpp as its preprocessor, the code page with -c, and -O res so that it
        // writes a .res module instead of an object file.
        return compileWith(kWindres,
                           {u"--preprocessor=cpp"_qs, u"-c"_qs, QString::fromLatin1(codePage), u"-O"_qs, u"res"_qs, u"-i"_qs,
                            path(u"windres.rc"_qs), u"-o"_qs, path(u"windres.res"_qs)},
                           path(u"windres.res"_qs));
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(RcCompilers, AnsiScriptCompilesToTheStoredTexts)
{
    const QList<RcString> strings = stringsFor(RcFlavour::Ansi);
    const RcScript script = writeRcScript(strings, RcFlavour::Ansi, CodePage::windows1252());
    // Every Ansi text must fit Windows-1252; otherwise the compiled texts could not equal the
    // stored ones.
    ASSERT_TRUE(script.lossyIDNos.isEmpty());

    const QByteArray llvm = llvmRc(script.bytes, "1252");
    EXPECT_EQ(readStringTableRes(llvm), expectedTable(strings));
    EXPECT_EQ(readStringTableRes(windres(script.bytes, "1252")), expectedTable(strings));
    // Our compiler writes the very bytes the reference compiler writes.
    EXPECT_EQ(compileRcToRes(script.bytes, kResDefaultLanguage, CodePage::windows1252()), llvm);
}

TEST_F(RcCompilers, UnicodeScriptCompilesToTheStoredTexts)
{
    const QList<RcString> strings = stringsFor(RcFlavour::Unicode);
    const RcScript script = writeRcScript(strings, RcFlavour::Unicode);
    const QByteArray utf8 = asUtf8(script.bytes);

    const QByteArray llvm = llvmRc(utf8, "65001");
    EXPECT_EQ(readStringTableRes(llvm), expectedTable(strings));
    EXPECT_EQ(readStringTableRes(windres(utf8, "65001")), expectedTable(strings));
    EXPECT_EQ(compileRcToRes(script.bytes), llvm); // straight from the UTF-16 script
}

// A string with an empty text, and a script with no strings at all, must both compile to the
// reference compiler's bytes.
TEST_F(RcCompilers, EmptyTextsAndEmptyScriptsAgree)
{
    const QList<RcString> strings{{1, QString()}, {2, u"x"_qs}};
    const QByteArray bytes = writeRcScript(strings, RcFlavour::Ansi).bytes;
    EXPECT_EQ(compileRcToRes(bytes), llvmRc(bytes, "1252"));
    const QByteArray empty = writeRcScript({}, RcFlavour::Ansi).bytes;
    EXPECT_EQ(compileRcToRes(empty), llvmRc(empty, "1252"));
}

TEST(RcCompiler, RefusesWhatTheReferenceCompilerRefuses)
{
    // Each of the first three tables raises RcFormatError. The accepted one shows 65535 as a valid
    // ID and 00000 read as 0, with entries keyed by their written IDs and no base added.
    EXPECT_THROW(compileRcStringTable(" 43001, \"a\"\r\n 43001, \"b\""), RcFormatError);
    EXPECT_THROW(compileRcStringTable("{ 99999, \"a\""), RcFormatError);
    EXPECT_THROW(compileRcStringTable("{   -1, \"a\""), RcFormatError);
    EXPECT_EQ(compileRcStringTable("{ 65535, \"a\" 00000, \"b\" }"), (StringTable{{0, u"b"_qs}, {65535, u"a"_qs}}));
}
