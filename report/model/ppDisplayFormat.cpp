/*
 * Turns report values into text through a small pattern language. Dates and times use letter runs
 * (d, m, y, h, n, s, z, plus t and c for the locale's named patterns and am/pm markers). Numbers
 * use "0" and "#" placeholders, "," grouping and up to three ";" sections for positive, negative
 * and zero. Strings use edit masks, and booleans use "true text;false text". Every number first
 * becomes a Decimal: integers exactly, floats rounded to 15 significant digits. Rounding, section
 * choice and placeholder filling all work on that digit string. Separators and named patterns are
 * read from the default QLocale on each call, and TppDisplayFormat::Format picks the path by data
 * type.
 */
#include "report/model/ppDisplayFormat.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// --- the locale ---

QLocale locale()
{
    // A default-constructed QLocale is made on each call, so a change of the application's default
    // locale shows in the very next format.
    return QLocale();
}

// For example, a short pattern "dd.MM.yyyy" gives '.'; a pattern made only of letters and quotes
// gives '/'.
QChar dateSeparator()
{
    // The first character of the short date pattern that is not a pattern letter.
    for (const QChar c : locale().dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && c != QLatin1Char('\''))
            return c;
    return QLatin1Char('/');
}

QChar timeSeparator()
{
    // Blanks are skipped too, because a blank often stands before the AM/PM marker; ':' is used
    // when nothing else is left.
    for (const QChar c : locale().timeFormat(QLocale::LongFormat))
        if (!c.isLetter() && c != QLatin1Char('\'') && c != QLatin1Char(' '))
            return c;
    return QLatin1Char(':');
}

QString decimalSeparator()
{
    return locale().decimalPoint();
}

QString thousandSeparator()
{
    return locale().groupSeparator();
}

// --- dates and times ---

bool startsWithNoCase(const QString &s, qsizetype pos, QLatin1StringView token)
{
    // mid clips at the end of the pattern, so a token that would run past the end compares shorter
    // and does not match.
    return s.mid(pos, token.size()).compare(token, Qt::CaseInsensitive) == 0;
}

// Whether the pattern holds an AM/PM marker outside its literals (hours then count to 12).
bool hasAmPm(const QString &format)
{
    // quote holds the opening quote character while inside a literal and is null outside, so
    // markers inside "..." or '...' are ignored.
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (startsWithNoCase(format, i, QLatin1StringView("am/pm")) || startsWithNoCase(format, i, QLatin1StringView("a/p"))
                   || startsWithNoCase(format, i, QLatin1StringView("ampm"))) {
            return true;
        }
    }
    return false;
}

