/*
 * Turns one face of a font file into the PDF objects of a Type 0 font. Open loads the face with
 * HarfBuzz, refuses it when it has no glyf or CFF outlines, sizes the per-glyph tables and reads
 * the 'kern' pairs once. Glyph, Advance and Kerning answer layout from caches. Use records in
 * FUsedFor which glyphs were drawn and for what text. Write reads that record to build the subset,
 * the widths and the Unicode map, so every Use must come before it.
 */
#include "platform/graphics/PdfFont.h"

#include "platform/graphics/PdfFile.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

// Big-endian, as OpenType stores numbers; the caller makes sure both bytes lie inside the table.
uint16_t u16(const char *p)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]));
}

// The bytes are copied so the blob can be released at once; a table the face lacks comes back
// empty, which callers test with isEmpty.
QByteArray tableOf(hb_face_t *face, const char (&tag)[5])
{
    hb_blob_t *blob = hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    return bytes;
}

// A number of the font's design space in the thousandths of an em that PDF fonts measure in.
QByteArray thousandths(double units, int unitsPerEm)
{
    // Rounded to three decimals: 1234 units at 2048 to the em is 602.5390625 thousandths, written
    // 602.539.
    return QByteArray::number(std::round(units * 1000.0 / unitsPerEm * 1000.0) / 1000.0, 'g', 10);
}

// The PostScript name as a PDF name may hold it.
QByteArray postScriptName(hb_face_t *face)
{
    // On return `size` holds the length written; the loop also stops at a terminating zero.
    char buffer[128];
    unsigned size = sizeof buffer;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
    QByteArray name;
    for (unsigned i = 0; i < size && buffer[i]; ++i) {
        const char c = buffer[i];
        // Only printable ASCII outside the PDF delimiters and '#' is kept, so the name can follow
        // a slash unescaped.
        if (c > ' ' && c < 127 && !QByteArray("()<>[]{}/%#").contains(c))
            name += c;
    }
    return name.isEmpty() ? QByteArrayLiteral("Font") : name;
}

// Zero-padded to four upper-case digits; a value above 0xFFFF keeps all its digits.
QByteArray hex4(uint32_t value)
{
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// The character's UTF-16 code units as hexadecimal, as a Unicode map writes them.
QByteArray utf16Hex(char32_t c)
{
    if (c < 0x10000)
        return hex4(c);
    // For U+1F600, v is 0xF600: the high unit is D800 + 0x3D = D83D and the low unit is DC00 +
    // 0x200 = DE00.
    const char32_t v = c - 0x10000;
    return hex4(0xD800 + (v >> 10)) + hex4(0xDC00 + (v & 0x3FF));
}

} // namespace

std::unique_ptr<PdfFont> PdfFont::Open(const QByteArray &path, int index)
{
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(path.constData());
    if (!blob)
        return nullptr;
    hb_face_t *face = hb_face_create(blob, static_cast<unsigned>(index));
    // The face holds its own reference to the blob, so this one can go.
    hb_blob_destroy(blob);
    const bool outlines = !tableOf(face, "glyf").isEmpty() || !tableOf(face, "CFF ").isEmpty();
    if (hb_face_get_glyph_count(face) == 0 || !outlines) {
        hb_face_destroy(face);
        return nullptr;
    }
    std::unique_ptr<PdfFont> font(new PdfFont);
    font->FFace = face;
    font->FFont = hb_font_create(face);
    font->FUnitsPerEm = static_cast<int>(hb_face_get_upem(face));
    const unsigned glyphs = hb_face_get_glyph_count(face);
    // Both tables are sized by glyph count, so every later per-glyph lookup can check its index
    // against them.
    font->FAdvances.assign(glyphs, kUnknown);
    font->FUsedFor.assign(glyphs, kUnused);
    font->readKerning();
    return font;
}

PdfFont::~PdfFont()
{
    hb_font_destroy(FFont);
    hb_face_destroy(FFace);
}

uint32_t PdfFont::Glyph(char32_t c)
{
    if (c < 0x10000) {
        // Filled lazily: 65536 entries, -1 not looked up yet, 0 not in the character map.
        if (FBasicGlyphs.empty())
            FBasicGlyphs.assign(0x10000, -1);
        int32_t &known = FBasicGlyphs[c];
        if (known < 0) {
            hb_codepoint_t glyph = 0;
            known = hb_font_get_nominal_glyph(FFont, c, &glyph) ? static_cast<int32_t>(glyph) : 0;
        }
        return static_cast<uint32_t>(known);
    }
    const auto found = FOtherGlyphs.find(c);
    if (found != FOtherGlyphs.end())
        return found->second;
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(FFont, c, &glyph))
        glyph = 0;
    FOtherGlyphs.emplace(c, glyph);
    return glyph;
}

