/*
 * Converts QVariant values between what the engine stores and what a field kind expects, and
 * compares them. All per-kind rules live in the private convert routine, which reports success
 * through `ok`. normalizeStoredValue keeps the stored value when conversion fails, while
 * convertAssignedValue raises DbError naming the value and the kind's wording from kindName.
 * isIntegral and isFloating classify values by metatype, so convert and sameValue treat numbers of
 * any width alike.
 */
#include "platform/db/dbValue.h"

#include "platform/db/dbError.h"

#include <QByteArray>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace plat::db {

namespace {

// Covers every integer metatype, char types included, so a value of any width counts as a number;
// Bool is not listed and callers test it on its own.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Tries the forms in order: ISO with milliseconds, plain ISO, then a space-separated date and
// time, then an ISO date alone, which is taken as the start of that day. An invalid result means
// no form matched.
QDateTime parseDateTime(const QString &text)
{
    QDateTime result = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDateTime::fromString(text, Qt::ISODate);
    if (!result.isValid())
        result = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!result.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            result = date.startOfDay();
    }
    return result;
}

// The conversion both directions share; answers a null QVariant in `ok` = false cases.
QVariant convert(const QVariant &v, FieldKind kind, bool *ok)
{
    *ok = true;
    // A null answers a null with `ok` left true, so a null never fails conversion for any kind.
    if (v.isNull())
        return QVariant();
    switch (kind) {
    case FieldKind::Boolean:
        if (v.typeId() == QMetaType::Bool)
            return v;
        // Any nonzero number is true: 2.5 gives true and 0.0 gives false.
        if (isIntegral(v) || isFloating(v))
            return QVariant(v.toDouble() != 0.0);
        if (v.typeId() == QMetaType::QString)
            return QVariant(parseBoolean(v.toString(), ok));
        break;
    case FieldKind::Integer: {
        if (v.typeId() == QMetaType::Bool)
            return QVariant(v.toBool() ? 1 : 0);
        if (isIntegral(v)) {
            const qlonglong n = v.toLongLong();
            // An integer outside the 32-bit range breaks to the failure path instead of being
            // truncated, so 3000000000 fails.
            if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max())
                return QVariant(static_cast<int>(n));
            break;
        }
        if (isFloating(v)) {
            const double d = v.toDouble();
            // A floating value must be finite, whole and inside the 32-bit range: 7.0 gives 7 and
            // 7.5 fails.
            if (std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<int32_t>::min()
                && d <= std::numeric_limits<int32_t>::max())
                return QVariant(static_cast<int>(d));
            break;
        }
        // Every other type falls back to its trimmed string form, so " 42 " gives 42; toInt writes
        // `ok` directly.
        const int n = v.toString().trimmed().toInt(ok);
        if (*ok)
            return QVariant(n);
        break;
    }
    case FieldKind::LargeInt: {
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        if (isIntegral(v))
            return QVariant(v.toLongLong());
        if (isFloating(v)) {
            const double d = v.toDouble();
            // The bound 9.2e18 lies below 2^63 (about 9.223e18), so the cast to qlonglong cannot
            // overflow.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return QVariant(static_cast<qlonglong>(d));
            break;
        }
        const qlonglong n = v.toString().trimmed().toLongLong(ok);
        if (*ok)
            return QVariant(n);
        break;
    }
    case FieldKind::Float:
    case FieldKind::Currency: {
        // Bool converts to 1.0 or 0.0 here, unlike the String case, which spells it out.
        if (isIntegral(v) || isFloating(v) || v.typeId() == QMetaType::Bool)
            return QVariant(v.toDouble());
        const double d = v.toString().trimmed().toDouble(ok);
        if (*ok)
            return QVariant(d);
        break;
    }
    case FieldKind::String:
    case FieldKind::Memo:
        if (v.typeId() == QMetaType::QString)
            return v;
        if (v.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(v.toByteArray()));
        if (v.typeId() == QMetaType::Bool)
            return QVariant(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        if (v.canConvert<QString>())
            return QVariant(v.toString());
        break;
    case FieldKind::DateTime: {
        if (v.typeId() == QMetaType::QDateTime)
            return v;
        if (v.typeId() == QMetaType::QDate)
            return QVariant(v.toDate().startOfDay());
        // Non-date types are parsed from their string form; text that matches no form in
        // parseDateTime fails.
        const QDateTime dt = parseDateTime(v.toString());
        if (dt.isValid())
            return QVariant(dt);
        break;
    }
    case FieldKind::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        if (v.typeId() == QMetaType::QString)
            return QVariant(v.toString().toUtf8());
        break;
    case FieldKind::Unknown:
        // Unknown kinds pass the value through unchanged and never fail.
        return v;
    }
    *ok = false;
    return QVariant();
}

// Wording for convertAssignedValue's message; String, Memo and Unknown all read as "text".
QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Boolean: return QStringLiteral("boolean");
    case FieldKind::Integer: return QStringLiteral("integer");
    case FieldKind::LargeInt: return QStringLiteral("large integer");
    case FieldKind::Float: return QStringLiteral("floating point");
    case FieldKind::Currency: return QStringLiteral("currency");
    case FieldKind::DateTime: return QStringLiteral("date and time");
    case FieldKind::Blob: return QStringLiteral("binary");
    default: return QStringLiteral("text");
    }
}

} // namespace

bool parseBoolean(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    // Only the digits "1" and "0" count as numbers, so "2" sets `ok` to false.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    *ok = false;
    return false;
}

QVariant normalizeStoredValue(const QVariant &stored, FieldKind kind)
{
    bool ok = false;
    const QVariant converted = convert(stored, kind, &ok);
    // A value that does not convert is kept as stored, so a field can still show text held in a
    // numeric column.
    return ok ? converted : stored;
}

QVariant convertAssignedValue(const QVariant &value, FieldKind kind)
{
    bool ok = false;
    const QVariant converted = convert(value, kind, &ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid %2 value").arg(value.toString(), kindName(kind)));
    return converted;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Bools and integers compare as 64-bit integers, so true equals 1 and an Int 5 equals a
    // LongLong 5.
    if ((isIntegral(a) || a.typeId() == QMetaType::Bool) && (isIntegral(b) || b.typeId() == QMetaType::Bool))
        return a.toLongLong() == b.toLongLong();
    // Mixed integer and floating values compare as doubles: 3 equals 3.0.
    if ((isIntegral(a) || isFloating(a)) && (isIntegral(b) || isFloating(b)))
        return a.toDouble() == b.toDouble();
    // Any other pair of differing types compares by string form.
    if (a.typeId() != b.typeId())
        return a.toString() == b.toString();
    return a == b;
}

} // namespace plat::db