QString twoDigits(int n)
{
    // For example, 7 becomes "07"; numbers of three or more digits are not cut.
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// One level of nesting is enough: the named formats (ddddd, t, c ...) never name each other
// recursively beyond the locale's own patterns, which hold no named formats.
void formatDateTimeInto(QString &out, const QString &format, const QDateTime &value, int depth)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // The 12-hour choice holds for the whole pattern, so every "h" run counts to 12 as soon as any
    // marker appears outside literals.
    const bool twelveHour = hasAmPm(format);
    const QLocale loc = locale();
    // The separators are looked up once per pattern, when first needed.
    QChar dateSep, timeSep;
    qsizetype i = 0;
    const qsizetype n = format.size();
    // count measures a run of one letter regardless of case, starting at i, without moving i.
    auto count = [&](QChar letter) {
        qsizetype k = 0;
        while (i + k < n && format.at(i + k).toLower() == letter)
            ++k;
        return k;
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lower = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text.
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (startsWithNoCase(format, i, QLatin1StringView("am/pm"))) {
            const bool pm = time.hour() >= 12;
            // The pattern's own letters are printed. "AM/PM" at 15:00 gives "PM", and "am/pm"
            // gives "pm".
            const QString word = pm ? format.mid(i + 3, 2) : format.mid(i, 2);
            out += word;
            i += 5;
            continue;
        }
        if (startsWithNoCase(format, i, QLatin1StringView("a/p"))) {
            // Prints the 'a' or the 'p' exactly as written in the pattern, in its case.
            out += time.hour() >= 12 ? format.at(i + 2) : format.at(i);
            i += 3;
            continue;
        }
        if (startsWithNoCase(format, i, QLatin1StringView("ampm"))) {
            // The bare "ampm" token prints the locale's own AM and PM texts instead of the
            // pattern's letters.
            out += time.hour() >= 12 ? loc.pmText() : loc.amText();
            i += 4;
            continue;
        }
        // Named letters nest at depths 0 and 1. At depth 2 they print nothing, which ends any
        // chain of named patterns.
        const bool nested = depth < 2;
        if (lower == QLatin1Char('d')) {
            const qsizetype k = count(QLatin1Char('d'));
            // A run of more than six d's uses six, and the rest start a new run. For example,
            // "dddd" prints the long weekday and "ddddd" the locale's short date.
            i += std::min<qsizetype>(k, 6);
            switch (std::min<qsizetype>(k, 6)) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += twoDigits(date.day()); break;
            case 3: out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
            case 5: if (nested) formatDateTimeInto(out, ppShortDateFormat(), value, depth + 1); break;
            default: if (nested) formatDateTimeInto(out, ppLongDateFormat(), value, depth + 1); break;
            }
        } else if (lower == QLatin1Char('m')) {
            // In this language "m" is always the month; minutes use "n".
            const qsizetype k = std::min<qsizetype>(count(QLatin1Char('m')), 4);
            i += k;
            switch (k) {
            case 1: out += QString::number(date.month()); break;
            case 2: out += twoDigits(date.month()); break;
            case 3: out += loc.monthName(date.month(), QLocale::ShortFormat); break;
            default: out += loc.monthName(date.month(), QLocale::LongFormat); break;
            }
        } else if (lower == QLatin1Char('y')) {
            const qsizetype k = count(QLatin1Char('y'));
            i += k;
            // Any run of three or more y's prints four digits; one or two y's print the year
            // modulo 100.
            out += k <= 2 ? twoDigits(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        } else if (lower == QLatin1Char('h')) {
            const qsizetype k = std::min<qsizetype>(count(QLatin1Char('h')), 2);
            i += k;
            int hour = time.hour();
            if (twelveHour) {
                // For example, hour 0 prints 12 and hour 13 prints 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += k == 1 ? QString::number(hour) : twoDigits(hour);
        } else if (lower == QLatin1Char('n')) {
            const qsizetype k = std::min<qsizetype>(count(QLatin1Char('n')), 2);
            i += k;
            out += k == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
        } else if (lower == QLatin1Char('s')) {
            const qsizetype k = std::min<qsizetype>(count(QLatin1Char('s')), 2);
            i += k;
            out += k == 1 ? QString::number(time.second()) : twoDigits(time.second());
        } else if (lower == QLatin1Char('z')) {
            const qsizetype k = count(QLatin1Char('z'));
            i += std::min<qsizetype>(k, 3);
            // "zz" prints unpadded, like "z". Longer runs consume only three letters, so "zzzz"
            // prints the padded milliseconds and then the unpadded ones again.
            out += k >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
        } else if (lower == QLatin1Char('t')) {
            const qsizetype k = std::min<qsizetype>(count(QLatin1Char('t')), 2);
            i += k;
            if (nested)
                formatDateTimeInto(out, k == 1 ? ppShortTimeFormat() : ppLongTimeFormat(), value, depth + 1);
        } else if (lower == QLatin1Char('c')) {
            ++i;
            if (nested) {
                formatDateTimeInto(out, ppShortDateFormat(), value, depth + 1);
                // The time is added only when it is not midnight, so a date-only value prints just
                // the date.
                if (time != QTime(0, 0)) {
                    out += QLatin1Char(' ');
                    formatDateTimeInto(out, ppLongTimeFormat(), value, depth + 1);
                }
            }
        } else if (c == QLatin1Char('/')) {
            // The separator is looked up the first time a '/' needs it and then kept for the rest
            // of this pattern.
            if (dateSep.isNull())
                dateSep = dateSeparator();
            out += dateSep;
            ++i;
        } else if (c == QLatin1Char(':')) {
            if (timeSep.isNull())
                timeSep = timeSeparator();
            out += timeSep;
            ++i;
        } else {
            // Every other character is copied as it is, digits and punctuation included.
            out += c;
            ++i;
        }
    }
}

// --- numbers ---

// A decimal number: 0.digits x 10^exponent, digits without leading or trailing zeros (none for 0).
struct Decimal {
    bool negative = false;
    QString digits;
    int exponent = 0;

    // Zero has an empty digit string; trim also sets its exponent to 0.
    bool isZero() const { return digits.isEmpty(); }

    void trim()
    {
        // For example, digits "00120" with exponent 3 (0.00120 x 10^3 = 1.2) become "12" with
        // exponent 1.
        qsizetype lead = 0;
        while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
            ++lead;
        digits.remove(0, lead);
        exponent -= static_cast<int>(lead);
        while (!digits.isEmpty() && digits.back() == QLatin1Char('0'))
            digits.chop(1);
        if (digits.isEmpty())
            exponent = 0;
    }

    // Rounded to the decimals, halves away from zero.
    void roundTo(int decimals)
    {
        // keep is how many digits survive. For 1234.5 ("12345", exponent 4) at 0 decimals, keep is
        // 4, the dropped '5' rounds up, and the result is "1235".
        const qsizetype keep = static_cast<qsizetype>(exponent) + decimals;
        if (keep >= digits.size())
            return;
        // A negative keep means even the first digit lies past the rounding digit, so the value is
        // under half a unit. For example, 0.0006 at 2 decimals (exponent -3, keep -1) becomes 0.
        if (keep < 0) {
            digits.clear();
            exponent = 0;
            return;
        }
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            qsizetype k = keep - 1;
            // The carry runs left over nines. For example, 9.96 at 1 decimal ("996", exponent 1):
            // "99" becomes "00", then the leading '1' makes "100" with exponent 2, which is 10.
            while (k >= 0 && digits.at(k) == QLatin1Char('9')) {
                digits[k] = QLatin1Char('0');
                --k;
            }
            if (k < 0) {
                digits.prepend(QLatin1Char('1'));
                ++exponent;
            } else {
                digits[k] = QChar(digits.at(k).unicode() + 1);
            }
        }
        trim();
    }

    // The digits before the point ("" for none) and after it (exactly `decimals` of them).
    QString integerDigits() const
    {
        // An exponent of 0 or less means the value is below 1, so there are no integer digits.
        if (exponent <= 0)
            return {};
        QString s = digits.left(exponent);
        // Missing digits are filled with zeros. For example, "12" with exponent 4 gives "1200".
        return s + QString(std::max<qsizetype>(0, exponent - s.size()), QLatin1Char('0'));
    }
    QString fractionDigits(int decimals) const
    {
        QString s;
        for (int k = 0; k < decimals; ++k) {
            // Negative indexes stand for leading zeros. For example, "5" with exponent -1 gives
            // "050" for 3 decimals, which is 0.050.
            const qsizetype index = static_cast<qsizetype>(exponent) + k;
            s += index >= 0 && index < digits.size() ? digits.at(index) : QLatin1Char('0');
        }
        return s;
    }

    static Decimal fromInteger(int64_t value)
    {
        Decimal d;
        d.negative = value < 0;
        // The magnitude as unsigned, so the smallest int64 is exact too.
        const uint64_t magnitude = d.negative ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        d.digits = QString::number(magnitude);
        d.exponent = static_cast<int>(d.digits.size());
        d.trim();
        return d;
    }

    // The value rounded to 15 significant digits, as the report's numbers have always printed.
    static Decimal fromFloat(long double value)
    {
        Decimal d;
        d.negative = std::signbit(value);
        // Format 'e' with 14 decimals keeps 15 significant digits. For example, 1234.5 gives
        // "1.23450000000000e+03". The value passes through double, so long double precision beyond
        // double is lost.
        const QString e = QString::number(static_cast<double>(std::fabs(value)), 'e', 14); // d.dddddddddddddde±x
        const qsizetype ePos = e.indexOf(QLatin1Char('e'));
        d.digits = e.left(ePos).remove(QLatin1Char('.'));
        // d.ddd x 10^x equals 0.dddd x 10^(x+1), hence the +1. The example above gives digits
        // "12345" and exponent 4.
        d.exponent = e.mid(ePos + 1).toInt() + 1;
        d.trim();
        // A negative zero prints without a sign.
        if (d.isZero())
            d.negative = false;
        return d;
    }
};

