// Widths of plain Latin texts without shaping them, for the report's line-breaking, which measures
// every text of every row. A text is the sum of its characters' advances and of what each pair of
// neighbours adds (kerning), every figure Qt's own, measured once per character and per pair of
// the font, in Qt's 1/64-pixel units and rounded as Qt rounds a whole text: the result is exactly
// QFontMetrics::horizontalAdvance.
//
// That sum is only the shaped width where shaping places glyph after glyph: the face's layout
// tables are read once, and a character takes this path only when its glyph takes part in no
// substitution (ligatures, contextual forms) and in no positioning other than pair kerning that
// moves the first glyph alone. Texts with any other character (controls, marks, other scripts,
// characters the face lacks and another face draws) answer "unknown" and are shaped by Qt.
//
// A text of blanks alone is measured by Qt once per length, also in a face that shapes its blank.
// A text of one symbol common to all scripts (a check mark, a box) takes this path too when the
// face's own glyph for it takes part in no layout feature: alone, it is as wide as its advance.
//
// Memory is bounded by the characters covered (a few hundred advances, pair figures filled row
// by row as pairs are met, the advances of the face's lone symbols met, the widths of runs of
// blanks up to the longest text), never by the texts measured. One object may be used from
// several threads.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace plat {

class PlainTextWidths {
public:
    // The characters this path may cover, a contiguous block from the blank to the end of the
    // extended Latin letters.
    static constexpr char16_t kFirst = 0x20;
    static constexpr char16_t kLast = 0x24F;
    static constexpr size_t kCount = kLast - kFirst + 1;
    // Longer texts are split into pieces by Qt's layout, and pairs across a split are not kerned.
    static constexpr qsizetype kLongest = 1000;

    // For the font as Qt makes it (pixel size set).
    explicit PlainTextWidths(const QFont &font);
    ~PlainTextWidths();
    PlainTextWidths(const PlainTextWidths &) = delete;
    PlainTextWidths &operator=(const PlainTextWidths &) = delete;

    // The text's advance in whole pixels as QFontMetrics::horizontalAdvance gives it; nothing
    // when the text needs shaping.
    std::optional<int> Width(QStringView text);
    // Where the text's glyphs stand: each character's advance in 1/64 pixel with what kerning
    // adds before the next one, into `advances` (one per character), as Qt's shaping places the
    // glyphs; false when the text needs shaping or the face shifts kerned glyphs off their
    // advances. Their sum is the width.
    bool Advances(QStringView text, int32_t *advances);
    // The face's glyph for the character when a text of this character alone takes this path
    // although it lies outside the block; 0 otherwise.
    quint32 LoneSymbolGlyph(QChar c) const;
    // Whether the text is blanks alone (of the measurable length), and whether the face draws such
    // a text without any ink however it places the blanks.
    static bool Blanks(QStringView text);
    bool BlanksLeaveNoInk() const;

    // Which characters of the block the face lets this path measure.
    struct Coverage;

private:
    static constexpr int32_t kUnmeasured = INT32_MIN;
    // Pair figures by the script the whole text is laid out in: a text with a Latin letter is
    // laid out as Latin, one of blanks, digits and signs only as common to all scripts, and a
    // face may kern the two differently.
    enum Context { kLatin, kCommon, kContexts };
    using Row = std::array<int32_t, kCount>; // 1/64 pixel

    // Calls step(i, advance of character i with its pair) for every character; false when the
    // text needs shaping.
    template <typename Step>
    bool walk(QStringView text, Step &&step);
    int32_t advance(size_t index);
    int32_t pair(Context context, size_t left, size_t right);
    int64_t measure(const QString &text) const;

    QFontMetricsF FMetrics;
    QRawFont FRaw;
    std::shared_ptr<const Coverage> FCoverage;
    mutable std::mutex FLock; // the raw font and the figures measured
    std::array<int32_t, kCount> FAdvances; // 1/64 pixel
    std::array<std::array<std::unique_ptr<Row>, kCount>, kContexts> FPairs;
    // The symbols met alone: the face's glyph (0 when such a text needs shaping) and its width
    // in 1/64 pixel (-1 until measured).
    struct LoneSymbol {
        quint32 Glyph = 0;
        int32_t Width = -1;
    };
    mutable std::unordered_map<char16_t, LoneSymbol> FLoneSymbols;
    std::unordered_map<qsizetype, int64_t> FBlankRuns;   // by length, 1/64 pixel
};

} // namespace plat
