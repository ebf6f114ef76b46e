#include "platform/graphics/PlainTextWidths.h"

#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

namespace plat {

struct PlainTextWidths::Coverage {
    std::array<bool, kCount> Plain{};  // the character's width is its advance plus its pairs'
    std::array<bool, kCount> Latin{};  // a Latin letter: the text is laid out as Latin
    QString LatinContext;              // a plain Latin letter that pairs are laid out after
    bool PlacedAtAdvances = false;     // every glyph of a plain text stands where the advances before it end
    std::vector<bool> PlainGlyphs;     // by glyph: no default layout feature substitutes or moves it
    bool InklessBlanks = false;        // a text of blanks alone leaves no ink
};

namespace {

// Big-endian reading of a font table; any figure past the table's end reads as -1.
class Table {
public:
    explicit Table(QByteArray bytes) : FBytes(std::move(bytes)) {}
    bool Empty() const { return FBytes.isEmpty(); }
    int64_t U16(int64_t at) const
    {
        if (at < 0 || at + 2 > FBytes.size())
            return -1;
        const char *p = FBytes.constData() + at;
        return static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]);
    }
    int64_t U32(int64_t at) const
    {
        const int64_t high = U16(at), low = U16(at + 2);
        return high < 0 || low < 0 ? -1 : high << 16 | low;
    }

private:
    QByteArray FBytes;
};

// The glyphs of a coverage table (formats 1 and 2) added to the set; false when unreadable.
bool addCoverage(const Table &table, int64_t at, hb_set_t *glyphs)
{
    const int64_t format = table.U16(at), count = table.U16(at + 2);
    if (count < 0 || (format != 1 && format != 2))
        return false;
    for (int64_t i = 0; i < count; ++i) {
        if (format == 1) {
            const int64_t glyph = table.U16(at + 4 + 2 * i);
            if (glyph < 0)
                return false;
            hb_set_add(glyphs, static_cast<hb_codepoint_t>(glyph));
        } else {
            const int64_t first = table.U16(at + 4 + 6 * i), last = table.U16(at + 6 + 6 * i);
            if (first < 0 || last < first)
                return false;
            hb_set_add_range(glyphs, static_cast<hb_codepoint_t>(first), static_cast<hb_codepoint_t>(last));
        }
    }
    return true;
}

// What lookup `index` of a GPOS table does to plain text. Pair kerning that moves the first glyph
// of each pair adds the same figure to a pair wherever it stands (a lookup that also moves the
// second glyph skips it as the first of the next pair; one that skips base glyphs pairs glyphs
// that are not neighbours); PlacedPairs also shifts that glyph off its pen position, which leaves
// widths alone but not where the glyph is drawn. Attaching marks moves the marks alone, which are
// added to `marks`. Anything else, or anything unreadable, may move any glyph it names.
enum class Positioning { Pairs, PlacedPairs, Marks, Other };
Positioning positioningOf(const Table &gpos, unsigned index, hb_set_t *marks)
{
    const int64_t list = gpos.U16(8);
    if (list <= 0 || static_cast<int64_t>(index) >= gpos.U16(list))
        return Positioning::Other;
    const int64_t lookup = list + gpos.U16(list + 2 + 2 * static_cast<int64_t>(index));
    const int64_t type = gpos.U16(lookup), flags = gpos.U16(lookup + 2), subtables = gpos.U16(lookup + 4);
    constexpr int64_t kPairAdjustment = 2, kMarkToBase = 4, kMarkToMark = 6, kExtension = 9, kIgnoreBaseGlyphs = 0x2;
    // Value record parts that change the advance alone: the advance and its per-size correction.
    constexpr int64_t kAdvanceOnly = 0x0004 | 0x0040;
    if (flags < 0 || subtables <= 0)
        return Positioning::Other;
    Positioning found = Positioning::Other;
    for (int64_t s = 0; s < subtables; ++s) {
        int64_t subtable = lookup + gpos.U16(lookup + 6 + 2 * s);
        int64_t subtableType = type;
        if (type == kExtension) {
            if (gpos.U16(subtable) != 1 || gpos.U32(subtable + 4) <= 0)
                return Positioning::Other;
            subtableType = gpos.U16(subtable + 2);
            subtable += gpos.U32(subtable + 4);
        }
        const int64_t format = gpos.U16(subtable);
        Positioning kind = Positioning::Other;
        if (subtableType == kPairAdjustment && (format == 1 || format == 2) && gpos.U16(subtable + 6) == 0
            && !(flags & kIgnoreBaseGlyphs)) {
            const int64_t firstValue = gpos.U16(subtable + 4);
            kind = firstValue >= 0 && (firstValue & ~kAdvanceOnly) == 0 ? Positioning::Pairs : Positioning::PlacedPairs;
        } else if (subtableType >= kMarkToBase && subtableType <= kMarkToMark && format == 1
                   && gpos.U16(subtable + 2) > 0 && addCoverage(gpos, subtable + gpos.U16(subtable + 2), marks)) {
            kind = Positioning::Marks;
        }
        const bool pairs = kind == Positioning::Pairs || kind == Positioning::PlacedPairs;
        const bool foundPairs = found == Positioning::Pairs || found == Positioning::PlacedPairs;
        if (kind == Positioning::Other || (s > 0 && pairs != foundPairs))
            return Positioning::Other;
        if (found != Positioning::PlacedPairs)
            found = kind;
    }
    return found;
}