// Splits a pattern at ";" outside quoted text.
QStringList sections(const QString &format)
{
    // Quotes are kept in the parts so later passes still see the literals. For example, 0;"a;b"
    // splits into two parts, not three.
    QStringList parts{QString()};
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts.append(QString());
            continue;
        }
        parts.back() += c;
    }
    return parts;
}

// What a section asks for.
struct SectionLayout {
    int integerPlaces = 0;  // placeholders before the point
    int minInteger = 0;     // from the first "0" before the point
    int minDecimals = 0;    // up to the last "0" after the point
    int maxDecimals = 0;    // every placeholder after the point
    // Set by any ',' outside quotes, wherever it stands, so one comma groups the whole integer
    // part.
    bool thousands = false;
    // False means the section is printed as plain literal text, whatever the value.
    bool hasPlaceholders = false;
};

SectionLayout layoutOf(const QString &section)
{
    SectionLayout l;
    QChar quote;
    bool afterPoint = false;
    // Once a '0' is seen, every later integer placeholder is required. For example, "#0#" has
    // integerPlaces 3 and minInteger 2.
    bool zeroSeen = false;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            l.hasPlaceholders = true;
            // For example, "0.0#0#" has maxDecimals 4 and minDecimals 3.
            if (afterPoint) {
                ++l.maxDecimals;
                if (c == QLatin1Char('0'))
                    l.minDecimals = l.maxDecimals;
            } else {
                ++l.integerPlaces;
                if (c == QLatin1Char('0'))
                    zeroSeen = true;
                if (zeroSeen)
                    ++l.minInteger;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            l.thousands = true;
        }
    }
    return l;
}

