/*
 * Checks TppDisplayFormat::Format, which turns a value of a given report data type into text
 * through a format pattern. It covers number patterns with positive, negative and zero sections,
 * currency whose look the locale decides, true and false texts for booleans, date and time letter
 * codes, and edit masks. Each table row gives a pattern, a data type, a value and the exact text
 * expected, with an empty expectation where the value cannot be shown. The fixture fixes US
 * English so separators and names are stable, and some tests switch to German to show where the
 * locale takes over. It also covers turning Qt locale date formats into this pattern language, and
 * the preset lists offered for each type.
 */
#include "report/model/ppDisplayFormat.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Every case runs in a fixed locale (US English, then German where the locale matters), and the
// process's locale is put back after.
class ppDisplayFormatTest : public ::testing::Test {
protected:
    // US English fixes the decimal point, the thousands comma, the month and day names and the
    // short date and time forms that the expectations spell out.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(FSaved); }
    // A default-constructed QLocale copies the process default when the fixture object is built,
    // which is before SetUp replaces it, so TearDown puts back the original.
    QLocale FSaved;
};

struct Case {
    const char *name;
    // An empty format means no pattern, and an empty expected text is what an unshowable value
    // produces.
    TppDataType type;
    QString format;
    QVariant value;
    QString expected;
};

void runCases(const std::vector<Case> &cases)
{
    // EXPECT rather than ASSERT, so one failing row does not hide the others; the name tells which
    // row failed.
    for (const Case &c : cases)
        EXPECT_EQ(TppDisplayFormat::Format(c.format, c.type, c.value), c.expected) << c.name;
}

} // namespace

// With a negative section the sign comes only from that section's own text: -42 through "0;(0)"
// prints its magnitude 42 inside the parentheses.
TEST_F(ppDisplayFormatTest, Integers)
{
    // 2^53 + 1 is 9007199254740993, which a double would round to 9007199254740992, so the exact
    // output shows the value stays a 64-bit integer all the way.
    runCases({
        {"no format", dtInteger, {}, 43001, u"43001"_qs},
        {"null", dtInteger, {}, QVariant(QMetaType::fromType<int>()), {}},
        {"thousands with negative section", dtInteger, u"#,0;-#,0"_qs, -1234567, u"-1,234,567"_qs},
        {"zero section", dtInteger, u"0;-0;\"none\""_qs, 0, u"none"_qs},
        {"negative section prints no sign of its own", dtInteger, u"0;(0)"_qs, -42, u"(42)"_qs},
        {"no negative section keeps the sign", dtInteger, u"000"_qs, -7, u"-007"_qs},
        {"literal between placeholders", dtInteger, u"00-00"_qs, 1234, u"12-34"_qs},
        {"more digits than placeholders", dtInteger, u"#0"_qs, 98765, u"98765"_qs},
        {"percent is literal", dtInteger, u"0 %"_qs, 15, u"15 %"_qs},
        // 2^63 - 1 and -2^63 are exact, neither through a double nor in exponent form.
        {"largest int64", dtLargeInt, {}, QVariant(qlonglong(std::numeric_limits<int64_t>::max())), u"9223372036854775807"_qs},
        {"smallest int64 in a pattern", dtLargeInt, u"#,0"_qs, QVariant(qlonglong(std::numeric_limits<int64_t>::min())),
         u"-9,223,372,036,854,775,808"_qs},
        {"2^53 + 1", dtLargeInt, u"0"_qs, QVariant(qlonglong(9007199254740993LL)), u"9007199254740993"_qs},
    });
}

