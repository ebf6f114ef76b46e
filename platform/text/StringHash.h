// Hashing of short names (classes, properties, fields) for unordered maps on hot paths: FNV-1a
// over the UTF-16 units. It costs a few cycles a character; the seeded hash QHash uses is much
// dearer on the short keys that are looked up for every record or every object read.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace plat {

// Names compared exactly.
struct StringHash {
    size_t operator()(const QString &s) const noexcept
    {
        uint64_t hash = 14695981039346656037ull;
        for (const QChar c : s) {
            hash ^= c.unicode();
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};

// Names compared regardless of letter case (simple case folding, unit by unit), with no folded
// copy made.
struct CaseInsensitiveStringHash {
    size_t operator()(const QString &s) const noexcept
    {
        uint64_t hash = 14695981039346656037ull;
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            hash ^= u < 0x80 ? (u >= 'A' && u <= 'Z' ? u + 32 : u) : QChar::toCaseFolded(u);
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};
struct CaseInsensitiveStringEqual {
    bool operator()(const QString &a, const QString &b) const noexcept
    {
        return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

} // namespace plat