// Writes the number into the section's placeholders; `sign` goes in front of everything.
QString applySection(const QString &section, const SectionLayout &l, const Decimal &value, bool withSign)
{
    // A section without placeholders prints its text with the quotes removed. For example, a zero
    // section written as "nil" in double quotes prints nil.
    if (!l.hasPlaceholders) {
        QString literal;
        QChar quote;
        for (const QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    literal += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else {
                literal += c;
            }
        }
        return literal;
    }

    QString integer = value.integerDigits();
    // For example, "000" with 7 gives "007".
    if (integer.size() < l.minInteger)
        integer.prepend(QString(l.minInteger - integer.size(), QLatin1Char('0')));
    QString fraction = value.fractionDigits(l.maxDecimals);
    // Trailing zeros past the required decimals are dropped. For example, "0.0##" with 1.5 gives
    // fraction "500", cut to "5".
    while (fraction.size() > l.minDecimals && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);

    const QString groupSep = thousandSeparator();
    const qsizetype intLen = integer.size();
    QString out;
    // Only the first section prints a sign itself, and a value that rounded to zero gets none.
    if (withSign && value.negative && !value.isZero())
        out += QLatin1Char('-');
    // Placeholder k (0-based) of the integer part shows digit k - (places - length); the first
    // placeholder also shows every digit that has no placeholder of its own.
    auto emitDigit = [&](qsizetype index) {
        out += integer.at(index);
        const qsizetype remaining = intLen - 1 - index;
        // A separator follows a digit whenever the number of digits after it is a non-zero
        // multiple of 3.
        if (l.thousands && remaining > 0 && remaining % 3 == 0)
            out += groupSep;
    };
    QChar quote;
    bool afterPoint = false;
    int integerPlace = 0;
    int fractionPlace = 0;
    // offset is how many more integer digits there are than placeholders; it is negative when
    // placeholders outnumber digits.
    const qsizetype offset = intLen - l.integerPlaces;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                if (fractionPlace < fraction.size())
                    out += fraction.at(fractionPlace);
                ++fractionPlace;
            } else {
                if (integerPlace == 0)
                    for (qsizetype k = 0; k < offset; ++k)
                        emitDigit(k);
                const qsizetype index = integerPlace + offset;
                // A placeholder with no digit prints nothing. For example, "#0" with 5 (offset -1)
                // prints nothing at '#' and "5" at '0'.
                if (index >= 0)
                    emitDigit(index);
                ++integerPlace;
            }
        } else if (c == QLatin1Char('.')) {
            // Only the first point counts; later points are ignored.
            if (!afterPoint) {
                // A pattern whose point comes before any digit still prints the integer digits.
                if (integerPlace == 0)
                    for (qsizetype k = 0; k < intLen; ++k)
                        emitDigit(k);
                // The separator is left out when no fraction digits remain. For example, "0.##"
                // with 3 prints "3".
                if (!fraction.isEmpty())
                    out += decimalSeparator();
                afterPoint = true;
            }
        } else if (c == QLatin1Char(',')) {
            // thousands marker, not printed
        } else {
            // Everything else is literal, such as '$', '(', ')', a blank or '%'.
            out += c;
        }
    }
    return out;
}

QString generalOf(const Decimal &d);

QString formatDecimal(const QString &format, Decimal value)
{
    const QStringList parts = sections(format);
    QString section = parts.at(0);
    bool withSign = true;
    // A negative value takes the second section when it is present and not empty; that section
    // writes its own sign, for example "(#,0.00)".
    if (value.negative && parts.size() > 1 && !parts.at(1).isEmpty()) {
        section = parts.at(1);
        withSign = false;
    }
    SectionLayout layout = layoutOf(section);
    Decimal rounded = value;
    rounded.roundTo(layout.maxDecimals);
    // The zero section is chosen by the rounded result. For example, with three sections and 2
    // decimals, 0.001 rounds to 0 and prints the third section.
    if (rounded.isZero() && parts.size() > 2 && !parts.at(2).isEmpty()) {
        section = parts.at(2);
        layout = layoutOf(section);
        rounded = value;
        rounded.roundTo(layout.maxDecimals);
    }
    // A section with nothing in it, such as the first part of ";x" for a positive value, falls
    // back to the general form.
    if (section.isEmpty())
        return generalOf(value); // a pattern with nothing in its section: the general form
    return applySection(section, layout, rounded, withSign);
}