// 0.1 + 0.2 is 0.30000000000000004 as a double, and fifteen significant digits round it to 0.3.
// 1234.565 with two decimals ends in 7, and 9.96 with one decimal carries to 10.0.
TEST_F(ppDisplayFormatTest, Floats)
{
    // -0.001 rounds to 0.00 and loses its minus, and 0.01 under "0.0" becomes 0.0, so the zero
    // section is chosen after rounding.
    runCases({
        {"general", dtDouble, {}, 1234.5, u"1234.5"_qs},
        {"general keeps 15 digits", dtDouble, {}, 0.1 + 0.2, u"0.3"_qs},
        {"general large in exponent form", dtDouble, {}, 1e20, u"1E20"_qs},
        {"general small in exponent form", dtDouble, {}, 1.5e-7, u"1.5E-7"_qs},
        {"general negative", dtSingle, {}, -2.5f, u"-2.5"_qs},
        {"two decimals rounded half away", dtDouble, u"#,0.00"_qs, 1234.565, u"1,234.57"_qs},
        {"carry into a new digit", dtDouble, u"0.0"_qs, 9.96, u"10.0"_qs},
        {"optional decimals", dtDouble, u"0.##"_qs, 5.0, u"5"_qs},
        {"optional decimals shown", dtDouble, u"0.0#"_qs, 5.125, u"5.13"_qs},
        {"rounds to zero: no minus", dtDouble, u"0.00"_qs, -0.001, u"0.00"_qs},
        {"rounded zero takes the zero section", dtDouble, u"0.0;-0.0;\"nil\""_qs, 0.01, u"nil"_qs},
        {"parentheses section", dtDouble, u"#,0.00;(#,0.00)"_qs, -1234.5, u"(1,234.50)"_qs},
        {"percent preset", dtDouble, u"0.00 %"_qs, 12.345, u"12.35 %"_qs},
        {"nan", dtDouble, u"0.00"_qs, std::numeric_limits<double>::quiet_NaN(), u"NAN"_qs},
        {"not a number", dtDouble, u"0.00"_qs, u"abc"_qs, {}},
    });
}

// A dollar sign makes the value currency whatever its data type, and from the pattern only whether
// the first section has a decimal point is kept: 12.75 under "$#,0;-$#,0.00" rounds to $13.
TEST_F(ppDisplayFormatTest, Currency)
{
    runCases({
        // The pattern's parentheses and sign are ignored: the locale decides how money looks.
        {"preset with parentheses", dtCurrency, u"$#,0.00;($#,0.00)"_qs, 1234.5, u"$1,234.50"_qs},
        {"no decimals", dtDouble, u"$#,0;-$#,0"_qs, 1234.6, u"$1,235"_qs},
        // The point appears only in the negative section: the first section has no decimals.
        {"point only in a later section", dtDouble, u"$#,0;-$#,0.00"_qs, 12.75, u"$13"_qs},
        {"no format: locale decimals", dtCurrency, {}, 3.5, u"$3.50"_qs},
        {"integer value", dtInteger, u"$0.0"_qs, 7, u"$7.0"_qs},
    });
    // Under German rules the same currency pattern gives a comma decimal, a period between
    // thousands and a trailing euro sign after a non-breaking space, and a plain number pattern
    // takes the German separators too.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TppDisplayFormat::Format(u"$#,0.00;($#,0.00)"_qs, dtCurrency, 1234.5), u"1.234,50\u00A0€"_qs);
    EXPECT_EQ(TppDisplayFormat::Format(u"#,0.00"_qs, dtDouble, 1234.5), u"1.234,50"_qs);
}

TEST_F(ppDisplayFormatTest, Booleans)
{
    // The pattern is split at its first semicolon only: the text before it is shown for true and
    // the text after it for false, and with no semicolon false gets empty text. A value that is
    // not a boolean is shown as it is.
    runCases({
        {"yes", dtBoolean, u"Yes;No"_qs, true, u"Yes"_qs},
        {"no", dtBoolean, u"Yes;No"_qs, false, u"No"_qs},
        {"false text empty", dtBoolean, u"OK;"_qs, false, {}},
        {"no semicolon: true text only", dtBoolean, u"Done"_qs, false, {}},
        {"true text empty", dtBoolean, u";Not OK"_qs, true, {}},
        {"only the first semicolon splits", dtBoolean, u"a;b;c"_qs, false, u"b;c"_qs},
        {"no format", dtBoolean, {}, true, u"True"_qs},
        {"not a boolean value", dtBoolean, u"Yes;No"_qs, 1, u"1"_qs},
    });
}

