// Translation files: PO and XLIFF as our readers and writers see them, as gettext, Qt's lconvert and
// translate-toolkit see them, and the round trip through fvlang export, a translator's edits and
// fvlang import on both database engines, with every refusal.
#include "support/fvdb_fixture.h"

#include "translator/stPoFile.h"
#include "translator/stTranslationExchange.h"
#include "translator/stXliffFile.h"

#include "platform/resources/RcFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// Texts that must survive every round trip byte for byte.
const std::vector<std::pair<int32_t, QString>> english = {
    {1, u"Close"_qs},
    {2, u"Page <page> of <pagecount>"_qs},
    {3, u"&Print..."_qs},
    {4, u"Line one\nLine two"_qs},
    {5, u"Tab\there"_qs},
    {6, u"  padded  "_qs},
    {7, u"CR\r\nLF"_qs},
    {8, u"Quote \" and backslash \\"_qs},
    {9, u"A long text that a translation tool wraps over several lines when it saves the file again, "
        u"as gettext does at 79 columns"_qs},
    {10, u"Cancel"_qs},
};
// German: 1-8 marked translated, 9 a text waiting for review, 10 still the English seed.
const std::vector<std::pair<int32_t, QString>> german = {
    {1, u"Schließen"_qs},
    {2, u"Seite <page> von <pagecount>"_qs},
    {3, u"&Drucken..."_qs},
    {4, u"Zeile eins\nZeile zwei"_qs},
    {5, u"Tab\thier"_qs},
    {6, u"  gepolstert  "_qs},
    {7, u"Wagen\r\nRücklauf 日本 😀"_qs},
    {8, u"Anführung \" und Rückstrich \\"_qs},
    {9, u"Ein langer Text, den ein Übersetzungswerkzeug beim Speichern über mehrere Zeilen umbricht"_qs},
    {10, u"Cancel"_qs},
};

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << ' ' << arguments.join(u' ').toStdString();
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A tool of the machine by name, in the PATH or where Debian keeps Qt's tools.
QString findTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/lib/qt6/bin"), QStringLiteral("/usr/bin")});
}

// What the units say, without where they came from, one sorted line each (source, target, state;
// line breaks, carriage returns and tabs visible): for comparing files of different tools.
std::string entries(const std::vector<TstTranslationFile> &files, bool foldCarriageReturns = false)
{
    const auto visible = [&](QString text) {
        if (foldCarriageReturns)
            text.replace(u"\r\n"_qs, u"\n"_qs);
        return text.replace(u'\r', u"\\r"_qs).replace(u'\n', u"\\n"_qs).replace(u'\t', u"\\t"_qs);
    };
    QStringList lines;
    for (const TstTranslationFile &file : files)
        for (const TstTranslationUnit &unit : file.Units)
            lines << visible(unit.Source) + u" | "_qs + visible(unit.Target) + u" | "_qs + QString::number(int(unit.State));
    lines.sort();
    return lines.join(u'\n').toStdString();
}

void writeText(const QString &path, const QString &text)
{
    plat::saveFileSafely(path, text.toUtf8());
}

QString readText(const QString &path)
{
    return QString::fromUtf8(plat::readWholeFile(path));
}

class TranslationFilesTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the fvlang target: " << tool.toStdString();
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, english, {u"fvPrint"_qs, u"fvIDE"_qs});
        std::vector<plat::db::fvlang::StringRow> rows;
        for (const auto &[id, text] : german)
            rows.push_back({u"lgGerman"_qs, id, text, QVariant(), QVariant(id <= 8), u"deu"_qs});
        db.addStrings(u"fvPrint"_qs, rows);
        db.addStrings(u"fvIDE"_qs, rows);
        db.addLanguage(u"lgFrench"_qs, u"fra"_qs, english, {u"fvPrint"_qs, u"fvIDE"_qs});
        db.connection().exec(u"UPDATE \"fvPrint\" SET \"ScreenShot\" = TRUE WHERE \"IDNo\" = 1"_qs);
        db.addScreenShots({{u"ppPrintDialog"_qs, 1, 10, 20, 30, 40}});
    }

    ToolRun fvlang(const QStringList &arguments)
    {
        return runProgram(tool, QStringList{u"--database"_qs, db.databasePath()} + arguments);
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // Every string row, for telling exactly what an import changed.
    std::map<QString, QString> rows()
    {
        std::map<QString, QString> out;
        for (const char *table : {"fvPrint", "fvIDE"})
            for (const auto &row : db.connection()
                                       .select(QStringLiteral("SELECT \"Language\", \"IDNo\", \"String\", \"Translated\" FROM %1")
                                                   .arg(QLatin1String(table)))
                                       .rows)
                out[QStringLiteral("%1 %2:%3").arg(row.at(0).toString(), QLatin1String(table), row.at(1).toString())] =
                    row.at(2).toString() + (row.at(3).toBool() ? u" [T]"_qs : u" [ ]"_qs);
        return out;
    }

    const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");
    FvDbFixture db{GetParam()};
    QTemporaryDir dir;
};

// The units of both formats as written: the texts byte for byte, the three states, the notes.
TEST_P(TranslationFilesTest, ExportedUnitsReadBackAsWritten)
{
    const TstTranslationFile exported = stExportUnits(db.connection(), u"fvPrint"_qs, u"lgGerman"_qs);
    ASSERT_EQ(exported.Units.size(), german.size());
    EXPECT_EQ(exported.LanguageCode, u"de"_qs);
    EXPECT_EQ(exported.Units.at(0).Notes, QStringList{u"Shown on the window ppPrintDialog at 10, 20 (40 x 30 pixels of its screenshot)"_qs});
    EXPECT_EQ(exported.Units.at(8).State, TstUnitState::NeedsReview);
    EXPECT_EQ(exported.Units.at(9).State, TstUnitState::Untranslated);
    EXPECT_TRUE(exported.Units.at(9).Target.isEmpty());

    const auto same = [&](const std::vector<TstTranslationFile> &read, const char *format) {
        SCOPED_TRACE(format);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(read.front().Units.size(), exported.Units.size());
        for (size_t i = 0; i < exported.Units.size(); ++i) {
            const TstTranslationUnit &want = exported.Units.at(i);
            const TstTranslationUnit &got = read.front().Units.at(i);
            SCOPED_TRACE(want.IDNo);
            EXPECT_EQ(got.Key, stUnitKey(want.Table, want.IDNo));
            EXPECT_EQ(got.Source, want.Source);
            EXPECT_EQ(got.Target, want.Target);
            EXPECT_EQ(got.State, want.State);
            EXPECT_EQ(got.BaseMark, want.BaseMark);
            EXPECT_EQ(got.Notes, want.Notes);
            EXPECT_TRUE(got.Problem.isEmpty());
        }
    };
    stWritePoFile(exported, path(u"de.po"_qs), u"2026-01-01 00:00+0000"_qs);
    const TstTranslationFile po = stReadPoFile(path(u"de.po"_qs));
    EXPECT_EQ(po.Language, u"lgGerman"_qs);
    EXPECT_EQ(po.Table, u"fvPrint"_qs);
    same({po}, "PO");
    for (const TstXliffVersion version : {TstXliffVersion::V12, TstXliffVersion::V20})
        same(stReadXliff(stWriteXliff({exported}, version), u"de.xlf"_qs), version == TstXliffVersion::V12 ? "XLIFF 1.2" : "XLIFF 2.0");
}

