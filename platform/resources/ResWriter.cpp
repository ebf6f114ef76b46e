#include "platform/resources/ResWriter.h"

#include <QtEndian>

namespace plat {

namespace {

constexpr uint16_t kTypeString = 6;
constexpr uint16_t kStringFlags = 0x1030;

void put16(QByteArray &out, uint16_t v)
{
    const uint16_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void put32(QByteArray &out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

void pad4(QByteArray &out)
{
    while (out.size() % 4 != 0)
        out.append('\0');
}

// Header of one resource with an ordinal type and name.
void putHeader(QByteArray &out, uint32_t dataSize, uint16_t type, uint16_t name, uint16_t flags,
               uint16_t language)
{
    put32(out, dataSize);
    put32(out, 32); // header size
    put16(out, 0xFFFF);
    put16(out, type);
    put16(out, 0xFFFF);
    put16(out, name);
    put32(out, 0); // data version
    put16(out, flags);
    put16(out, language);
    put32(out, 0); // version
    put32(out, 0); // characteristics
}

} // namespace

QByteArray writeStringTableRes(const StringTable &table, uint16_t languageId)
{
    QByteArray out;
    putHeader(out, 0, 0, 0, 0, 0);

    auto it = table.begin();
    while (it != table.end()) {
        const int block = it->first / 16;
        QString texts[16];
        for (; it != table.end() && it->first / 16 == block; ++it) {
            if (it->second.size() > 0xFFFF)
                throw ResFormatError("string " + std::to_string(it->first) + " has "
                                     + std::to_string(it->second.size())
                                     + " code units; a resource string holds at most 65535");
            texts[it->first % 16] = it->second;
        }
        QByteArray data;
        for (const QString &t : texts) {
            put16(data, uint16_t(t.size()));
            for (const QChar c : t)
                put16(data, c.unicode());
        }
        putHeader(out, uint32_t(data.size()), kTypeString, uint16_t(block + 1), kStringFlags, languageId);
        out += data;
        pad4(out);
    }
    return out;
}

} // namespace plat