TEST_F(ppDisplayFormatTest, DatesAndTimes)
{
    // The 21 milliseconds make "zzz" pad to 021.
    const QDateTime afternoon(QDate(2026, 3, 7), QTime(15, 4, 9, 21));
    // Exactly midnight: the twelve-hour form shows 12 and the date-time default leaves the time
    // out.
    const QDateTime midnight(QDate(2026, 12, 25), QTime(0, 0));
    // "m" stays the month even right after an hour, while "n" is minutes: 15:3 is hour 15 and
    // month 3.
    runCases({
        {"m/d/yy", dtDate, u"m/d/yy"_qs, afternoon, u"3/7/26"_qs},
        {"mm/dd/yyyy", dtDate, u"mm/dd/yyyy"_qs, afternoon, u"03/07/2026"_qs},
        {"month names", dtDate, u"d-mmm-yy mmmm"_qs, afternoon, u"7-Mar-26 March"_qs},
        {"day names", dtDate, u"ddd dddd"_qs, afternoon, u"Sat Saturday"_qs},
        {"m is a month after an hour", dtDateTime, u"h:m"_qs, afternoon, u"15:3"_qs},
        {"minutes and seconds", dtTime, u"hh:nn:ss.zzz"_qs, afternoon, u"15:04:09.021"_qs},
        {"AM/PM twelve-hour", dtTime, u"h:nn AM/PM"_qs, afternoon, u"3:04 PM"_qs},
        {"am/pm keeps its case", dtTime, u"h:nn am/pm"_qs, afternoon, u"3:04 pm"_qs},
        {"a/p", dtTime, u"h a/p"_qs, midnight, u"12 a"_qs},
        {"literals", dtDate, u"\"Day\" d 'of' m"_qs, afternoon, u"Day 7 of 3"_qs},
        {"letters in any case", dtDate, u"MMMM D, YYYY"_qs, afternoon, u"March 7, 2026"_qs},
        {"date default: short date", dtDate, {}, QDate(2026, 3, 7), u"3/7/26"_qs},
        {"time default: long time", dtTime, {}, QTime(9, 5, 0), u"9:05:00 AM"_qs},
        {"date-time default", dtDateTime, {}, afternoon, u"3/7/26 3:04:09 PM"_qs},
        {"date-time default at midnight", dtDateTime, {}, midnight, u"12/25/26"_qs},
        {"not a date", dtDate, u"m/d/yy"_qs, u"soon"_qs, {}},
    });
}

TEST_F(ppDisplayFormatTest, LocaleFormatsAreConvertedNotHandedToQt)
{
    // Qt's "mm" is minutes; ours is the month. The converted forms keep the meaning.
    EXPECT_EQ(ppConvertQtDateTimeFormat(u"h:mm:ss AP t"_qs), u"h:nn:ss AM/PM"_qs);
    EXPECT_EQ(ppConvertQtDateTimeFormat(u"dd.MM.yyyy"_qs), u"dd.mm.yyyy"_qs);
    EXPECT_EQ(ppConvertQtDateTimeFormat(u"d 'de' MMMM"_qs), u"d \"de\" mmmm"_qs);
    // With the German default, formats given without a pattern come from the converted locale
    // forms: day.month.year and a 24-hour time.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QDateTime value(QDate(2026, 3, 7), QTime(15, 4, 9));
    EXPECT_EQ(TppDisplayFormat::Format({}, dtDate, value), u"07.03.26"_qs);
    EXPECT_EQ(TppDisplayFormat::Format({}, dtTime, value).left(8), u"15:04:09"_qs);
    // A slash in the pattern is printed as the locale's date separator, here a period.
    EXPECT_EQ(TppDisplayFormat::Format(u"dd/mm/yyyy"_qs, dtDate, value), u"07.03.2026"_qs); // locale separator
}

