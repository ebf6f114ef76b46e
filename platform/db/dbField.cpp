/*
 * Maps declared SQL type text to a field kind and size, and reads or writes one column of the
 * dataset's current record. Every read asks the dataset for the value at this field's index and
 * converts that variant for the accessor, so a null reads as empty text, 0, false or an invalid
 * date. Writes pass the field itself to the dataset. Boolean display texts in "yes;no" form are
 * split on ';' both when reading and when writing.
 */
#include "platform/db/dbField.h"

#include "platform/db/dbDataset.h"
#include "platform/db/dbValue.h"

#include <QRegularExpression>

#include <cmath>

namespace plat::db {

FieldType fieldTypeFromDeclared(const QString &declaredType)
{
    // Captures the base name and the first number in parentheses and ignores any scale:
    // "varchar(40)" gives VARCHAR and 40, and "NUMERIC(10,2)" gives NUMERIC and 10, which later
    // becomes Float with the size dropped.
    static const QRegularExpression sized(QStringLiteral(R"(^\s*([A-Za-z ]+?)\s*\(\s*(\d+)\s*(?:,\s*\d+\s*)?\)\s*$)"));
    QString base = declaredType.trimmed().toUpper();
    int size = 0;
    // The pattern allows surrounding blanks itself, so it is matched against the untrimmed text.
    const QRegularExpressionMatch match = sized.match(declaredType);
    if (match.hasMatch()) {
        base = match.captured(1).toUpper();
        size = match.captured(2).toInt();
    }
    if (base.isEmpty())
        return {FieldKind::Unknown, 0};
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL") || base == QLatin1String("BIT")
        || base == QLatin1String("YESNO"))
        return {FieldKind::Boolean, 0};
    // BIGINT and its aliases must be tested before the "INT" substring test below, which would
    // otherwise make them Integer.
    if (base == QLatin1String("BIGINT") || base == QLatin1String("INT64") || base == QLatin1String("LARGEINT"))
        return {FieldKind::LargeInt, 0};
    if (base.contains(QLatin1String("INT")))
        return {FieldKind::Integer, 0};
    if (base == QLatin1String("CURRENCY") || base == QLatin1String("MONEY"))
        return {FieldKind::Currency, 0};
    if (base.contains(QLatin1String("DATE")) || base.contains(QLatin1String("TIME")))
        return {FieldKind::DateTime, 0};
    if (base == QLatin1String("BLOB") || base.contains(QLatin1String("BINARY")))
        return {FieldKind::Blob, 0};
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("TEXT"))
        || base.contains(QLatin1String("CLOB")) || base == QLatin1String("MEMO") || base == QLatin1String("STRING")) {
        // "VARCHAR(40)" becomes String of size 40, while "TEXT" or an unsized "VARCHAR" becomes
        // Memo.
        if (size > 0)
            return {FieldKind::String, size};
        return {FieldKind::Memo, 0};
    }
    // The substrings "FLOA" and "DOUB" also catch forms such as FLOAT8 and DOUBLE PRECISION.
    if (base.contains(QLatin1String("REAL")) || base.contains(QLatin1String("FLOA"))
        || base.contains(QLatin1String("DOUB")) || base == QLatin1String("NUMERIC")
        || base == QLatin1String("DECIMAL"))
        return {FieldKind::Float, 0};
    return {FieldKind::Unknown, 0};
}

Field::Field(Dataset &dataset, int index, QString name, FieldType type, QString origin)
    : m_dataset(dataset), m_index(index), m_name(std::move(name)), m_type(type), m_origin(std::move(origin))
{
}

int Field::displayWidth() const
{
    switch (m_type.kind) {
    case FieldKind::String:
        // Width follows the declared text length, while every other kind gets a fixed character
        // count.
        return m_type.size;
    case FieldKind::Boolean:
        return 5;
    case FieldKind::LargeInt:
        return 15;
    case FieldKind::DateTime:
        return 18;
    default:
        return 10;
    }
}

FieldAlignment Field::alignment() const
{
    switch (m_type.kind) {
    case FieldKind::Integer:
    case FieldKind::LargeInt:
    case FieldKind::Float:
    case FieldKind::Currency:
        return FieldAlignment::Right;
    default:
        return FieldAlignment::Left;
    }
}

bool Field::isNull() const
{
    return m_dataset.currentIsNull(m_index);
}

QVariant Field::value() const
{
    return m_dataset.currentValue(m_index);
}

QString Field::asString() const
{
    const QVariant v = m_dataset.currentValue(m_index);
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool: {
        const bool b = v.toBool();
        if (hasDisplayValues()) {
            // With "yes;no", true gives "yes" and false gives "no". A missing second part makes
            // false read as an empty string, because QStringList::value returns a default for an
            // absent index.
            const QStringList texts = m_displayValues.split(QLatin1Char(';'));
            return b ? texts.value(0) : texts.value(1);
        }
        return b ? QStringLiteral("True") : QStringLiteral("False");
    }
    case QMetaType::Double:
        // Uses up to 15 significant digits in 'g' form, so 0.1 prints as "0.1" rather than a long
        // binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

int32_t Field::asInteger() const
{
    // Narrows the 64-bit result, so text and doubles convert the same way here as in asLargeInt.
    return static_cast<int32_t>(asLargeInt());
}

int64_t Field::asLargeInt() const
{
    const QVariant v = m_dataset.currentValue(m_index);
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::Double)
        return static_cast<int64_t>(std::llround(v.toDouble()));
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toLongLong();
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = m_dataset.currentValue(m_index);
    return v.isNull() ? 0.0 : v.toDouble();
}

double Field::asCurrency() const
{
    return asFloat();
}

bool Field::asBoolean() const
{
    const QVariant v = m_dataset.currentValue(m_index);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        return parseBoolean(v.toString(), &ok);
    }
    // Any nonzero number counts as true.
    return v.toDouble() != 0.0 || v.toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = m_dataset.currentValue(m_index);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // Anything that is not already a date-time, including null, goes through normalizeStoredValue.
    // Only a QDateTime result is kept; anything else gives an invalid date.
    const QVariant converted = normalizeStoredValue(v, FieldKind::DateTime);
    return converted.typeId() == QMetaType::QDateTime ? converted.toDateTime() : QDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = m_dataset.currentValue(m_index);
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    // Non-binary values become the UTF-8 bytes of their text form.
    return v.toString().toUtf8();
}

void Field::setValue(const QVariant &value)
{
    m_dataset.setCurrentValue(*this, value);
}

void Field::setAsString(const QString &text)
{
    if (m_type.kind == FieldKind::Boolean && hasDisplayValues()) {
        const QStringList texts = m_displayValues.split(QLatin1Char(';'));
        // Display texts are compared without regard to case. Text matching neither of them falls
        // through and is stored as plain text.
        if (text.compare(texts.value(0), Qt::CaseInsensitive) == 0) {
            setValue(QVariant(true));
            return;
        }
        if (text.compare(texts.value(1), Qt::CaseInsensitive) == 0) {
            setValue(QVariant(false));
            return;
        }
    }
    setValue(QVariant(text));
}

} // namespace plat::db
