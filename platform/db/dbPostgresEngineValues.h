// Values between the server and this side, for the server's session: a result's row read from
// the server's text form into cells, and parameters written in the text form the server takes.
#pragma once

#include "platform/db/dbConnection.h"

#include <QByteArray>
#include <QVariant>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace plat::db::postgres {

// Type identifiers of the server's built-in types.
inline constexpr Oid oidBool = 16;
inline constexpr Oid oidBytea = 17;
inline constexpr Oid oidInt8 = 20;
inline constexpr Oid oidInt2 = 21;
inline constexpr Oid oidInt4 = 23;
inline constexpr Oid oidOid = 26;
inline constexpr Oid oidFloat4 = 700;
inline constexpr Oid oidFloat8 = 701;
inline constexpr Oid oidDate = 1082;
inline constexpr Oid oidTimestamp = 1114;
inline constexpr Oid oidTimestampTz = 1184;
inline constexpr Oid oidNumeric = 1700;

// One row of a result as cells, converted from the server's text form. A cell points into the
// result or into this, so it lives until the next row is read or the result is cleared.
class RowCells
{
public:
    void read(const PGresult *result, int row)
    {
        const int fields = PQnfields(result);
        const auto count = static_cast<size_t>(fields);
        m_cells.assign(count, StoredCell{});
        m_texts.resize(count);
        m_bytes.resize(count);
        for (int c = 0; c < fields; ++c) {
            StoredCell &cell = m_cells[static_cast<size_t>(c)];
            if (PQgetisnull(result, row, c))
                continue;
            const char *text = PQgetvalue(result, row, c);
            const int length = PQgetlength(result, row, c);
            switch (PQftype(result, c)) {
            case oidBool:
                // The file stores Booleans as 0 and 1; reading them the same keeps expressions alike.
                cell.type = StoredCell::Type::Integer;
                cell.integer = text[0] == 't' ? 1 : 0;
                break;
            case oidInt2:
            case oidInt4:
            case oidInt8:
            case oidOid:
                cell.type = StoredCell::Type::Integer;
                cell.integer = QByteArray::fromRawData(text, length).toLongLong();
                break;
            case oidFloat4:
            case oidFloat8:
            case oidNumeric:
                cell.type = StoredCell::Type::Real;
                cell.real = QByteArray::fromRawData(text, length).toDouble();
                break;
            case oidBytea: {
                size_t size = 0;
                auto &bytes = m_bytes[static_cast<size_t>(c)];
                bytes.reset(PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size));
                cell.type = StoredCell::Type::Blob;
                cell.data = reinterpret_cast<const char *>(bytes.get());
                cell.size = static_cast<qsizetype>(size);
                break;
            }
            case oidDate:
            case oidTimestamp:
            case oidTimestampTz: {
                // ISO form, as the file keeps its dates.
                std::string &iso = m_texts[static_cast<size_t>(c)];
                iso.assign(text, static_cast<size_t>(length));
                std::replace(iso.begin(), iso.end(), ' ', 'T');
                cell.type = StoredCell::Type::Text;
                cell.data = iso.data();
                cell.size = static_cast<qsizetype>(iso.size());
                break;
            }
            default:
                cell.type = StoredCell::Type::Text;
                cell.data = text;
                cell.size = length;
                break;
            }
        }
    }

    const StoredCell *cells() const { return m_cells.data(); }
    int count() const { return static_cast<int>(m_cells.size()); }

    // The row as values (NULL as a null value).
    ResultRow values() const
    {
        ResultRow row;
        row.reserve(m_cells.size());
        for (const StoredCell &cell : m_cells)
            row.push_back(storedCellValue(cell));
        return row;
    }

private:
    struct FreeBytes
    {
        void operator()(unsigned char *bytes) const { PQfreemem(bytes); }
    };
    std::vector<StoredCell> m_cells;
    std::vector<std::string> m_texts;
    std::vector<std::unique_ptr<unsigned char, FreeBytes>> m_bytes;
};

// The server's type for a parameter (0: let the server tell).
Oid parameterType(const QVariant &value);
// A parameter in the server's text form.
QByteArray parameterText(const QVariant &value);

// Bound parameters in the form the client library takes; the texts live as long as this does.
struct BoundParameters
{
    explicit BoundParameters(const QVariantList &params)
    {
        texts.reserve(static_cast<size_t>(params.size()));
        for (const QVariant &value : params)
            texts.push_back(value.isNull() ? QByteArray() : parameterText(value));
        for (qsizetype i = 0; i < params.size(); ++i)
            pointers.push_back(params.at(i).isNull() ? nullptr : texts[static_cast<size_t>(i)].constData());
    }
    int count() const { return static_cast<int>(pointers.size()); }
    const char *const *values() const { return pointers.empty() ? nullptr : pointers.data(); }

    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
};

} // namespace plat::db::postgres