// Whether a 'kern' table kerns by pairs alone (the horizontal subtables of formats 0 and 2, of
// the version every OpenType face uses); a face without one passes.
bool kernsByPairs(const Table &kern)
{
    if (kern.Empty())
        return true;
    if (kern.U16(0) != 0)
        return false;
    const int64_t count = kern.U16(2);
    int64_t at = 4;
    for (int64_t t = 0; t < count; ++t) {
        const int64_t length = kern.U16(at + 2), coverage = kern.U16(at + 4);
        constexpr int64_t kHorizontal = 0x1, kCrossStream = 0x4;
        const int64_t format = coverage >> 8;
        if (length < 6 || coverage < 0 || !(coverage & kHorizontal) || (coverage & kCrossStream)
            || (format != 0 && format != 2))
            return false;
        at += length;
    }
    return true;
}

hb_blob_t *tableOf(hb_face_t *, hb_tag_t tag, void *raw)
{
    const char name[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                          static_cast<char>(tag), 0};
    auto *bytes = new QByteArray(static_cast<const QRawFont *>(raw)->fontTable(name));
    return hb_blob_create(bytes->constData(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                          [](void *data) { delete static_cast<QByteArray *>(data); });
}

// The layout features shaping turns on by default.
const hb_tag_t kDefaultFeatures[] = {
    HB_TAG('r', 'v', 'r', 'n'), HB_TAG('l', 't', 'r', 'a'), HB_TAG('l', 't', 'r', 'm'), HB_TAG('r', 'a', 'n', 'd'),
    HB_TAG('a', 'b', 'v', 'm'), HB_TAG('b', 'l', 'w', 'm'), HB_TAG('c', 'c', 'm', 'p'), HB_TAG('l', 'o', 'c', 'l'),
    HB_TAG('m', 'a', 'r', 'k'), HB_TAG('m', 'k', 'm', 'k'), HB_TAG('r', 'l', 'i', 'g'), HB_TAG('c', 'a', 'l', 't'),
    HB_TAG('c', 'l', 'i', 'g'), HB_TAG('c', 'u', 'r', 's'), HB_TAG('d', 'i', 's', 't'), HB_TAG('k', 'e', 'r', 'n'),
    HB_TAG('l', 'i', 'g', 'a'), HB_TAG('r', 'c', 'l', 't'), HB_TAG_NONE};

// The glyphs that any layout feature shaping turns on by default may substitute, or position
// otherwise than by pairs: their characters need shaping. (The fraction features, on by default
// too, apply only around a fraction slash, which needs shaping itself.)
hb_set_t *shapedGlyphs(hb_face_t *face, const Table &gpos, bool &gposKerns, bool &placedPairs)
{
    static const hb_tag_t kerning[] = {HB_TAG('k', 'e', 'r', 'n'), HB_TAG_NONE};
    hb_set_t *shaped = hb_set_create();
    hb_set_t *lookups = hb_set_create();
    hb_set_t *before = hb_set_create(), *input = hb_set_create(), *after = hb_set_create();
    auto collect = [&](hb_tag_t table, hb_codepoint_t lookup) {
        hb_set_clear(before);
        hb_set_clear(input);
        hb_set_clear(after);
        hb_ot_layout_lookup_collect_glyphs(face, table, lookup, before, input, after, nullptr);
        hb_set_union(shaped, before);
        hb_set_union(shaped, input);
        hb_set_union(shaped, after);
    };
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, kDefaultFeatures, lookups);
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);)
        collect(HB_OT_TAG_GSUB, lookup);
    hb_set_clear(lookups);
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, nullptr, nullptr, kDefaultFeatures, lookups);
    placedPairs = false;
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);) {
        const Positioning kind = positioningOf(gpos, lookup, shaped);
        if (kind == Positioning::Other)
            collect(HB_OT_TAG_GPOS, lookup);
        placedPairs = placedPairs || kind == Positioning::PlacedPairs;
    }
    hb_set_clear(lookups);
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GPOS, nullptr, nullptr, kerning, lookups);
    gposKerns = !hb_set_is_empty(lookups);
    for (hb_set_t *set : {lookups, before, input, after})
        hb_set_destroy(set);
    return shaped;
}

