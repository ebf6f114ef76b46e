#include "platform/db/dbPostgresEngineValues.h"

namespace plat::db::postgres {

// A parameter's type for the server: typed where the server could not tell it from the
// statement (a Boolean selected into a Boolean column), unknown for text so the server reads
// it as the column it meets, as the file does.
Oid parameterType(const QVariant &value)
{
    if (value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return oidBool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return oidInt8;
    case QMetaType::Double:
    case QMetaType::Float:
        return oidFloat8;
    case QMetaType::QByteArray:
        return oidBytea;
    default:
        return 0;
    }
}

QByteArray parameterText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QByteArrayLiteral("\\x") + value.toByteArray().toHex();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

} // namespace plat::db::postgres