bool PdfFont::Use(uint32_t glyph, const QString &text)
{
    // A glyph number beyond the face is neither recorded nor mapped.
    if (glyph >= FUsedFor.size())
        return false;
    FAnyUsed = true;
    char32_t &slot = FUsedFor[glyph];
    // Glyph 0 is kept in the subset but never given text, so its cluster always carries its own.
    if (glyph == 0) {
        slot = kNoText;
        return false;
    }
    // A slot that already holds a text keeps it: the first text wins. A kNoText slot can still
    // take a text given later.
    if (slot == kUnused || slot == kNoText) {
        const QList<uint> chars = text.toUcs4();
        if (chars.isEmpty()) {
            slot = kNoText;
        } else if (chars.size() == 1) {
            slot = chars[0];
        } else {
            // Glyph 5 drawn for "fi" becomes kText with "fi" stored; a later Use(5, "f") answers
            // false.
            slot = kText;
            FUsedForText[glyph] = text;
        }
    }
    if (slot == kNoText)
        return text.isEmpty();
    if (slot == kText)
        return FUsedForText[glyph] == text;
    return text == QString::fromUcs4(&slot, 1);
}

void PdfFont::Shape(hb_buffer_t *buffer) const
{
    hb_shape(FFont, buffer, nullptr, 0);
}

int PdfFont::advanceOf(uint32_t glyph)
{
    // The font's scale is its units per em: advances come in font units.
    const int advance = static_cast<int>(hb_font_get_glyph_h_advance(FFont, glyph));
    // Only glyphs inside the face are cached; any other number is asked of HarfBuzz on every call.
    if (glyph < FAdvances.size())
        FAdvances[glyph] = advance;
    return advance;
}

// The horizontal pairs of a version 0 'kern' table, read as Qt's layout reads them: format 0
// subtables whose coverage says horizontal kerning and nothing else. A damaged table ends the
// reading where it goes wrong.
void PdfFont::readKerning()
{
    // Lets Kerning turn down a glyph that starts no pair without a hash lookup.
    FKernsLeft.assign(FAdvances.size(), false);
    const QByteArray table = tableOf(FFace, "kern");
    const char *data = table.constData();
    const qsizetype size = table.size();
    if (size < 4 || u16(data) != 0)
        return;
    const int count = u16(data + 2);
    qsizetype offset = 4;
    // Each subtable needs 14 bytes: its 6-byte header and the 8-byte format 0 header.
    for (int t = 0; t < count && offset + 14 <= size; ++t) {
        const char *header = data + offset;
        const int length = u16(header + 2);
        const int coverage = u16(header + 4);
        if (u16(header) == 0 && coverage == 0x0001) {
            const int pairs = u16(header + 6);
            // Each pair takes 6 bytes after those 14. A length of 26 holds 2 pairs, since 2 × 6 +
            // 8 = 20 ≤ 26 − 6.
            if (length < 14 || offset + length > size || pairs * 6 + 8 > length - 6)
                return;
            for (int i = 0; i < pairs; ++i) {
                const char *pair = header + 14 + i * 6;
                const uint32_t left = u16(pair), right = u16(pair + 2);
                // The key packs the left glyph above the right one. emplace keeps the first value
                // for a pair that repeats, and the value is read as signed.
                FKerning.emplace(left << 16 | right, static_cast<int16_t>(u16(pair + 4)));
                if (left < FKernsLeft.size())
                    FKernsLeft[left] = true;
            }
        }
        // A zero length would read the same subtable forever.
        if (length == 0)
            return;
        offset += length;
    }
}