QString generalOf(const Decimal &d)
{
    if (d.isZero())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    const QString point = decimalSeparator();
    // Exponent form is used outside 15 integer digits or beyond four leading fraction zeros. For
    // example, 1e20 gives "1E20", 0.00001 gives "0.00001" and 0.000001 gives "1E-6".
    if (d.exponent > 15 || d.exponent < -4) {
        out += d.digits.at(0);
        if (d.digits.size() > 1)
            out += point + d.digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.exponent - 1);
        return out;
    }
    const QString integer = d.integerDigits();
    out += integer.isEmpty() ? QStringLiteral("0") : integer;
    // The digits beyond the point. For example, "12345" with exponent 4 gives 1 decimal, so
    // 1234.5.
    const qsizetype decimals = d.digits.size() - d.exponent;
    if (decimals > 0)
        out += point + d.fractionDigits(static_cast<int>(decimals));
    return out;
}

QString integerText(const Decimal &d)
{
    if (d.isZero())
        return QStringLiteral("0");
    // Integer decimals hold only digits before the point, so no fraction is possible here.
    return (d.negative ? QStringLiteral("-") : QString()) + d.integerDigits();
}

bool isIntegerVariant(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

// The value as a decimal: integers exactly, everything else through a float. False when the
// value is not a number.
bool toDecimal(const QVariant &v, Decimal &out, long double &asFloat)
{
    if (isIntegerVariant(v)) {
        // Unsigned 64-bit values are handled apart so values above the int64 maximum stay exact.
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
            const qulonglong u = v.toULongLong();
            out.digits = QString::number(u);
            out.exponent = static_cast<int>(out.digits.size());
            out.negative = false;
            out.trim();
            asFloat = static_cast<long double>(u);
            return true;
        }
        const qlonglong i = v.toLongLong();
        out = Decimal::fromInteger(i);
        asFloat = static_cast<long double>(i);
        return true;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A value that does not convert, such as non-numeric text, yields no text.
    if (!ok)
        return false;
    asFloat = d;
    out = Decimal::fromFloat(d);
    return true;
}

QString nonFinite(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString formatNumber(const QString &f, TppDataType t, const QVariant &v)
{
    Decimal decimal;
    long double asFloat = 0;
    if (!toDecimal(v, decimal, asFloat))
        return {};
    // Only floating values can be NaN or infinite; integers are always finite.
    if (!std::isfinite(asFloat) && !isIntegerVariant(v))
        return nonFinite(asFloat);
    // A '$' anywhere switches to the locale's currency text. The decimals count every character
    // after the first section's first point: "$#,0.00;($#,0.00)" gives 2 and "$#,0" gives 0.
    if (f.contains(QLatin1Char('$'))) {
        // The decimals are those of the first section; a point that only a later section holds
        // gives none (not the whole section's length).
        const QString first = f.section(QLatin1Char(';'), 0, 0);
        const qsizetype point = first.indexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : static_cast<int>(first.size() - point - 1);
        return ppFormatCurrency(asFloat, decimals);
    }
    if (!f.isEmpty())
        return formatDecimal(f, decimal);
    if (t == dtCurrency)
        return ppFormatCurrency(asFloat, -1);
    // Integers print every digit, however many: never through a double, never in exponent form.
    return isIntegerVariant(v) ? integerText(decimal) : generalOf(decimal);
}

QDateTime toDateTime(const QVariant &v, bool &ok)
{
    ok = true;
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    // A bare date or time has no zone: kept in UTC, so no local-time conversion runs for it.
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    // A bare time is placed on day 0 (1899-12-30), the same day blank-when-zero tests for.
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
    default: break;
    }
    const QDateTime parsed = v.toDateTime();
    // Any other type is parsed through QVariant, and an invalid result reports failure.
    ok = parsed.isValid();
    return parsed;
}

} // namespace

// --- locale formats ---

