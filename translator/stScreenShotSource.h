#pragma once
// The text source of the screenshot table: where each library string shows on one of the
// screenshots in Bitmaps/. The screenshot generator (tools/fvshots) writes it from the live
// windows, the database builder (tools/fvmkdb) turns it into the rows of fvScreenShot, and the
// tests hold it against the bitmaps and the English texts.
//
// Format: UTF-8, one place per line, eight fields separated by tabs:
//   BitmapFileName  StringIDNo  Left  Top  Width  Height  control  shown text
// The rectangle is in bitmap pixels (Left and Top of its top-left pixel, Width and Height at
// least 1); "control" names the widget that shows the string (class and object name) and "shown
// text" is that widget's English text as the window showed it when the screenshot was taken, with
// the escapes of the string sources (\\ \t \n \r). Empty lines and lines that begin with '#' are
// comments. A string number appears once: the translator shows one place per string.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct TstScreenShotPlace {
    QString BitmapFileName; // without folder and ".bmp"
    int32_t StringIDNo = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    QString Control;
    QString ShownText;

    bool operator==(const TstScreenShotPlace &) const = default;
};

// Raises plat::db::DbError naming `origin`, the line and what was expected for a malformed
// line, a name that is empty, too long for the table or holds a path separator, a rectangle
// with a negative corner or no pixel, and a string number given twice.
std::vector<TstScreenShotPlace> stParseScreenShotSource(const QByteArray &utf8, const QString &origin);
// `origin` empty: the file's name. A file that cannot be read raises DbError with the reason.
std::vector<TstScreenShotPlace> stReadScreenShotSource(const QString &path, const QString &origin = {});
// The source text for `places` in the given order, under a comment header that says what the
// file is; parsing it gives the places back.
QByteArray stFormatScreenShotSource(const std::vector<TstScreenShotPlace> &places);

// Whether the text a control shows holds the library string `english`: mnemonic markers ('&')
// are ignored on both sides, a placeholder of the string ("<page>") stands for any non-empty
// text, and the string must stand as whole words (so "Page" is not found in "Pages", while
// "Name" is found in the label "Name:").
bool stShowsString(const QString &shownText, const QString &english);
