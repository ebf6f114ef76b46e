/*
 * Writes RC scripts with writeRcScript and reads them back through decodeRcScript and
 * readRcEntries, to show that the writer and the reader agree in both flavours. The identifiers
 * that are read back carry kRcIdentifierBase, which readBack subtracts so the result compares with
 * the RcString list that was written. The file tests use a temporary folder to check that
 * saveFileSafely leaves only the target behind. They also check that a save that cannot happen
 * throws RcFileError without touching what is already in its place.
 */
#include "platform/resources/RcFile.h"
#include "platform/resources/RcReader.h"
#include "platform/resources/RcWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Each string targets something the writer must escape or keep: commas, quotes, backslashes, real
// line breaks and tabs, text that only looks like an escape, Windows-1252 letters beyond ASCII, an
// empty text and blanks only. The local static builds the list once.
const QList<RcString> &trickyStrings()
{
    static const QList<RcString> strings{
        {1, u"100 %"_qs},
        {5, u"Cancel, or not"_qs},
        {6, u"\"quoted\" and \"\"doubled\"\""_qs},
        {7, u"C:\\path\\to\\file\\"_qs},
        {8, u"two\r\nlines\nand\ta tab"_qs},
        {9, QString()},
        {10, u",\",\\\",\""_qs},
        {11, u"\\x41 \\101 \\n stay literal"_qs},
        {12, u"Übersicht ‚quoted‘ – € ™ …"_qs}, // all inside Windows-1252
        {20, u"    "_qs},
    };
    return strings;
}

// decodeRcScript is called without a code page, so its default must read both flavours back
// unchanged.
QList<RcString> readBack(const QByteArray &bytes)
{
    QList<RcString> out;
    for (const RcEntry &e : readRcEntries(decodeRcScript(bytes).text))
        out.append({e.identifier - kRcIdentifierBase, e.text});
    return out;
}


} // namespace

TEST(RcRoundTrip, WriteThenReadGivesTheStoredTexts)
{
    for (const RcFlavour flavour : {RcFlavour::Ansi, RcFlavour::Unicode}) {
        SCOPED_TRACE(int(flavour));
        const RcScript script = writeRcScript(trickyStrings(), flavour);
        // No identifier is reported as lossy, because every tricky string can be held by both
        // flavours.
        EXPECT_TRUE(script.lossyIDNos.isEmpty());
        EXPECT_EQ(readBack(script.bytes), trickyStrings());
    }
}

TEST(RcRoundTrip, UnicodeKeepsWhatAnsiCannotHold)
{
    const QList<RcString> strings{{1, u"Łódź 😀 日本"_qs}};
    EXPECT_EQ(readBack(writeRcScript(strings, RcFlavour::Unicode).bytes), strings);
    // In the Ansi flavour each character the code page lacks becomes a single '?'. The emoji, two
    // UTF-16 units, also gives one '?'.
    EXPECT_EQ(readBack(writeRcScript(strings, RcFlavour::Ansi).bytes).front().text, u"?ód? ? ??"_qs);
}

TEST(RcRoundTrip, SavedFileReplacesTheOldOneWithoutLeftovers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"fvPrint.rc"_qs);
    saveFileSafely(path, "old");
    const QByteArray bytes = writeRcScript(trickyStrings(), RcFlavour::Unicode).bytes;
    // Writing over the file that holds "old" must replace its bytes, and the listing below shows
    // that no other file remains beside it.
    saveFileSafely(path, bytes);
    EXPECT_EQ(readWholeFile(path), bytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"fvPrint.rc"_qs});
}

TEST(RcRoundTrip, FailedSaveRaisesAndLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    // A target whose parent folder does not exist cannot be saved.
    EXPECT_THROW(saveFileSafely(dir.filePath(u"missing/fvPrint.rc"_qs), "x"), RcFileError);
    // A folder in the target's place cannot be replaced: it stays, with its content.
    const QString target = dir.filePath(u"fvIDE.rc"_qs);
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"fvIDE.rc"_qs));
    // Saving into the folder puts a file there, whose content must survive the refused save that
    // follows.
    saveFileSafely(target + u"/inside.txt"_qs, "kept");
    EXPECT_THROW(saveFileSafely(target, "new"), RcFileError);
    EXPECT_EQ(readWholeFile(target + u"/inside.txt"_qs), QByteArray("kept"));
    // Afterwards only the folder remains in the parent, so the refused save left no file of its
    // own.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{u"fvIDE.rc"_qs});
    EXPECT_THROW(readWholeFile(dir.filePath(u"nothing.rc"_qs)), RcFileError);
}
