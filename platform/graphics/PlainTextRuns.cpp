#include "platform/graphics/PlainTextRuns.h"

#include <QGlyphRun>
#include <QPaintEngine>
#include <QVarLengthArray>

namespace plat {

PlainTextRuns::PlainTextRuns(const QFont &font, std::shared_ptr<PlainTextWidths> widths)
    : FRaw(QRawFont::fromFont(font, QFontDatabase::Latin)), FWidths(std::move(widths))
{
    // Decorations are drawn by the text engine along the shaped line; spacing and capitals change
    // the shaped text itself.
    FUsable = FRaw.isValid() && FWidths && !font.underline() && !font.strikeOut() && !font.overline()
        && font.letterSpacing() == 0 && font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase;
    if (!FUsable)
        return;
    std::array<QChar, PlainTextWidths::kCount> block;
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = QChar(static_cast<char16_t>(PlainTextWidths::kFirst + i));
    int count = static_cast<int>(FGlyphs.size());
    FUsable = FRaw.glyphIndexesForChars(block.data(), static_cast<int>(block.size()), FGlyphs.data(), &count)
        && count == static_cast<int>(block.size());
}

bool PlainTextRuns::Draw(QPainter &painter, QPoint origin, QStringView text)
{
    if (!FUsable || text.isEmpty())
        return false;
    // Glyph runs on other surfaces (PDF, printers) are not written as text; a turned or scaled
    // painter, or a bitmap of another pixel ratio, places glyphs otherwise. A plain text holds no
    // right-to-left character, so it runs left to right unless the painter lays everything out
    // right to left.
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !painter.deviceTransform().isIdentity()
        || painter.layoutDirection() == Qt::RightToLeft)
        return false;
    QVarLengthArray<int32_t, 128> advances(text.size());
    if (!FWidths->Advances(text, advances.data()))
        return PlainTextWidths::Blanks(text) && FWidths->BlanksLeaveNoInk(); // nothing to draw
    QVarLengthArray<quint32, 128> glyphs(text.size());
    QVarLengthArray<QPointF, 128> positions(text.size());
    // Pen positions in 1/64 pixel, as the text engine adds them up: exact in a double.
    int64_t at = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        glyphs[i] = c >= PlainTextWidths::kFirst && c <= PlainTextWidths::kLast ? FGlyphs[c - PlainTextWidths::kFirst]
                                                                                 : FWidths->LoneSymbolGlyph(text[i]);
        positions[i] = QPointF(at / 64.0, 0);
        at += advances[i];
    }
    QGlyphRun run;
    run.setRawFont(FRaw);
    run.setRawData(glyphs.constData(), positions.constData(), static_cast<int>(text.size()));
    painter.drawGlyphRun(QPointF(origin), run);
    return true;
}

} // namespace plat