// Whether a text of blanks alone leaves no ink: the blank glyph has none, and no default layout
// feature turns a run of blanks into other glyphs (moving them about shows nothing). A blank may
// still be part of other ligatures or contexts, as it is in faces that ligate it with marks.
bool blanksLeaveNoInk(hb_face_t *face, const QRawFont &raw)
{
    const quint32 blank = raw.glyphIndexesForString(QStringLiteral(" ")).value(0, 0);
    if (blank == 0 || !raw.pathForGlyph(blank).isEmpty())
        return false;
    // No map at all, or one byte of coverage per pixel; any other kind of map counts as ink.
    const QImage ink = raw.alphaMapForGlyph(blank, QRawFont::PixelAntialiasing);
    if (!ink.isNull() && ink.depth() != 8)
        return false;
    for (int y = 0; y < ink.height(); ++y) {
        const uchar *line = ink.constScanLine(y);
        if (std::any_of(line, line + ink.width(), [](uchar coverage) { return coverage != 0; }))
            return false;
    }
    // Runs as long as any face's ligatures.
    constexpr unsigned kLongestLigature = 32;
    const std::vector<hb_codepoint_t> blanks(kLongestLigature, blank);
    hb_set_t *lookups = hb_set_create();
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, kDefaultFeatures, lookups);
    bool substituted = false;
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; !substituted && hb_set_next(lookups, &lookup);)
        for (unsigned length = 1; length <= kLongestLigature && !substituted; ++length)
            substituted = hb_ot_layout_lookup_would_substitute(face, lookup, blanks.data(), length, false);
    hb_set_destroy(lookups);
    return !substituted;
}