// A character XML cannot carry: 2.0 writes it as <cp>, 1.2 refuses the unit by name.
TEST_P(TranslationFilesTest, XliffCharactersXmlCannotCarry)
{
    TstTranslationFile file = stExportUnits(db.connection(), u"fvPrint"_qs, u"lgGerman"_qs);
    file.Units.at(0).Target = u"Bell\u0007"_qs;
    const QByteArray v20 = stWriteXliff({file}, TstXliffVersion::V20);
    EXPECT_TRUE(v20.contains("Bell<cp hex=\"0007\"/>")) << v20.left(600).toStdString();
    EXPECT_EQ(stReadXliff(v20, u"x.xlf"_qs).front().Units.at(0).Target, u"Bell\u0007"_qs);
    try {
        stWriteXliff({file}, TstXliffVersion::V12);
        FAIL() << "1.2 wrote a character it cannot carry";
    } catch (const ETranslationFileError &error) {
        EXPECT_TRUE(error.Message().startsWith(u"fvPrint:1 holds the character U+0007"_qs)) << error.Message().toStdString();
    }
}

// Files the readers refuse: the reader's message with the file and the line.
TEST(TranslationFileReaders, BrokenFilesNameFileAndLine)
{
    QTemporaryDir dir;
    const QString po = QDir(dir.path()).filePath(u"broken.po"_qs);
    writeText(po, u"msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\nmsgctxt \"fvPrint:1\"\nmsgid \"a\"\nmsgstr bad\n"_qs);
    try {
        stReadPoFile(po);
        FAIL() << "a broken PO file was read";
    } catch (const ETranslationFileError &error) {
        EXPECT_TRUE(error.Message().contains(po + u":6:"_qs)) << error.Message().toStdString();
    }
    EXPECT_THROW(stReadPoFile(QDir(dir.path()).filePath(u"missing.po"_qs)), ETranslationFileError);

    const struct {
        const char *xml;
        const char *message;
        bool changeStoredWithPartial = true; // fvPrint:1 is itself refused in the "key twice" case
    } cases[] = {
        {"<xliff version=\"1.2\"><file original=\"fvPrint\"><body>\n<trans-unit id=\"fvPrint:1\"><source>a</sourc>",
         "x.xlf:2:"},
        {"<xliff version=\"1.2\"><file original=\"fvPrint\"><body>\n<trans-unit id=\"fvPrint:1\"><target>a</target></trans-unit>"
         "</body></file></xliff>",
         "x.xlf:2: the unit fvPrint:1 has no source"},
        {"<xliff version=\"1.2\"><file><body>\n<trans-unit><source>a</source></trans-unit></body></file></xliff>",
         "x.xlf:2:"},
        {"<xliff version=\"3.0\"/>", "x.xlf:1:"},
        {"<tmx version=\"1.4\"/>", "is <tmx>, not <xliff>"},
        {"", "x.xlf:1:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        try {
            stReadXliff(QByteArray(c.xml), u"x.xlf"_qs);
            ADD_FAILURE() << "read";
        } catch (const ETranslationFileError &error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message))) << error.Message().toStdString();
        }
    }
}

