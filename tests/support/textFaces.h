// Faces the text tests measure and draw in: the report's own and faces whose layout tables
// ligate, position marks or kern otherwise, each made at an exact pixel size.
#pragma once

#include <QFont>
#include <QString>

namespace fvtest {

struct Face {
    const char *Family;
    bool Bold;
    bool Italic;
};

inline constexpr Face kTextFaces[] = {{"Liberation Sans", false, false}, {"Liberation Sans", true, false},
                                      {"Liberation Sans", false, true},  {"Liberation Serif", false, false},
                                      {"Liberation Serif", true, true},  {"Liberation Mono", false, false},
                                      {"DejaVu Sans", false, false},     {"DejaVu Serif", true, false}};

inline QFont fontOf(const Face &face, int pixels)
{
    QFont font{QString::fromLatin1(face.Family)};
    font.setStyleStrategy(QFont::PreferMatch);
    font.setBold(face.Bold);
    font.setItalic(face.Italic);
    font.setPixelSize(pixels);
    return font;
}

} // namespace fvtest