TEST_F(ppDisplayFormatTest, EditMasks)
{
    // A mask has three fields split by semicolons: the mask, a flag saying whether the value
    // includes the literal characters, and the character shown for unfilled places. With a leading
    // "!" a short value fills toward the right and the blanks come first; without it they come
    // last. ">" upper-cases what follows, and a value longer than the mask is cut to fit.
    runCases({
        {"phone", dtString, u"!\\(999\\)\\ 000\\-0000;0; "_qs, u"4155551234"_qs, u"(415) 555-1234"_qs},
        {"phone short fills from the right", dtString, u"!\\(999\\)\\ 000\\-0000;0; "_qs, u"5551234"_qs,
         u"(   ) 555-1234"_qs},
        {"social security", dtString, u"000\\-00\\-0000;0; "_qs, u"123456789"_qs, u"123-45-6789"_qs},
        {"long zip short value fills from the left", dtString, u"00000\\-9999;0; "_qs, u"12345"_qs, u"12345-    "_qs},
        {"date mask", dtString, u"!99/99/00;0; "_qs, u"031426"_qs, u"03/14/26"_qs},
        {"upper case", dtString, u"!90:00:00\\ >LL;0; "_qs, u"103000pm"_qs, u"10:30:00 PM"_qs},
        {"kept literals are matched", dtString, u"000\\-00;1;_"_qs, u"123-45"_qs, u"123-45"_qs},
        {"value too long is cut", dtString, u"00;0; "_qs, u"12345"_qs, u"12"_qs},
        {"no mask", dtString, {}, u"plain"_qs, u"plain"_qs},
        {"unknown type", dtBLOB, u"x"_qs, u"data"_qs, {}},
    });
}

TEST_F(ppDisplayFormatTest, BadFormatsGiveTheirLiteralsAndNeverFail)
{
    // A malformed pattern never throws: its literal text is printed, an unterminated quote runs to
    // the end of the pattern, and empty sections fall back to the general format.
    runCases({
        {"no placeholders", dtInteger, u"abc"_qs, 5, u"abc"_qs},
        {"unterminated quote", dtInteger, u"0\"abc"_qs, 5, u"5abc"_qs},
        {"only a point", dtDouble, u"."_qs, 2.5, u"."_qs},
        {"empty sections", dtDouble, u";;"_qs, -2.5, u"-2.5"_qs},
        {"date pattern of literals", dtDate, u"qqq"_qs, QDate(2026, 1, 1), u"qqq"_qs},
        {"unterminated date quote", dtDate, u"d 'x"_qs, QDate(2026, 1, 2), u"2 x"_qs},
        {"mask of backslash only", dtString, u"\\"_qs, u"abc"_qs, {}},
        {"mask of a literal semicolon", dtString, u";;;"_qs, u"abc"_qs, u";"_qs},
    });
}

TEST_F(ppDisplayFormatTest, PresetsAreListedWithSamples)
{
    QList<std::pair<QString, QString>> list;
    // For dates and numbers each entry pairs a sample rendering with its pattern; for strings it
    // pairs a mask's name with the mask. The date samples are all rendered from one fixed moment.
    TppDisplayFormat::GetDisplayFormats(dtDateTime, list);
    ASSERT_EQ(list.size(), 11);
    EXPECT_EQ(list.at(0).second, u"m/d/yy h:nn:ss AM/PM"_qs);
    EXPECT_EQ(list.at(0).first, u"3/14/26 3:09:26 PM"_qs);
    EXPECT_EQ(list.at(2).second, u"m/d/yy"_qs);
    list.clear();
    TppDisplayFormat::GetDisplayFormats(dtString, list);
    ASSERT_EQ(list.size(), 8);
    EXPECT_EQ(list.at(0), std::make_pair(u"Phone"_qs, u"!\\(999\\)\\ 000\\-0000;0; "_qs));
    list.clear();
    TppDisplayFormat::GetDisplayFormats(dtDouble, list);
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list.at(2).first, u"(1,234.50)"_qs);
}