// gettext, lconvert and translate-toolkit read our files and find the same entries in them.
TEST_P(TranslationFilesTest, OtherToolsReadOurFiles)
{
    const QString msgfmt = findTool(u"msgfmt"_qs);
    const QString lconvert = findTool(u"lconvert"_qs);
    const QString po2xliff = findTool(u"po2xliff"_qs);
    const QString xliff2po = findTool(u"xliff2po"_qs);
    if (msgfmt.isEmpty() || lconvert.isEmpty() || po2xliff.isEmpty() || xliff2po.isEmpty())
        GTEST_SKIP() << "gettext, qt6-l10n-tools or translate-toolkit is missing (scripts/setup.sh installs them)";

    ToolRun run = fvlang({u"export-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, u"Print"_qs, u"--out"_qs, dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = fvlang({u"export-xliff"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, u"Print"_qs, u"--out"_qs, path(u"de.xlf"_qs)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString ourPo = path(u"fvPrint.deu.po"_qs);
    const std::string want = entries({stReadPoFile(ourPo)});
    ASSERT_EQ(want, entries(stReadXliffFile(path(u"de.xlf"_qs))));

    run = runProgram(msgfmt, {u"--check"_qs, u"--check-accelerators=&"_qs, u"-o"_qs, u"/dev/null"_qs, ourPo});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // lconvert: our PO to XLIFF and our XLIFF to PO, each with the same entries (and our keys).
    run = runProgram(lconvert, {u"-i"_qs, ourPo, u"-o"_qs, path(u"lconvert.xlf"_qs)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // lconvert loses carriage returns both ways: it writes them into its XLIFF as they are (XML
    // reads a bare one as a line feed) and drops the references ours keep them as. The texts are
    // compared with a CR LF pair taken as LF for it alone.
    const std::vector<TstTranslationFile> fromPo = stReadXliffFile(path(u"lconvert.xlf"_qs));
    EXPECT_EQ(entries(fromPo, true), entries({stReadPoFile(ourPo)}, true));
    EXPECT_EQ(fromPo.front().Units.at(1).Key, u"fvPrint:2"_qs);
    run = runProgram(lconvert, {u"-i"_qs, path(u"de.xlf"_qs), u"-o"_qs, path(u"lconvert.po"_qs)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(entries({stReadPoFile(path(u"lconvert.po"_qs))}, true), entries({stReadPoFile(ourPo)}, true));

    // translate-toolkit.
    run = runProgram(po2xliff, {ourPo, path(u"tt.xlf"_qs)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<TstTranslationFile> viaToolkit = stReadXliffFile(path(u"tt.xlf"_qs));
    // po2xliff carries the PO header as a unit of its own.
    std::erase_if(viaToolkit.front().Units, [](const TstTranslationUnit &unit) { return unit.Source.startsWith(u"Project-Id-Version"_qs); });
    EXPECT_EQ(entries(viaToolkit), want);
    run = runProgram(xliff2po, {path(u"de.xlf"_qs), path(u"tt.po"_qs)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(entries({stReadPoFile(path(u"tt.po"_qs))}), want);
}

// Every shipped language exports PO files that msgfmt checks clean, accelerators included.
TEST(TranslationFilesShipped, MsgfmtChecksEveryShippedLanguage)
{
    const QString msgfmt = findTool(u"msgfmt"_qs);
    if (msgfmt.isEmpty())
        GTEST_SKIP() << "gettext is missing (scripts/setup.sh installs it)";
    const QString database = QStringLiteral(FV_BINARY_DIR "/bin/Databases/fvLang.mdb");
    ASSERT_TRUE(QFileInfo::exists(database)) << "build the fv_database target";
    QTemporaryDir dir;
    const ToolRun languages = runProgram(QStringLiteral(FV_BINARY_DIR "/bin/fvlang"), {u"--database"_qs, database, u"languages"_qs});
    ASSERT_EQ(languages.exitCode, 0) << languages.err.toStdString();
    int files = 0;
    for (const QString &line : languages.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString language = line.section(u'\t', 0, 0);
        const QString folder = QDir(dir.path()).filePath(language);
        const ToolRun run = runProgram(QStringLiteral(FV_BINARY_DIR "/bin/fvlang"),
                                       {u"--database"_qs, database, u"export-po"_qs, u"--language"_qs, language, u"--out"_qs, folder});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const QString &name : QDir(folder).entryList({u"*.po"_qs}, QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            const ToolRun check =
                runProgram(msgfmt, {u"--check"_qs, u"--check-accelerators=&"_qs, u"-o"_qs, u"/dev/null"_qs, QDir(folder).filePath(name)});
            EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
            EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();
            ++files;
        }
    }
    EXPECT_GE(files, 4 * 11);
}

// Export, edit as a translator's tool does, import: exactly the edited rows change.
TEST_P(TranslationFilesTest, PoRoundTripChangesExactlyTheEditedRows)
{
    const QString msgcat = findTool(u"msgcat"_qs);
    if (msgcat.isEmpty())
        GTEST_SKIP() << "gettext is missing (scripts/setup.sh installs it)";
    ToolRun run = fvlang({u"export-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--out"_qs, dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::map<QString, QString> before = rows();

    // The edits: a translation changed, one marked fuzzy, one cleared, the seed translated; then
    // gettext's own msgcat reorders the entries and wraps long lines at 30 columns.
    const QString print = path(u"fvPrint.deu.po"_qs);
    TstTranslationFile edited = stReadPoFile(print);
    edited.Units.at(0).Target = u"Schließen!"_qs;                  // fvPrint:1
    edited.Units.at(2).State = TstUnitState::NeedsReview;          // fvPrint:3 fuzzy
    edited.Units.at(3).Target.clear();                              // fvPrint:4 cleared: left alone
    edited.Units.at(3).State = TstUnitState::Untranslated;
    edited.Units.at(9).Target = u"Abbrechen"_qs;                    // fvPrint:10 the seed, translated
    edited.Units.at(9).State = TstUnitState::Translated;
    edited.Units.at(8).Target = german.at(8).second + u" – geprüft"_qs; // fvPrint:9 long, review done
    edited.Units.at(8).State = TstUnitState::Translated;
    stWritePoFile(edited, print, u"2026-01-01 00:00+0000"_qs);
    run = runProgram(msgcat, {u"--sort-output"_qs, u"--width=30"_qs, u"-o"_qs, print, print});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_FALSE(readText(print).contains(edited.Units.at(8).Target)) << "msgcat did not re-wrap the long text";

    run = fvlang({u"import-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--from"_qs, print, path(u"fvIDE.deu.po"_qs)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"Imported into lgGerman: 4 strings changed, 16 unchanged\n"_qs);

    std::map<QString, QString> expected = before;
    expected[u"lgGerman fvPrint:1"_qs] = u"Schließen! [T]"_qs;
    expected[u"lgGerman fvPrint:3"_qs] = u"&Drucken... [ ]"_qs;
    expected[u"lgGerman fvPrint:9"_qs] = german.at(8).second + u" – geprüft [T]"_qs;
    expected[u"lgGerman fvPrint:10"_qs] = u"Abbrechen [T]"_qs;
    EXPECT_EQ(rows(), expected);
}

TEST_P(TranslationFilesTest, XliffRoundTripChangesExactlyTheEditedRows)
{
    // Each version on a set of its own, so that each starts from the fixture's rows.
    for (const auto &[version, table] : {std::pair{u"1.2"_qs, u"fvIDE"_qs}, std::pair{u"2.0"_qs, u"fvPrint"_qs}}) {
        SCOPED_TRACE(version.toStdString());
        const QString file = path(u"de"_qs + version + u".xlf"_qs);
        ToolRun run = fvlang({u"export-xliff"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, table, u"--version"_qs, version,
                              u"--out"_qs, file});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::map<QString, QString> before = rows();
        // A tool's edits on the text of the file: a translation changed (with a line break and a
        // carriage return as references), one sent back for review, one cleared.
        QString xml = readText(file);
        const auto edit = [&](const QString &from, const QString &to) {
            EXPECT_EQ(xml.count(from), 1) << from.toStdString();
            xml.replace(from, to);
        };
        const bool v12 = version == u"1.2"_qs;
        edit(u">Schließen<"_qs, u">Schlie&#223;en&#13;\nneu<"_qs);
        edit(v12 ? u"<target state=\"translated\">Seite"_qs
                 : u"<segment state=\"translated\">\n        <source xml:space=\"preserve\">Page"_qs,
             v12 ? u"<target state=\"needs-review-translation\">Seite"_qs
                 : u"<segment state=\"initial\">\n        <source xml:space=\"preserve\">Page"_qs);
        edit(u">Tab\thier<"_qs, u"><"_qs);
        writeText(file, xml);

        run = fvlang({u"import-xliff"_qs, u"--language"_qs, u"lgGerman"_qs, u"--from"_qs, file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, u"Imported into lgGerman: 2 strings changed, 8 unchanged\n"_qs);
        std::map<QString, QString> expected = before;
        expected[u"lgGerman "_qs + table + u":1"_qs] = u"Schließen\r\nneu [T]"_qs;
        expected[u"lgGerman "_qs + table + u":2"_qs] = u"Seite <page> von <pagecount> [ ]"_qs;
        EXPECT_EQ(rows(), expected);
    }
}

// Each refusal: its message, and the database as it was; --partial stores the rest.
TEST_P(TranslationFilesTest, RefusalsStoreNothing)
{
    ASSERT_EQ(fvlang({u"export-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--out"_qs, dir.path()}).exitCode, 0);
    ASSERT_EQ(fvlang({u"export-po"_qs, u"--language"_qs, u"lgFrench"_qs, u"--out"_qs, dir.path()}).exitCode, 0);
    const QString print = path(u"fvPrint.deu.po"_qs);
    const QString original = readText(print);
    // Every case also changes fvPrint:1, which must not reach the database.
    const QString changed = QString(original).replace(u"msgstr \"Schließen\""_qs, u"msgstr \"Zumachen\""_qs);
    ASSERT_NE(changed, original);

    const struct {
        const char *name;
        std::function<QStringList()> arrange; // the files to import
        const char *message;
        bool changeStoredWithPartial = true; // fvPrint:1 is itself refused in the "key twice" case
    } cases[] = {
        {"unknown key",
         [&] {
             writeText(print, QString(changed).replace(u"\"fvPrint:2\""_qs, u"\"fvPrint:99\""_qs));
             return QStringList{print};
         },
         "fvlang: refused: fvPrint:99: unknown key: fvPrint holds no string 99 of lgGerman\n"},
        {"key twice",
         [&] {
             writeText(print, changed);
             writeText(path(u"copy.po"_qs), original);
             return QStringList{print, path(u"copy.po"_qs)};
         },
         "fvlang: refused: fvPrint:1: the key is given more than once (fvPrint.deu.po, copy.po)\n", false},
        {"another language",
         [&] {
             writeText(print, changed);
             return QStringList{print, path(u"fvIDE.fra.po"_qs)};
         },
         "the file is for the language lgFrench, not lgGerman\n"},
        {"English changed since the export",
         [&] {
             writeText(print, changed);
             db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = 'Paste' WHERE \"Language\" = 'lgEnglish' AND \"IDNo\" = 10"_qs);
             return QStringList{print};
         },
         "fvlang: refused: fvPrint:10: the English text changed since the export: the file has \"Cancel\", the database \"Paste\"\n"},
        {"broken file",
         [&] {
             writeText(print, changed);
             writeText(path(u"fvIDE.deu.po"_qs), readText(path(u"fvIDE.deu.po"_qs)).replace(u"msgstr \"Seite"_qs, u"msgstr Seite"_qs));
             return QStringList{print, path(u"fvIDE.deu.po"_qs)};
         },
         "fvIDE.deu.po:"},
        {"too long",
         [&] {
             writeText(print, QString(changed).replace(u"msgstr \"&Drucken...\""_qs, u"msgstr \""_qs + QString(151, u'x') + u"\""_qs));
             return QStringList{print};
         },
         "fvlang: refused: fvPrint:3: the translation is 151 characters long; a string holds at most 150\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<QString, QString> before = rows();
        const QStringList files = c.arrange();
        const std::map<QString, QString> arranged = rows();
        const ToolRun run = fvlang(QStringList{u"import-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--from"_qs} + files);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(u"(--partial imports the rest)\n"_qs)) << run.err.toStdString();
        EXPECT_EQ(rows(), arranged);
        // With --partial, what is not refused is stored.
        const ToolRun partial =
            fvlang(QStringList{u"import-po"_qs, u"--partial"_qs, u"--language"_qs, u"lgGerman"_qs, u"--from"_qs} + files);
        EXPECT_EQ(partial.exitCode, 1);
        const QString stored = rows().at(u"lgGerman fvPrint:1"_qs);
        EXPECT_EQ(stored, c.changeStoredWithPartial ? u"Zumachen [T]"_qs : u"Schließen [T]"_qs);
        // Back to the start for the next case.
        db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = 'Schließen' WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"_qs);
        db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = 'Cancel' WHERE \"Language\" = 'lgEnglish' AND \"IDNo\" = 10"_qs);
        ASSERT_EQ(rows(), before);
        writeText(print, original);
        ASSERT_EQ(fvlang({u"export-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, u"IDE"_qs, u"--out"_qs, dir.path()}).exitCode, 0);
    }
}

// A row changed in the database since the export is reported and kept, unless --overwrite.
TEST_P(TranslationFilesTest, RowChangedSinceTheExportIsAConflict)
{
    ASSERT_EQ(fvlang({u"export-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, u"Print"_qs, u"--out"_qs, dir.path()}).exitCode, 0);
    const QString print = path(u"fvPrint.deu.po"_qs);
    writeText(print, readText(print)
                         .replace(u"msgstr \"Schließen\""_qs, u"msgstr \"Zumachen\""_qs)
                         .replace(u"msgstr \"&Drucken...\""_qs, u"msgstr \"&Ausdrucken...\""_qs));
    // Another translator changes string 1 meanwhile.
    db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = 'Schliessen' WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"_qs);

    ToolRun run = fvlang({u"import-po"_qs, u"--language"_qs, u"lgGerman"_qs, u"--from"_qs, print});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, u"fvlang: conflict: fvPrint:1: the string changed in the database since the export: it holds \"Schliessen\", "
                       u"the file \"Zumachen\"\nfvlang: 1 strings changed in the database since the export were left as they are "
                       u"(--overwrite replaces them)\n"_qs);
    EXPECT_EQ(rows().at(u"lgGerman fvPrint:1"_qs), u"Schliessen [T]"_qs);
    EXPECT_EQ(rows().at(u"lgGerman fvPrint:3"_qs), u"&Ausdrucken... [T]"_qs);

    run = fvlang({u"import-po"_qs, u"--overwrite"_qs, u"--language"_qs, u"lgGerman"_qs, u"--from"_qs, print});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rows().at(u"lgGerman fvPrint:1"_qs), u"Zumachen [T]"_qs);
}

// A template for a new language, filled in by a translator, imports into that language.
TEST_P(TranslationFilesTest, TemplateFilledInImportsIntoANewLanguage)
{
    ASSERT_EQ(fvlang({u"add-language"_qs, u"Klingon"_qs, u"kli"_qs}).exitCode, 0);
    ToolRun run = fvlang({u"export-po"_qs, u"--template"_qs, u"--set"_qs, u"Print"_qs, u"--out"_qs, dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString pot = path(u"fvPrint.pot"_qs);
    const TstTranslationFile templateFile = stReadPoFile(pot);
    EXPECT_TRUE(std::all_of(templateFile.Units.begin(), templateFile.Units.end(),
                            [](const TstTranslationUnit &unit) { return unit.Target.isEmpty(); }));
    // A template names no language: refused as it is.
    run = fvlang({u"import-po"_qs, u"--language"_qs, u"Klingon"_qs, u"--from"_qs, pot});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u"the file does not name its language"_qs)) << run.err.toStdString();

    // What a tool does when a translator starts from the template: the language set, a text typed.
    const QString po = path(u"fvPrint.kli.po"_qs);
    writeText(po, readText(pot)
                      .replace(u"Language: \\n"_qs, u"Language: kli\\n"_qs)
                      .replace(u"msgid \"Close\"\nmsgstr \"\""_qs, u"msgid \"Close\"\nmsgstr \"SoQmoH\""_qs));
    run = fvlang({u"import-po"_qs, u"--language"_qs, u"Klingon"_qs, u"--from"_qs, po});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rows().at(u"Klingon fvPrint:1"_qs), u"SoQmoH [T]"_qs);
}

INSTANTIATE_TEST_SUITE_P(Engines, TranslationFilesTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

} // namespace