QString ppConvertQtDateTimeFormat(const QString &qtFormat)
{
    // Converts a Qt date-time pattern into this language. For example, "dd.MM.yyyy" becomes
    // "dd.mm.yyyy", "h:mm AP" becomes "h:nn AM/PM", and letters with no meaning become
    // double-quoted literals.
    QString out;
    const qsizetype n = qtFormat.size();
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype k = 0;
        while (i + k < n && qtFormat.at(i + k) == c)
            ++k;
        return k;
    };
    auto literal = [&](const QString &text) {
        if (!text.isEmpty())
            out += QLatin1Char('"') + text + QLatin1Char('"');
    };
    while (i < n) {
        const QChar c = qtFormat.at(i);
        if (c == QLatin1Char('\'')) {
            // '' is a quote; '...' literal text with '' for a quote inside.
            QString text;
            ++i;
            if (i < n && qtFormat.at(i) == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                ++i;
                continue;
            }
            while (i < n) {
                if (qtFormat.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && qtFormat.at(i + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += qtFormat.at(i++);
            }
            literal(text);
            continue;
        }
        // Unlike count in formatDateTimeInto, run is case-sensitive, because Qt gives M and m
        // different meanings.
        const qsizetype k = run(c);
        switch (c.unicode()) {
        // Day runs are capped at four, so a converted pattern never holds the named "ddddd"
        // formats.
        case 'd': out += QString(std::min<qsizetype>(k, 4), QLatin1Char('d')); break;
        case 'M': out += QString(std::min<qsizetype>(k, 4), QLatin1Char('m')); break;
        // Three y's become four, matching how the formatter prints any run of three or more.
        case 'y': out += k <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case 'h':
        // Both hour letters map to 'h'; whether hours count to 12 then depends only on an AM/PM
        // marker being present.
        case 'H': out += QString(std::min<qsizetype>(k, 2), QLatin1Char('h')); break;
        case 'm': out += QString(std::min<qsizetype>(k, 2), QLatin1Char('n')); break;
        case 's': out += QString(std::min<qsizetype>(k, 2), QLatin1Char('s')); break;
        case 'z': out += k >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
        case 'A':
        case 'a': {
            // "AP"/"ap" or "A"/"a": the marker in the letter case asked for.
            const bool upper = c == QLatin1Char('A');
            // used covers the A's and one following 'p' or 'P', so "AP" and "A" both become a
            // single marker.
            qsizetype used = k;
            if (i + k < n && qtFormat.at(i + k).toLower() == QLatin1Char('p'))
                ++used;
            out += upper ? QStringLiteral("AM/PM") : QStringLiteral("am/pm");
            i += used;
            continue;
        }
        case 't':
            // Time zones are not part of the format language: drop the zone and the blank before it.
            if (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            break;
        default:
            // Letters with no meaning and double quotes are wrapped as literals; other characters
            // such as '.', '/' and ':' are copied, and the formatter later prints '/' and ':' as
            // locale separators.
            if (c.isLetter() || c == QLatin1Char('"'))
                literal(QString(k, c));
            else
                out += QString(k, c);
            break;
        }
        i += k;
    }
    return out;
}

QString ppShortDateFormat()
{
    // Each named format is converted again from the current locale on every call.
    return ppConvertQtDateTimeFormat(locale().dateFormat(QLocale::ShortFormat));
}

QString ppLongDateFormat()
{
    return ppConvertQtDateTimeFormat(locale().dateFormat(QLocale::LongFormat));
}

QString ppShortTimeFormat()
{
    return ppConvertQtDateTimeFormat(locale().timeFormat(QLocale::ShortFormat));
}

QString ppLongTimeFormat()
{
    return ppConvertQtDateTimeFormat(locale().timeFormat(QLocale::LongFormat));
}

QString ppFormatDateTime(const QString &format, const QDateTime &value)
{
    QString out;
    // An empty pattern means "c": the short date, plus the long time when the time is not
    // midnight.
    formatDateTimeInto(out, format.isEmpty() ? QStringLiteral("c") : format, value, 0);
    return out;
}

// --- numbers ---

QString ppFormatFloat(const QString &format, long double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // An empty format gives the general form, with exponent notation only for very large or very
    // small values.
    return format.isEmpty() ? generalOf(Decimal::fromFloat(value)) : formatDecimal(format, Decimal::fromFloat(value));
}

QString ppFormatInteger(const QString &format, int64_t value)
{
    // Integers stay exact whether or not a format is given.
    return format.isEmpty() ? integerText(Decimal::fromInteger(value)) : formatDecimal(format, Decimal::fromInteger(value));
}

QString ppFormatGeneral(long double value)
{
    return std::isfinite(value) ? generalOf(Decimal::fromFloat(value)) : nonFinite(value);
}

QString ppFormatCurrency(long double value, int decimals)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    // 15 significant digits first, as every floating value the report prints.
    const Decimal d = Decimal::fromFloat(value);
    const double rounded = generalOf(d).replace(decimalSeparator(), QStringLiteral(".")).toDouble();
    // An empty symbol makes Qt use the locale's own currency symbol; -1 decimals uses the locale's
    // default.
    return locale().toCurrencyString(rounded, QString(), decimals);
}

// --- edit masks ---

QString ppFormatMaskText(const QString &editMask, const QString &value)
{
    // The mask runs up to the last two ";"-separated fields when they are there.
    QString mask = editMask;
    bool keepLiterals = true;
    QChar blank = QLatin1Char('_');
    // With two ';' the mask reads as mask;keep;blank. For example, in "000\-00;0;_" the "0" drops
    // literals from the value and '_' fills empty positions. With one ';' only the keep field is
    // read, and the blank stays '_'.
    const qsizetype last = editMask.lastIndexOf(QLatin1Char(';'));
    if (last >= 0) {
        const qsizetype previous = editMask.lastIndexOf(QLatin1Char(';'), last - 1);
        if (previous >= 0) {
            mask = editMask.left(previous);
            keepLiterals = editMask.mid(previous + 1, last - previous - 1).trimmed() != QStringLiteral("0");
            if (last + 1 < editMask.size())
                blank = editMask.at(last + 1);
        } else {
            mask = editMask.left(last);
            keepLiterals = editMask.mid(last + 1).trimmed() != QStringLiteral("0");
        }
    }

    // The mask as a list of positions: a literal character or an input position.
    struct Position {
        QChar literal; // null for an input position
        int letterCase = 0; // 1 upper, -1 lower
    };
    std::vector<Position> positions;
    bool reverse = false;
    int letterCase = 0;
    // '!' anywhere makes the mask fill from the right. '>' turns on upper case, '<' lower case,
    // and "><" turns case changes off; a backslash makes the next character literal.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '!': reverse = true; break;
        case '>':
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('<')) {
                letterCase = 0;
                ++i;
            } else {
                letterCase = 1;
            }
            break;
        case '<': letterCase = -1; break;
        case '\\':
            if (i + 1 < mask.size())
                positions.push_back({mask.at(++i), 0});
            break;
        case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
            positions.push_back({QChar(), letterCase});
            break;
        case ':': positions.push_back({timeSeparator(), 0}); break;
        case '/': positions.push_back({dateSeparator(), 0}); break;
        case '_': positions.push_back({QLatin1Char(' '), 0}); break;
        default: positions.push_back({c, 0}); break;
        }
    }

    // The characters that go into input positions, in order.
    QString input;
    // When literals are kept, the value holds them too. A value character equal to the literal at
    // that position is skipped. For example, "123-45-6789" against "000\-00\-0000" gives input
    // "123456789".
    if (keepLiterals) {
        qsizetype v = 0;
        for (const Position &p : positions) {
            if (v >= value.size())
                break;
            if (!p.literal.isNull()) {
                if (value.at(v) == p.literal)
                    ++v;
            } else {
                input += value.at(v++);
            }
        }
    } else {
        input = value;
    }
    qsizetype inputCount = 0;
    for (const Position &p : positions)
        if (p.literal.isNull())
            ++inputCount;
    // Characters beyond the number of input positions are dropped.
    if (input.size() > inputCount)
        input.truncate(inputCount);
    // A reversed mask fills from the right: the missing characters are the first ones.
    const qsizetype missing = inputCount - input.size();

    QString out;
    qsizetype slot = 0;
    for (const Position &p : positions) {
        if (!p.literal.isNull()) {
            out += p.literal;
            continue;
        }
        // Reversed, the first missing positions print the blank. For example, "!99999;0; " with
        // "42" gives three blanks and then "42".
        const qsizetype index = reverse ? slot - missing : slot;
        ++slot;
        if (index < 0 || index >= input.size()) {
            out += blank;
            continue;
        }
        const QChar c = input.at(index);
        out += p.letterCase > 0 ? c.toUpper() : p.letterCase < 0 ? c.toLower() : c;
    }
    return out;
}

