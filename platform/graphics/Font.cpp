#include "platform/graphics/Font.h"

#include "platform/graphics/Screen.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <atomic>
#include <cmath>

namespace plat {
namespace {

struct SubstituteTable {
    QMutex lock;
    QHash<QString, QString> faces; // lower-case requested face -> face used
    SubstituteTable()
    {
        faces.insert(QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans"));
        faces.insert(QStringLiteral("tahoma"), QStringLiteral("Liberation Sans"));
        faces.insert(QStringLiteral("arial"), QStringLiteral("Liberation Sans"));
        faces.insert(QStringLiteral("times new roman"), QStringLiteral("Liberation Serif"));
        faces.insert(QStringLiteral("courier new"), QStringLiteral("Liberation Mono"));
        faces.insert(QStringLiteral("wingdings"), QStringLiteral("DejaVu Sans"));
    }
};

SubstituteTable &substitutes()
{
    static SubstituteTable table;
    return table;
}

std::atomic<int> substitutesVersion{0};

// Integer a * b / c rounded half away from zero, as the platform's font arithmetic does.
int mulDiv(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Symbol font codes (as characters of the ANSI code page) and the glyphs that show them.
QChar symbolGlyph(char16_t code)
{
    switch (code) {
    case 168: return QChar(0x2610); // empty box
    case 251: return QChar(0x2717); // X mark
    case 252: return QChar(0x2713); // check mark
    case 253: return QChar(0x2612); // box with X
    case 254: return QChar(0x2611); // box with check mark
    default: return QChar(code);
    }
}

} // namespace

QColor ToQColor(Color color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void RegisterFontSubstitute(const QString &face, const QString &substitute)
{
    SubstituteTable &table = substitutes();
    QMutexLocker guard(&table.lock);
    table.faces.insert(face.toLower(), substitute);
    ++substitutesVersion;
}

int FontSubstitutesVersion()
{
    return substitutesVersion.load();
}

QString ResolveFontFace(const QString &face)
{
    SubstituteTable &table = substitutes();
    QMutexLocker guard(&table.lock);
    return table.faces.value(face.toLower(), face);
}

Font::Font() : FName(QStringLiteral("Arial")), FHeight(0), FPixelsPerInch(ScreenPixelsPerInch())
{
    SetSize(10);
}

int Font::Size() const
{
    return -mulDiv(FHeight, 72, FPixelsPerInch);
}

void Font::SetSize(int points)
{
    FHeight = -mulDiv(points, FPixelsPerInch, 72);
}

bool Font::IsSymbol() const
{
    return FCharset == SymbolCharset || FName.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0;
}

QFont Font::ToQFont(int devicePixelsPerInch) const
{
    QFont font(ResolveFontFace(IsSymbol() ? QStringLiteral("Wingdings") : FName));
    font.setStyleStrategy(QFont::PreferMatch);
    font.setBold(FStyle & fsBold);
    font.setItalic(FStyle & fsItalic);
    font.setUnderline(FStyle & fsUnderline);
    font.setStrikeOut(FStyle & fsStrikeOut);
    int pixels;
    if (FHeight <= 0) {
        // Character height: the point size carries over to the device's resolution.
        pixels = mulDiv(Size(), devicePixelsPerInch, 72);
    } else {
        // Cell height: choose the em size whose ascent plus descent fills the cell.
        const int cell = mulDiv(FHeight, devicePixelsPerInch, FPixelsPerInch);
        QFont probe(font);
        probe.setPixelSize(100);
        const QFontMetricsF metrics(probe);
        const double cellPerEm = (metrics.ascent() + metrics.descent()) / 100.0;
        pixels = static_cast<int>(std::floor(cell / (cellPerEm > 0 ? cellPerEm : 1.0)));
    }
    font.setPixelSize(pixels > 0 ? pixels : 1);
    return font;
}

QString Font::MapText(const QString &text) const
{
    if (!IsSymbol())
        return text;
    QString mapped(text);
    for (QChar &ch : mapped) {
        char16_t code = ch.unicode();
        if (code >= 0xF000 && code <= 0xF0FF) // private-use form of symbol codes
            code = char16_t(code - 0xF000);
        ch = symbolGlyph(code);
    }
    return mapped;
}

bool Font::operator==(const Font &other) const
{
    return FName == other.FName && FHeight == other.FHeight && FPixelsPerInch == other.FPixelsPerInch
        && FStyle == other.FStyle && FColor == other.FColor && FCharset == other.FCharset;
}

} // namespace plat
