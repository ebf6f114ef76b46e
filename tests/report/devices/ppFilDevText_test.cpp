/*
 * These tests drive the plain text file device and the report-emulation text device through whole
 * jobs and compare the bytes that reach the file. Each case builds a fresh device, names the
 * output file, calls StartJob, passes every hand-built page to ReceivePage with its number and the
 * page count, then calls EndJob. The helper functions set up the devices for comma, tab,
 * fixed-length or kept-line-break output, or for an 80 by 66 character grid. A second test
 * installs an OnSave handler for the custom format and records the line-position flags the device
 * reports for each text.
 */
#include "FilDevFixture.h"

#include "report/devices/ppFilDevReportText.h"
#include "report/devices/ppFilDevText.h"

#include <functional>

namespace {

using Pages = std::vector<std::vector<TextSpec>>;

// 66 lines of a page whose only text sits on the first line; the last page's 66th line has no
// line end.
QByteArray emulatedPage(const QByteArray &firstLine, bool last)
{
    QByteArray page = firstLine + "\r\n";
    for (int line = 2; line <= 66; ++line)
        page += (line == 66 && last) ? "" : "\r\n";
    return page;
}

// The device is a factory, so each case starts from a new, unconfigured device. The pages hold one
// inner vector of text specs per page, and expected holds the exact file bytes.
struct TextCase {
    const char *name;
    std::function<std::unique_ptr<TppFileDevice>()> device;
    Pages pages;
    QByteArray expected;
};

// By default the quote character is a double quote, and only fields that need quoting get it.
std::unique_ptr<TppFileDevice> textFile(TppFileType type, const QString &quote = QStringLiteral("\""), bool quoteAll = false)
{
    auto device = std::make_unique<TppTextFileDevice>();
    device->SetTextFileType(type);
    device->SetQuoteChar(quote);
    device->SetQuoteAll(quoteAll);
    return device;
}

// Only line retention is changed here. The file type and the quoting stay at the device's own
// defaults.
std::unique_ptr<TppFileDevice> keepingLineBreaks()
{
    auto device = std::make_unique<TppTextFileDevice>();
    device->SetRetainLineBreaks(true);
    return device;
}

std::unique_ptr<TppFileDevice> reportText()
{
    auto device = std::make_unique<TppReportTextFileDevice>();
    device->CharacterGrid(80, 66); // Letter: 2698 microns a column, 4233 a line
    return device;
}

using TextDevicesTest = FileDeviceTest;

// What lands in the file for pages built by hand, through both text devices.
TEST_F(TextDevicesTest, PagesBecomeTheExpectedText)
{
    // Worked fixed-length case: "abcdef" cut to 3 gives "abc"; "ab" padded to 4 gives "ab  " on
    // the left and "  ab" on the right; "abc" centred in 6 gives one blank before and two after; a
    // length of 0 drops "gone" entirely.
    const TextCase cases[] = {
        {"comma: a field with a comma and a blank is quoted, the next one is not",
         [] { return textFile(ftComma); }, {{{QStringLiteral("Smith, John")}, {QStringLiteral("C"), 30000}}},
         "\"Smith, John\",C"},
        {"QuoteAll with ' doubles the quote inside",
         [] { return textFile(ftComma, QStringLiteral("'"), true); }, {{{QStringLiteral("It's")}}}, "'It''s'"},
        {"a quote character alone still quotes the field, so it is not read as the start of one",
         [] { return textFile(ftComma); }, {{{QStringLiteral("5\"")}}}, "\"5\"\"\""},
        {"tab: a tab inside a field is quoted instead of making a column",
         [] { return textFile(ftTab); }, {{{QStringLiteral("a\tb")}, {QStringLiteral("c d"), 30000}}}, "\"a\tb\"\tc d"},
        {"fixed length: cut, padded right, left and centred",
         [] { return textFile(ftFixedLength); },
         {{{QStringLiteral("abcdef"), 0, 0, 1000, 1, btDetail, taLeftJustify, 3, 1},
           {QStringLiteral("ab"), 0, 0, 1000, 1, btDetail, taLeftJustify, 4, 2},
           {QStringLiteral("ab"), 0, 0, 1000, 1, btDetail, taRightJustify, 4, 3},
           {QStringLiteral("abc"), 0, 0, 1000, 1, btDetail, taCenter, 6, 4},
           {QStringLiteral("gone"), 0, 0, 1000, 1, btDetail, taLeftJustify, 0, 5}}},
         "abcab    ab abc  "},
        {"band instances make lines; none follows the last line of the last page",
         [] { return textFile(ftComma); },
         {{{QStringLiteral("1"), 0, 0, 1000, 1}, {QStringLiteral("one"), 9000, 0, 1000, 1, btDetail, taLeftJustify, 0, 1},
           {QStringLiteral("2"), 0, 0, 1000, 2}},
          {{QStringLiteral("3"), 0, 0, 1000, 3}}},
         "1,one\r\n2\r\n3"},
        {"unmarked texts export the main report's detail bands only; a word split by wrapping is whole again",
         [] { return textFile(ftComma); },
         {{{QStringLiteral("Title"), 0, 0, 1000, 1, btHeader},
           {QStringLiteral("longer"), 0, 0, 1000, 2, btDetail, taLeftJustify, 0, 0, {QStringLiteral("long"), QStringLiteral("er")}},
           {QStringLiteral("Page 1"), 0, 0, 1000, 3, btFooter}}},
         "longer"},
        {"wrapped lines are joined by a blank where the text broke at blanks or a line break",
         [] { return textFile(ftTab); },
         {{{QStringLiteral("first maybe\r\nsecond line after break\r\n\r\nfourth"), 0, 0, 1000, 1, btDetail, taLeftJustify, 0, 0,
            {QStringLiteral("first maybe"), QStringLiteral("second line"), QStringLiteral("after break"), QString(),
             QStringLiteral("fourth$\u00B6")}}}},
         "first maybe second line after break fourth"},
        {"a line break in a one-line text is a blank; other control characters but the tab are dropped",
         [] { return textFile(ftTab); },
         {{{QStringLiteral("Line A\r\nLine B\nLine C\u0007\u001B\u0085"), 0, 0, 1000, 1},
           {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), 0, 0, 1000, 1, btDetail, taLeftJustify, 0, 1}}},
         "Line A Line B Line C\txy"},
        {"kept line breaks stay, quoted; other control characters still go",
         keepingLineBreaks, {{{QStringLiteral("a\r\nb\u001B"), 0, 0, 1000, 1}}}, "\"a\r\nb\""},
        {"a page without text adds nothing", [] { return textFile(ftComma); },
         {{{QStringLiteral("a")}}, {}, {{QStringLiteral("b"), 0, 0, 1000, 2}}}, "a\r\nb"},
        {"report text: one text at the top of each page gives 66 lines per page",
         reportText, {{{QStringLiteral("Top")}}, {{QStringLiteral("Top")}}},
         emulatedPage("Top", false) + emulatedPage("Top", true)},
        {"report text: a page without text adds nothing, not even blank lines",
         reportText, {{}, {{QStringLiteral("Only")}}}, emulatedPage("Only", true)},
        {"report text: texts land on their line and column, fitted to their width",
         reportText,
         {{{QStringLiteral("right"), 26980, 4233 * 2, 26980, 1, btDetail, taRightJustify},
           {QStringLiteral("left"), 0, 4233 * 2},
           {QStringLiteral("centre"), 0, 4233 * 65 + 100, 26980, 1, btDetail, taCenter},
           {QStringLiteral("dropped below the grid"), 0, 4233 * 66 + 100}}},
         [] {
             QByteArray text = "\r\n\r\nleft            right\r\n";
             for (int line = 4; line <= 65; ++line)
                 text += "\r\n";
             // "centre" has six characters in a ten-column width (26980 / 2698), so it gets (10 -
             // 6) / 2 = 2 leading blanks. No line end follows it because it is the last line of
             // the last page. The text placed at 66 line heights is past the grid and never
             // appears.
             return text + "  centre";
         }()},
        {"report text: a wrapped text in a font taller than the grid prints a line per grid line",
         reportText,
         {{{QStringLiteral("x"), 0, 0, 26980, 1, btDetail, taLeftJustify, 0, 0, {QStringLiteral("first"), QStringLiteral("second")}, 14}}},
         [] {
             QByteArray text = "first\r\nsecond\r\n";
             for (int line = 3; line <= 66; ++line)
                 text += line == 66 ? "" : "\r\n";
             return text;
         }()},
    };
    // Every case writes to the same out.txt, and the file is read back before the next case
    // replaces it.
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TppFileDevice> device = c.device();
        const QString name = path(QStringLiteral("out.txt"));
        device->SetFileName(name);
        device->StartJob();
        // Page numbers run from 1 to count. The total goes along with each page, so the final page
        // of the job is the one numbered count.
        const int32_t count = static_cast<int32_t>(c.pages.size());
        for (int32_t no = 1; no <= count; ++no)
            device->ReceivePage(*makePage(no, count, c.pages[static_cast<size_t>(no - 1)]));
        device->EndJob();
        EXPECT_EQ(contents(name), c.expected);
    }
}