std::shared_ptr<const PlainTextWidths::Coverage> coverageOf(const QRawFont &raw)
{
    auto coverage = std::make_shared<PlainTextWidths::Coverage>();
    // Faces with the other platform's layout tables are shaped by rules of their own.
    for (const char *table : {"morx", "mort", "kerx", "trak"})
        if (!raw.fontTable(table).isEmpty())
            return coverage;
    const Table gpos(raw.fontTable("GPOS"));
    hb_face_t *face = hb_face_create_for_tables(tableOf, const_cast<QRawFont *>(&raw), nullptr);
    bool gposKerns = false, placedPairs = false;
    hb_set_t *shaped = shapedGlyphs(face, gpos, gposKerns, placedPairs);
    coverage->PlacedAtAdvances = !placedPairs;
    coverage->InklessBlanks = blanksLeaveNoInk(face, raw);
    // The older kerning table counts only when the positioning table does not kern.
    if (gposKerns || kernsByPairs(Table(raw.fontTable("kern")))) {
        coverage->PlainGlyphs.resize(hb_face_get_glyph_count(face));
        for (hb_codepoint_t glyph = 1; glyph < coverage->PlainGlyphs.size(); ++glyph) {
            const hb_ot_layout_glyph_class_t kind = hb_ot_layout_get_glyph_class(face, glyph);
            coverage->PlainGlyphs[glyph] = !hb_set_has(shaped, glyph)
                && (kind == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED || kind == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH);
        }
        for (size_t i = 0; i < PlainTextWidths::kCount; ++i) {
            const QChar c(static_cast<char16_t>(PlainTextWidths::kFirst + i));
            const QChar::Script script = c.script();
            const QChar::Category category = c.category();
            if ((script != QChar::Script_Latin && script != QChar::Script_Common) || category == QChar::Other_Control
                || category == QChar::Other_Format || c.isMark())
                continue;
            const quint32 glyph = raw.glyphIndexesForString(QString(c)).value(0, 0);
            if (glyph == 0 || glyph >= coverage->PlainGlyphs.size() || !coverage->PlainGlyphs[glyph])
                continue;
            coverage->Plain[i] = true;
            coverage->Latin[i] = script == QChar::Script_Latin;
            if (coverage->Latin[i] && c.isLetter() && coverage->LatinContext.isEmpty())
                coverage->LatinContext = QString(c);
        }
    }
    hb_set_destroy(shaped);
    hb_face_destroy(face);
    return coverage;
}

// The coverage of the face, read once: every size of a face shares it. A few faces are kept, as
// a page uses a few.
std::shared_ptr<const PlainTextWidths::Coverage> sharedCoverage(const QRawFont &raw)
{
    static std::mutex lock;
    static std::deque<std::pair<QByteArray, std::shared_ptr<const PlainTextWidths::Coverage>>> known;
    constexpr size_t kKept = 16;
    // The header table holds the face's revision, dates and checksum: with the names it tells
    // faces apart.
    const QByteArray key = raw.familyName().toUtf8() + '\0' + raw.styleName().toUtf8() + '\0' + raw.fontTable("head");
    {
        const std::lock_guard guard(lock);
        for (const auto &[face, coverage] : known)
            if (face == key)
                return coverage;
    }
    auto coverage = coverageOf(raw);
    const std::lock_guard guard(lock);
    if (known.size() == kKept)
        known.pop_front();
    known.emplace_back(key, coverage);
    return coverage;
}

} // namespace

PlainTextWidths::PlainTextWidths(const QFont &font)
    : FMetrics(font), FRaw(QRawFont::fromFont(font, QFontDatabase::Latin))
{
    FAdvances.fill(kUnmeasured);
    if (FRaw.isValid())
        FCoverage = sharedCoverage(FRaw);
}

PlainTextWidths::~PlainTextWidths() = default;

int64_t PlainTextWidths::measure(const QString &text) const
{
    // Qt sums in 1/64 pixels: a width it gives is a whole number of them.
    return std::llround(FMetrics.horizontalAdvance(text) * 64);
}

int32_t PlainTextWidths::advance(size_t index)
{
    int32_t &known = FAdvances[index];
    if (known == kUnmeasured)
        known = static_cast<int32_t>(measure(QString(QChar(static_cast<char16_t>(kFirst + index)))));
    return known;
}

