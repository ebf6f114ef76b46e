// One face of a font file as a PDF font: its glyphs are written by glyph number (two bytes each,
// the Identity-H encoding of a Type 0 font), the glyphs a document used are embedded as a subset
// of the face that keeps their numbers, and a Unicode map gives each glyph back its character,
// so the document's text can be searched and copied.
//
// Measures are in the face's own units (UnitsPerEm to the em): advances from its metrics, and
// the kerning pairs of its 'kern' table, which is what Qt's layout of the face adds between two
// glyphs. Only TrueType and OpenType faces (glyf or CFF outlines) can be embedded: Open answers
// null for any other file.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct hb_buffer_t;
struct hb_face_t;
struct hb_font_t;

namespace plat {

class PdfFile;

class PdfFont {
public:
    static std::unique_ptr<PdfFont> Open(const QByteArray &path, int index);
    ~PdfFont();
    PdfFont(const PdfFont &) = delete;
    PdfFont &operator=(const PdfFont &) = delete;

    int UnitsPerEm() const { return FUnitsPerEm; }
    // The face's glyph for the character through its character map; 0 when it has none.
    uint32_t Glyph(char32_t c);
    int Advance(uint32_t glyph)
    {
        if (glyph < FAdvances.size() && FAdvances[glyph] != kUnknown)
            return FAdvances[glyph];
        return advanceOf(glyph);
    }
    // Added to the left glyph's advance when right follows it.
    int Kerning(uint32_t left, uint32_t right) const
    {
        if (left >= FKernsLeft.size() || !FKernsLeft[left])
            return 0;
        const auto found = FKerning.find(left << 16 | right);
        return found == FKerning.end() ? 0 : found->second;
    }
    // Records that the glyph was drawn for the character (the first character given stays).
    void Use(uint32_t glyph, char32_t c)
    {
        if (glyph < FUsedFor.size() && (FUsedFor[glyph] == kUnused || FUsedFor[glyph] == kNoText)) {
            FUsedFor[glyph] = c;
            FAnyUsed = true;
        }
    }
    // Records that the glyph was drawn for the text (several characters for a ligature, none for
    // a glyph that is only part of what its characters show) and answers whether the file's
    // Unicode map gives the glyph back as exactly that text. The map holds one text per glyph,
    // the first one given; the missing-glyph sign (glyph 0) is never in it.
    bool Use(uint32_t glyph, const QString &text);

    // Shapes the buffer's text with the face's layout tables; positions come in font units.
    void Shape(hb_buffer_t *buffer) const;

    // Whether any glyph was drawn: a font only measured has no place in the file.
    bool Used() const { return FAnyUsed; }

    // Writes the font as object `object` (a Type 0 font) with the objects it needs; `tag` tells
    // this subset from others of the same face in the file.
    void Write(PdfFile &file, int object, int tag);

private:
    static constexpr int kUnknown = INT32_MIN;
    static constexpr char32_t kUnused = 0xFFFFFFFF;
    static constexpr char32_t kNoText = 0xFFFFFFFE; // drawn, its text not known yet
    static constexpr char32_t kText = 0xFFFFFFFD;   // drawn for the text in FUsedForText
    PdfFont() = default;
    int advanceOf(uint32_t glyph);
    void readKerning();
    QByteArray subsetProgram(bool &cff) const;

    hb_face_t *FFace = nullptr;
    hb_font_t *FFont = nullptr;
    int FUnitsPerEm = 1000;
    std::vector<int> FAdvances;
    std::vector<char32_t> FUsedFor; // by glyph: the character it was drawn for, or a k constant
    std::unordered_map<uint32_t, QString> FUsedForText;
    bool FAnyUsed = false;
    std::vector<bool> FKernsLeft;   // by glyph: whether any pair starts with it
    std::unordered_map<uint32_t, int> FKerning;
    std::vector<int32_t> FBasicGlyphs; // glyphs of the first 64K characters, -1 not looked up
    std::unordered_map<char32_t, uint32_t> FOtherGlyphs;
};

} // namespace plat
