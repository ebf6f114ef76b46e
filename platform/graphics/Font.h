// A font as the report library describes it: a face name, a height in pixels at a pixels-per-inch
// (the point size derives from the two), a style, a colour and a character set. Face names of the
// original platform are resolved through a substitute table ("Arial" is measured with Liberation
// Sans, its metric twin); the symbol font of the check box ("Wingdings", or any font with the
// symbol character set) is drawn with a Unicode font that has its box and check glyphs.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

namespace plat {

// Platform colour: red in the lowest byte, then green, then blue.
using Color = uint32_t;
inline constexpr Color clBlack = 0x000000;
inline constexpr Color clWhite = 0xFFFFFF;
inline constexpr Color clNone = 0x1FFFFFFF; // "no colour" (transparent)
QColor ToQColor(Color color);

// Register a face to measure and draw in place of another (case-insensitive, replaces an earlier
// entry). The standard substitutes are present from the start.
void RegisterFontSubstitute(const QString &face, const QString &substitute);
// The face actually used for a requested face name.
QString ResolveFontFace(const QString &face);
// Changes with every substitute registered: faces resolved under another version may be stale.
int FontSubstitutesVersion();

class Font {
public:
    enum StyleFlag : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    static constexpr int DefaultCharset = 1;
    static constexpr int SymbolCharset = 2;

    Font(); // Arial, 10 points at the screen's pixels per inch, black

    const QString &Name() const { return FName; }
    void SetName(const QString &name) { FName = name; }
    // Height in pixels at PixelsPerInch(): negative gives the character (em) height, positive
    // the whole cell height (ascent plus descent).
    int Height() const { return FHeight; }
    void SetHeight(int height) { FHeight = height; }
    // Point size; -Height * 72 / PixelsPerInch rounded half away from zero.
    int Size() const;
    void SetSize(int points);
    int PixelsPerInch() const { return FPixelsPerInch; }
    int Style() const { return FStyle; }
    void SetStyle(int style) { FStyle = style; }
    Color GetColor() const { return FColor; }
    void SetColor(Color color) { FColor = color; }
    int Charset() const { return FCharset; }
    void SetCharset(int charset) { FCharset = charset; }

    // True for the symbol font whose characters are drawn through MapSymbolText.
    bool IsSymbol() const;
    // The Qt font for a device of the given pixels per inch, with its pixel size set.
    QFont ToQFont(int devicePixelsPerInch) const;
    // Text as it is measured and drawn: symbol characters become their Unicode glyphs.
    QString MapText(const QString &text) const;

    bool operator==(const Font &other) const;

private:
    QString FName;
    int FHeight;
    int FPixelsPerInch;
    int FStyle = 0;
    Color FColor = clBlack;
    int FCharset = DefaultCharset;
};

} // namespace plat
