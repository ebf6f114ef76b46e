// Display formats: how a text component turns a field value or a system value into the text it
// prints. A display format is written in the report's own format language, the one the presets
// of GetDisplayFormats use:
//
//   dates and times  d dd (day), ddd dddd (day name), ddddd (short date), dddddd (long date),
//                    m mm (month), mmm mmmm (month name), yy yyyy (year), h hh (hour; 12-hour
//                    when an AM/PM marker appears), n nn (minute), s ss (second), z zzz
//                    (millisecond), t (short time), tt (long time), c (short date and long time),
//                    AM/PM am/pm (the case as written), A/P a/p, ampm (the locale's markers),
//                    / and : (the locale's separators), "..." and '...' literal text. Letters
//                    are read in either case; "m" is always a month, never a minute.
//   numbers          up to three sections "positive;negative;zero"; "0" a digit always shown,
//                    "#" a digit shown when significant, "." the decimal point, "," anywhere
//                    groups thousands, quoted text and every other character literal. A
//                    negative section prints the value without its sign.
//   strings          an edit mask "mask;keep-literals;blank" ("!\(999\)\ 000\-0000;0; ").
//
// The locale's date, time and currency formats are those of the default QLocale, converted into
// this language (Qt's own patterns read "m" as minutes and are never used directly).
#pragma once

#include "report/data/ppDB.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class TppDisplayFormat {
public:
    // The text of the value for a field of the data type. A null value gives ""; a value that
    // does not convert to what the type needs gives "" too; a format that makes no sense gives
    // whatever its literal text and placeholders produce, never an error.
    static QString Format(const QString &displayFormat, TppDataType dataType, const QVariant &value);
    // The preset formats for the data type as (sample, format) pairs, appended to the list.
    static void GetDisplayFormats(TppDataType dataType, QList<std::pair<QString, QString>> &list);
};

// The locale's formats in the format language.
QString ppShortDateFormat();
QString ppLongDateFormat();
QString ppShortTimeFormat();
QString ppLongTimeFormat();
// A Qt date or time pattern converted into the format language (quoted literals kept, time
// zones dropped).
QString ppConvertQtDateTimeFormat(const QString &qtFormat);

// A date and time formatted with a pattern of the format language; an empty pattern gives the
// general form (short date, a blank and the long time, the time left out at exactly midnight).
QString ppFormatDateTime(const QString &format, const QDateTime &value);

// A number formatted with a numeric pattern. Integers are formatted from their exact digits; a
// floating value is first rounded to 15 significant digits.
QString ppFormatFloat(const QString &format, long double value);
QString ppFormatInteger(const QString &format, int64_t value);
// The general form: integers exactly, other numbers with up to 15 significant digits, in
// exponent form ("1.5E-7", "1E20") only when fixed notation would need more.
QString ppFormatGeneral(long double value);
// The locale's currency form with the given decimals (negative: the locale's own).
QString ppFormatCurrency(long double value, int decimals);

// Text passed through an edit mask "mask;keep-literals;blank".
QString ppFormatMaskText(const QString &editMask, const QString &value);