// --- TppDisplayFormat ---

QString TppDisplayFormat::Format(const QString &f, TppDataType t, const QVariant &v)
{
    // A missing or null value prints nothing, whatever the type.
    if (!v.isValid() || v.isNull())
        return {};
    switch (t) {
    case dtBoolean: {
        if (!f.isEmpty() && v.typeId() == QMetaType::Bool) {
            const qsizetype semicolon = f.indexOf(QLatin1Char(';'));
            // For example, "Yes;No" prints Yes or No. "OK;" prints nothing for false, and a format
            // without ';' prints itself for true and nothing for false.
            const QString trueText = semicolon < 0 ? f : f.left(semicolon);
            const QString falseText = semicolon < 0 ? QString() : f.mid(semicolon + 1);
            return v.toBool() ? trueText : falseText;
        }
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        // A boolean field holding some other type prints that value's own string.
        return v.toString();
    }
    case dtDate:
    case dtTime:
    case dtDateTime: {
        bool ok = false;
        const QDateTime dt = toDateTime(v, ok);
        if (!ok)
            return {};
        if (!f.isEmpty())
            return ppFormatDateTime(f, dt);
        // Without a format, dates use the short date, times the long time, and date-times "c".
        if (t == dtDate)
            return ppFormatDateTime(ppShortDateFormat(), dt);
        if (t == dtTime)
            return ppFormatDateTime(ppLongTimeFormat(), dt);
        return ppFormatDateTime(QString(), dt);
    }
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLargeInt:
    case dtLongint: return formatNumber(f, t, v);
    case dtChar:
    case dtString:
    case dtMemo:
    case dtGUID: {
        const QString text = v.toString();
        // For strings, a format is read as an edit mask.
        return f.isEmpty() ? text : ppFormatMaskText(f, text);
    }
    // Types with no case here, such as blobs, print nothing.
    default: return {};
    }
}

