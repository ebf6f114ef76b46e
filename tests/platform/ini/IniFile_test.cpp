#include "platform/ini/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using plat::IniFile;

namespace {

const char *const kSample =
    "; kept comment\n"
    "[Form Position]\n"
    "Left=12\n"
    "  Top = 34  \n"
    "\n"
    "[Other]\n"
    "Name=some value\n";

} // namespace

// Section names with blanks must survive as written (the reason we do not use QSettings).
TEST(IniFile, ReadsSectionsWithBlanksIgnoringCaseAndBlanks)
{
    const IniFile ini = IniFile::fromText(QString::fromLatin1(kSample));
    EXPECT_EQ(ini.readInteger("Form Position", "Left", -1), 12);
    EXPECT_EQ(ini.readInteger("form position", "TOP", -1), 34);
    EXPECT_EQ(ini.readString("Other", "Name", "x"), "some value");
    EXPECT_TRUE(ini.valueExists("Other", "name"));
    EXPECT_FALSE(ini.valueExists("Other", "Left")); // keys belong to their own section
    EXPECT_FALSE(ini.sectionExists("Form"));
}

TEST(IniFile, MissingOrMalformedValuesGiveTheDefault)
{
    const IniFile ini = IniFile::fromText("[S]\nA=12x\nB=\nC=0x1F\nD=-7\nE=0\nF=2\n");
    struct Case { const char *key; int def; int expected; } cases[] = {
        {"A", 5, 5},   // not a number
        {"B", 6, 6},   // empty
        {"C", 0, 31},  // hexadecimal
        {"D", 0, -7},
        {"Z", 9, 9},   // missing key
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.readInteger("S", c.key, c.def), c.expected) << c.key;
    EXPECT_EQ(ini.readInteger("Nowhere", "A", 3), 3);
    EXPECT_FALSE(ini.readBool("S", "E", true));
    EXPECT_TRUE(ini.readBool("S", "F", false));
    EXPECT_TRUE(ini.readBool("S", "A", true)); // non-numeric keeps the default
    EXPECT_FALSE(ini.readBool("S", "Z", false));
}

// Hexadecimal takes its sign only before "0x"; a value beyond int is malformed, not wrapped.
TEST(IniFile, HexadecimalSignsAndRange)
{
    struct Case { const char *value; int expected; } cases[] = {
        {"0x7FFFFFFF", 2147483647},
        {"-0x80000000", -2147483647 - 1},
        {"-0x1f", -31},
        {"0x-5", 99},         // sign after the prefix
        {"-0x-5", 99},
        {"-0x-80000000", 99}, // once negated the smallest int
        {"0x+5", 99},
        {"0x", 99},
        {"0x 5", 99},
        {"0x80000000", 99},   // out of range
        {"-0x80000001", 99},
        {"0x100000000", 99},
        {"2147483648", 99},
        {"-2147483648", -2147483647 - 1},
    };
    for (const Case &c : cases) {
        const IniFile ini = IniFile::fromText(QStringLiteral("[S]\nK=%1\n").arg(QLatin1String(c.value)));
        EXPECT_EQ(ini.readInteger("S", "K", 99), c.expected) << c.value;
    }
}

// Whatever the line ends, the text read is the text written, so saving twice changes nothing.
TEST(IniFile, LineEndsOfAnyKindReadTheSameAndSurviveASave)
{
    for (const char *text : {"[S]\nA=1\nB=2\n", "[S]\r\nA=1\r\nB=2\r\n", "[S]\rA=1\rB=2", "[S]\nA=1\r\r\nB=2\n"}) {
        const IniFile ini = IniFile::fromText(QString::fromLatin1(text));
        EXPECT_EQ(ini.readInteger("S", "A", 0), 1) << text;
        EXPECT_EQ(ini.readInteger("S", "B", 0), 2) << text;
        const QString saved = ini.text();
        EXPECT_EQ(IniFile::fromText(saved).text(), saved) << text;
    }
}

// An update changes one line in place; comments, blank lines, other sections and their order stay.
TEST(IniFile, WritesInPlaceAndKeepsOtherLines)
{
    IniFile ini = IniFile::fromText(QString::fromLatin1(kSample));
    ini.writeInteger("FORM POSITION", "top", 99);   // existing key, other case
    ini.writeInteger("Form Position", "Width", 790); // new key goes to the end of its section
    ini.writeBool("Form State", "Show Tips", true);  // new section at the end
    ini.writeString("Other", "Name", "a\nb");        // a line break cannot be stored
    EXPECT_EQ(ini.text(), QString::fromLatin1("; kept comment\n"
                                              "[Form Position]\n"
                                              "Left=12\n"
                                              "top=99\n"
                                              "Width=790\n"
                                              "\n"
                                              "[Other]\n"
                                              "Name=a b\n"
                                              "\n"
                                              "[Form State]\n"
                                              "Show Tips=1\n"));
}

TEST(IniFile, RoundTripsThroughAFileAndCreatesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fvLang.ini");
    {
        IniFile ini(path); // missing file: empty, not an error
        EXPECT_FALSE(ini.sectionExists("Form State"));
        ini.writeString("Form State", "Language", "Fran\u00e7ais");
        ini.updateFile();
    }
    EXPECT_TRUE(QFile::exists(path));
    IniFile again(path);
    EXPECT_EQ(again.readString("Form State", "Language", ""), QString::fromUtf8("Fran\u00e7ais"));
}

TEST(IniFile, WriteFailureRaisesWithThePath)
{
    IniFile ini("/nonexistent-folder/fvLang.ini");
    ini.writeInteger("S", "K", 1);
    try {
        ini.updateFile();
        FAIL() << "no error";
    } catch (const plat::IniError &e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent-folder/fvLang.ini"), std::string::npos);
    }
}