int32_t PlainTextWidths::pair(Context context, size_t left, size_t right)
{
    std::unique_ptr<Row> &row = FPairs[context][left];
    if (!row) {
        row = std::make_unique<Row>();
        row->fill(kUnmeasured);
    }
    int32_t &known = (*row)[right];
    if (known == kUnmeasured) {
        const QChar l(static_cast<char16_t>(kFirst + left)), r(static_cast<char16_t>(kFirst + right));
        if (context == kCommon) {
            known = static_cast<int32_t>(measure(QString(l) + r) - advance(left) - advance(right));
        } else {
            // After a Latin letter, the pair is laid out as Latin whatever its own characters;
            // what the letter adds before the pair is the same in both texts.
            const QString before = FCoverage->LatinContext + l;
            known = static_cast<int32_t>(measure(before + r) - measure(before) - advance(right));
        }
    }
    return known;
}

quint32 PlainTextWidths::LoneSymbolGlyph(QChar c) const
{
    // Symbols common to all scripts only: letters of other scripts and their signs may take
    // forms the script's shaper gives them without any layout table.
    const QChar::Category category = c.category();
    if (!FCoverage || (c.unicode() >= kFirst && c.unicode() <= kLast) || c.script() != QChar::Script_Common
        || (category != QChar::Symbol_Math && category != QChar::Symbol_Currency && category != QChar::Symbol_Modifier
            && category != QChar::Symbol_Other))
        return 0;
    const std::lock_guard guard(FLock);
    // Looked up once per symbol: a text is measured, placed and drawn, each asking again.
    auto [known, added] = FLoneSymbols.try_emplace(c.unicode());
    if (added) {
        quint32 glyph = 0;
        int count = 1;
        if (FRaw.glyphIndexesForChars(&c, 1, &glyph, &count) && count == 1 && glyph < FCoverage->PlainGlyphs.size()
            && FCoverage->PlainGlyphs[glyph])
            known->second.Glyph = glyph;
    }
    return known->second.Glyph;
}

template <typename Step>
bool PlainTextWidths::walk(QStringView text, Step &&step)
{
    if (!FCoverage || text.size() > kLongest)
        return false;
    // A symbol alone: nothing pairs with it, its width is its advance.
    if (text.size() == 1 && LoneSymbolGlyph(text[0])) {
        const std::lock_guard guard(FLock);
        LoneSymbol &known = FLoneSymbols[text[0].unicode()];
        if (known.Width < 0)
            known.Width = static_cast<int32_t>(measure(text.toString()));
        step(0, known.Width);
        return true;
    }
    Context context = kCommon;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < kFirst || u > kLast || !FCoverage->Plain[u - kFirst])
            return false;
        if (FCoverage->Latin[u - kFirst])
            context = kLatin;
    }
    const std::lock_guard guard(FLock);
    // Each character's advance and what the pair with the next one adds to it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const size_t index = text[i].unicode() - kFirst;
        int32_t width = advance(index);
        if (i + 1 < text.size())
            width += pair(context, index, text[i + 1].unicode() - kFirst);
        step(i, width);
    }
    return true;
}

bool PlainTextWidths::Blanks(QStringView text)
{
    return !text.isEmpty() && text.size() <= kLongest
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

bool PlainTextWidths::BlanksLeaveNoInk() const
{
    return FCoverage && FCoverage->InklessBlanks;
}

std::optional<int> PlainTextWidths::Width(QStringView text)
{
    int64_t sum = 0;
    if (!walk(text, [&sum](qsizetype, int32_t width) { sum += width; })) {
        // A face that shapes its blank still gives a run of them one width: Qt's, kept.
        if (!FCoverage || !Blanks(text))
            return std::nullopt;
        const std::lock_guard guard(FLock);
        auto [known, added] = FBlankRuns.try_emplace(text.size(), 0);
        if (added)
            known->second = measure(text.toString());
        sum = known->second;
    }
    // Rounded as Qt rounds its 1/64 units to a whole pixel: half up.
    return static_cast<int>((sum + 32) >> 6);
}

bool PlainTextWidths::Advances(QStringView text, int32_t *advances)
{
    if (!FCoverage || !FCoverage->PlacedAtAdvances)
        return false;
    return walk(text, [advances](qsizetype i, int32_t width) { advances[i] = width; });
}

} // namespace plat