// The handler of a custom format sees where it is and writes the line ends itself.
TEST_F(TextDevicesTest, CustomFormatLeavesLineEndsToTheHandler)
{
    TppTextFileDevice device;
    device.SetTextFileType(ftCustom);
    QStringList seen;
    // The handler receives the text by reference, and whatever it leaves there is what gets
    // written. Tracing the page: "a" and "b" share band 1, giving items 0 and 1; "c" is alone on
    // band 2, so it both starts and ends its line and is the last one.
    device.OnSave = [&seen](TppTextFileDevice *sender, TppDrawTextComponent *, QString &text) {
        seen << QStringLiteral("%1 item %2%3%4%5").arg(text).arg(sender->GetLineItemNo())
                    .arg(sender->GetStartingLine() ? QStringLiteral(" starts") : QString())
                    .arg(sender->GetEndingLine() ? QStringLiteral(" ends") : QString())
                    .arg(sender->GetLastLine() ? QStringLiteral(" last") : QString());
        // The handler adds "\n" only at the end of a line. The expected output shows that ftCustom
        // writes no line ends of its own.
        text = QLatin1Char('<') + text + (sender->GetEndingLine() ? QStringLiteral(">\n") : QStringLiteral(">"));
    };
    device.SetFileName(path(QStringLiteral("custom.txt")));
    device.StartJob();
    device.ReceivePage(*makePage(1, 1, {{QStringLiteral("a"), 0, 0, 1000, 1}, {QStringLiteral("b"), 0, 0, 1000, 1, btDetail, taLeftJustify, 0, 1},
                                        {QStringLiteral("c"), 0, 0, 1000, 2}}));
    device.EndJob();
    EXPECT_EQ(contents(path(QStringLiteral("custom.txt"))), "<a><b>\n<c>\n");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("a item 0 starts"), QStringLiteral("b item 1 ends"), QStringLiteral("c item 0 starts ends last")}));
}

} // namespace