void TppDisplayFormat::GetDisplayFormats(TppDataType dataType, QList<std::pair<QString, QString>> &list)
{
    // Samples show each format applied to a fixed value, so the designer's list reads as output.
    const QDateTime sampleDate(QDate(2026, 3, 14), QTime(15, 9, 26));
    // Each entry pairs the text shown to the designer with the format itself; dates and times are
    // shown applied to one fixed sample.
    auto dates = [&] {
        for (const char *f : {"m/d/yy", "mm/dd/yy", "mm/dd/yyyy", "d-mmm-yy", "dd-mmm-yy", "mmmm d, yyyy", "m/d", "mmm-yy", "mmmm-yy"})
            list.append({ppFormatDateTime(QString::fromLatin1(f), sampleDate), QString::fromLatin1(f)});
    };
    switch (dataType) {
    case dtBoolean:
        // Boolean formats are shown as written, since their output is the format text itself.
        for (const char *f : {"Yes;No", "Y;N", "True;False", "T;F", "OK;", "Done;", ";Not OK", ";Not Done"})
            list.append({QString::fromLatin1(f), QString::fromLatin1(f)});
        break;
    case dtDate: dates(); break;
    case dtTime:
        for (const char *f : {"h:nn AM/PM", "h:nn", "h:nn:ss AM/PM", "h:nn:ss"})
            list.append({ppFormatDateTime(QString::fromLatin1(f), sampleDate), QString::fromLatin1(f)});
        break;
    case dtDateTime:
        for (const char *f : {"m/d/yy h:nn:ss AM/PM", "m/d/yy h:nn:ss"})
            list.append({ppFormatDateTime(QString::fromLatin1(f), sampleDate), QString::fromLatin1(f)});
        dates();
        break;
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLargeInt:
    case dtLongint:
        // Number formats are shown applied to -1234.5 as a double. For example, "#,0.00;(#,0.00)"
        // shows as (1,234.50), with the locale's separators.
        for (const char *f : {"#,0;-#,0", "#,0.00;-#,0.00", "#,0.00;(#,0.00)", "$#,0.00;($#,0.00)", "$#,0.00;-$#,0.00",
                              "$#,0;-$#,0", "$#,0;($#,0)", "0 %", "0.00 %"})
            list.append({Format(QString::fromLatin1(f), dtDouble, -1234.5), QString::fromLatin1(f)});
        break;
    case dtChar:
    case dtString:
    case dtMemo:
    case dtGUID: {
        // Masks are listed under a readable name. Each ends in ";0; ", so literals are not kept in
        // the value and empty positions print as blanks.
        const std::pair<const char *, const char *> masks[] = {
            {"Phone", "!\\(999\\)\\ 000\\-0000;0; "}, {"Extension", "!99999;0; "},
            {"Social Security", "000\\-00\\-0000;0; "}, {"Short Zip Code", "00000;0; "},
            {"Long Zip Code", "00000\\-9999;0; "}, {"Date", "!99/99/00;0; "},
            {"Long Time", "!90:00:00\\ >LL;0; "}, {"Short Time", "!90:00;0; "}};
        for (const auto &[sample, mask] : masks)
            list.append({QString::fromLatin1(sample), QString::fromLatin1(mask)});
        break;
    }
    default: break;
    }
}