// The face reduced to the glyphs drawn, each keeping its number, without hinting (a PDF reader
// scales outlines freely) and without the layout tables the file does not use.
QByteArray PdfFont::subsetProgram(bool &cff) const
{
    // Decides between the CIDFontType0 / FontFile3 and CIDFontType2 / FontFile2 objects that Write
    // emits.
    cff = !tableOf(FFace, "CFF ").isEmpty();
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 is always kept, drawn or not.
    hb_set_add(glyphs, 0);
    for (size_t g = 0; g < FUsedFor.size(); ++g)
        if (FUsedFor[g] != kUnused)
            hb_set_add(glyphs, static_cast<hb_codepoint_t>(g));
    hb_set_t *dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // Shaping has already applied these tables and the content addresses glyphs directly, so the
    // subset drops them.
    for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('k', 'e', 'r', 'n')})
        hb_set_add(dropped, tag);
    // The missing-glyph sign keeps its outline: a character no face has prints as that box.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_face_t *subset = hb_subset_or_fail(FFace, input);
    hb_subset_input_destroy(input);
    // An empty result makes Write embed the whole face.
    if (!subset)
        return {};
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    QByteArray program(data, static_cast<qsizetype>(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return program;
}

void PdfFont::Write(PdfFile &file, int object, int tag)
{
    QByteArray prefix(6, 'A');
    // The tag written in base 26 over six letters: tag 1 gives AAAAAB, tag 27 gives AAAABB.
    for (int i = 5, n = tag; i >= 0; --i, n /= 26)
        prefix[i] = static_cast<char>('A' + n % 26);
    const QByteArray name = prefix + '+' + postScriptName(FFace);

    bool cff = false;
    QByteArray program = subsetProgram(cff);
    bool whole = false;
    if (program.isEmpty()) {
        // A face the subsetter cannot reduce is embedded whole: larger, but the same text.
        hb_blob_t *blob = hb_face_reference_blob(FFace);
        unsigned length = 0;
        const char *data = hb_blob_get_data(blob, &length);
        program = QByteArray(data, static_cast<qsizetype>(length));
        hb_blob_destroy(blob);
        whole = true;
    }
    // All four numbers are taken first, so the Type 0 font can name its descendant and its map
    // before they are written.
    const int descendant = file.Reserve();
    const int descriptor = file.Reserve();
    const int fontFile = file.Reserve();
    const int unicode = file.Reserve();
    // A face embedded whole keeps its plain PostScript name, without the subset prefix.
    const QByteArray baseName = whole ? postScriptName(FFace) : name;

    file.Write(object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName + " /Encoding /Identity-H /DescendantFonts ["
                           + QByteArray::number(descendant) + " 0 R] /ToUnicode " + QByteArray::number(unicode)
                           + " 0 R >>");

    QByteArray widths = "[";
    // Each drawn glyph gets its own "g [w]" entry, in thousandths of an em.
    for (size_t g = 0; g < FUsedFor.size(); ++g)
        if (FUsedFor[g] != kUnused)
            widths += QByteArray::number(static_cast<qulonglong>(g)) + " ["
                + thousandths(const_cast<PdfFont *>(this)->Advance(static_cast<uint32_t>(g)), FUnitsPerEm) + "] ";
    widths += "]";
    file.Write(descendant, "<< /Type /Font /Subtype /" + QByteArray(cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /"
                               + baseName
                               + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                               + QByteArray::number(descriptor) + " 0 R /W " + widths
                               + (cff ? QByteArray() : QByteArrayLiteral(" /CIDToGIDMap /Identity")) + " >>");

    const QByteArray head = tableOf(FFace, "head");
    QByteArray box = "[0 0 1000 1000]";
    // The head table's signed xMin, yMin, xMax and yMax lie at offsets 36 to 42; a shorter table
    // gets the fallback box.
    if (head.size() >= 44) {
        auto coordinate = [&](int at) { return thousandths(static_cast<int16_t>(u16(head.constData() + at)), FUnitsPerEm); };
        box = "[" + coordinate(36) + " " + coordinate(38) + " " + coordinate(40) + " " + coordinate(42) + "]";
    }
    const QByteArray post = tableOf(FFace, "post");
    double italicAngle = 0;
    if (post.size() >= 8)
        italicAngle = static_cast<int16_t>(u16(post.constData() + 4)) + u16(post.constData() + 6) / 65536.0;
    // The fallbacks are already in thousandths of an em.
    auto metric = [&](hb_ot_metrics_tag_t which, double fallback) {
        hb_position_t position = 0;
        return hb_ot_metrics_get_position(FFont, which, &position) ? thousandths(position, FUnitsPerEm)
                                                                    : QByteArray::number(fallback);
    };
    file.Write(descriptor, "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags 4 /FontBBox " + box + " /ItalicAngle "
                               + QByteArray::number(italicAngle, 'g', 6) + " /Ascent "
                               + metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800) + " /Descent "
                               + metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200) + " /CapHeight "
                               + metric(HB_OT_METRICS_TAG_CAP_HEIGHT, 700) + " /StemV 80 "
                               + (cff ? "/FontFile3 " : "/FontFile2 ") + QByteArray::number(fontFile) + " 0 R >>");
    // A TrueType program states its byte length in /Length1; a CFF face goes in as an OpenType
    // program.
    file.WriteStream(fontFile,
                     cff ? QByteArrayLiteral("/Subtype /OpenType") : " /Length1 " + QByteArray::number(program.size()),
                     program, true);

    // Each glyph drawn maps back to its characters; texts drawn otherwise carry their own.
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A single character is written as its UTF-16; a kText glyph is written as every UTF-16 unit
    // of its stored text.
    auto textHex = [&](uint32_t glyph) {
        if (FUsedFor[glyph] != kText)
            return utf16Hex(FUsedFor[glyph]);
        QByteArray hex;
        for (const QChar unit : FUsedForText.at(glyph))
            hex += hex4(unit.unicode());
        return hex;
    };
    std::vector<uint32_t> mapped;
    // Starts at 1 so glyph 0 never enters the map; glyphs with no text and those recorded for
    // character 0 are left out too.
    for (size_t g = 1; g < FUsedFor.size(); ++g)
        if (FUsedFor[g] != kUnused && FUsedFor[g] != kNoText && FUsedFor[g] != 0)
            mapped.push_back(static_cast<uint32_t>(g));
    // The map is written in blocks of at most 100 entries: 250 glyphs make blocks of 100, 100 and
    // 50.
    for (size_t at = 0; at < mapped.size(); at += 100) {
        const size_t n = std::min<size_t>(100, mapped.size() - at);
        map += QByteArray::number(static_cast<qulonglong>(n)) + " beginbfchar\n";
        for (size_t i = at; i < at + n; ++i)
            map += "<" + hex4(mapped[i]) + "> <" + textHex(mapped[i]) + ">\n";
        map += "endbfchar\n";
    }
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    // The dictionary is empty because WriteStream adds /Length and /Filter itself.
    file.WriteStream(unicode, QByteArray(), map, true);
}

} // namespace plat
