/*
 * Converts between text and the bytes of a single- or multi-byte code page, through two
 * implementations of CodePage::Impl behind a shared pointer. Windows1252 works from the 32-entry
 * table for 0x80-0x9F and its reverse hash; all other bytes map to the code point of the same
 * value. SystemCodePage asks the system's converters, caching each code point's bytes for the
 * length of one encode call. Both walk the input through forEachCodePoint, so a surrogate pair is
 * one unit of replacement. A process-wide slot, guarded by one mutex, holds the ANSI code page
 * that other text code uses by default.
 */
#include "platform/text/CodePage.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <mutex>

namespace plat {

namespace {

// Windows-1252 0x80-0x9F; the five bytes Windows leaves undefined map to the C1 control of the
// same value, as MultiByteToWideChar does.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Calls f(codePoint) for each code point; a lone surrogate is passed as itself.
template <typename F>
void forEachCodePoint(QStringView text, F f)
{
    // Indices are UTF-16 units. A pair is only recognised when its low half exists, so a high
    // surrogate in the last unit is passed on alone.
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Example: the units D83D DE00 give one call with 0x1F600, and i steps past both units.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            f(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else {
            f(char32_t(c));
        }
    }
}

// Used by encodeOne to reject surrogates before the converters are asked, so a lone surrogate in
// the text always becomes "?".
bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

} // namespace

// The per-code-page behaviour. CodePage holds it as shared_ptr to const, so copies of a CodePage
// share one instance and only call its const members.
struct CodePage::Impl {
    virtual ~Impl() = default;
    virtual QByteArray name() const = 0;
    virtual Encoded encode(QStringView text) const = 0;
    virtual QString decode(QByteArrayView bytes) const = 0;
};

namespace {

class Windows1252 final : public CodePage::Impl {
public:
    // Fills the reverse map from the table once per instance. windows1252() builds a single
    // instance for the process.
    Windows1252()
    {
        for (int b = 0; b < 32; ++b)
            FReverse.insert(kHigh1252[b], char(0x80 + b));
    }
    QByteArray name() const override { return "windows-1252"; }

    Encoded encode(QStringView text) const override
    {
        Encoded out;
        // Each UTF-16 unit yields at most one byte, because a pair yields one byte or one "?". The
        // reserve is therefore an upper bound.
        out.bytes.reserve(text.size());
        forEachCodePoint(text, [&](char32_t cp) {
            // ASCII and 0xA0-0xFF are the same number in the code page and in Unicode, so they
            // need no lookup.
            if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
                out.bytes.append(char(cp));
                return;
            }
            // The reverse map is keyed by 16-bit units, so a code point above U+FFFF, such as
            // U+1F600, skips the lookup, becomes one "?" and adds one to replaced.
            const auto it = cp <= 0xFFFF ? FReverse.constFind(char16_t(cp)) : FReverse.constEnd();
            if (it != FReverse.constEnd()) {
                out.bytes.append(*it);
            } else {
                out.bytes.append('?');
                ++out.replaced;
            }
        });
        return out;
    }

    QString decode(QByteArrayView bytes) const override
    {
        // Exactly one UTF-16 unit is written per byte, so every unit of the uninitialised string
        // gets filled.
        QString out(bytes.size(), Qt::Uninitialized);
        QChar *dst = out.data();
        for (const char byte : bytes) {
            const auto b = static_cast<unsigned char>(byte);
            *dst++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t(b));
        }
        return out;
    }

private:
    // Maps each table character back to its byte (0x80 + its index). It is read-only after
    // construction.
    QHash<char16_t, char> FReverse;
};

// Any other code page through the system's converters. The converters' own substitution byte
// differs between code pages (often 0x1A), so a code point counts as representable only when
// its bytes decode back to it; otherwise it becomes "?".
class SystemCodePage final : public CodePage::Impl {
public:
    explicit SystemCodePage(QByteArray name) : FName(std::move(name)) {}
    QByteArray name() const override { return FName; }

    // Bytes below 0x80 are written as themselves without asking the converter. Every other code
    // point is converted once per call and the result is kept in known. An empty entry marks a
    // code point the code page cannot hold.
    Encoded encode(QStringView text) const override
    {
        Encoded out;
        QHash<char32_t, QByteArray> known;
        forEachCodePoint(text, [&](char32_t cp) {
            if (cp < 0x80) {
                out.bytes.append(char(cp));
                return;
            }
            auto it = known.constFind(cp);
            if (it == known.constEnd())
                it = known.insert(cp, encodeOne(cp));
            if (it->isEmpty()) {
                out.bytes.append('?');
                ++out.replaced;
            } else {
                out.bytes.append(*it);
            }
        });
        return out;
    }

    QString decode(QByteArrayView bytes) const override
    {
        // A fresh decoder per call, so no partial sequence carries over from an earlier call.
        // ConvertInitialBom keeps a leading mark as U+FEFF instead of dropping it.
        QStringDecoder decoder(FName.constData(), QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }

private:
    // The code point's bytes, or empty when the code page cannot hold it.
    QByteArray encodeOne(char32_t cp) const
    {
        if (isSurrogate(cp))
            return {};
        // One code point is encoded on its own, so its bytes can be checked in isolation by the
        // round trip below.
        const QString original = QString::fromUcs4(&cp, 1);
        QStringEncoder encoder(FName.constData());
        const QByteArray bytes = encoder.encode(original);
        if (encoder.hasError() || bytes.isEmpty())
            return {};
        QStringDecoder decoder(FName.constData(), QStringConverter::Flag::ConvertInitialBom);
        const QString back = decoder.decode(bytes);
        // The code point counts only if its bytes decode back to the same string. For example, a
        // substitution byte that decodes to some other character fails this test, the result is
        // empty, and encode writes "?".
        return (!decoder.hasError() && back == original) ? bytes : QByteArray();
    }

    QByteArray FName;
};

// Guards the ANSI slot for both ansiCodePage and setAnsiCodePage.
std::mutex gAnsiMutex;

CodePage &ansiSlot()
{
    // Function-local static, created on first use and starting as the built-in Windows-1252. Both
    // callers hold the mutex before reaching it.
    static CodePage slot = CodePage::windows1252();
    return slot;
}

} // namespace

CodePage CodePage::windows1252()
{
    // One shared instance for the whole process, so the reverse table is built once. Its
    // initialisation is thread-safe under C++ static rules.
    static const auto impl = std::make_shared<const Windows1252>();
    return CodePage(impl);
}

CodePage CodePage::byName(const QByteArray &name)
{
    // The comparison ignores surrounding spaces and letter case: " CP1252 " also yields the
    // built-in table.
    const QByteArray lower = name.trimmed().toLower();
    if (lower == "windows-1252" || lower == "1252" || lower == "cp1252")
        return windows1252();
    // The name's validity is tested by constructing an encoder. A whitespace-only name is rejected
    // as unknown.
    QStringEncoder probe(name.constData());
    if (name.trimmed().isEmpty() || !probe.isValid())
        throw TextError("Unknown code page: \"" + name.toStdString() + "\"");
    // The trimmed name is stored and later passed to every encoder and decoder this code page
    // creates.
    return CodePage(std::make_shared<const SystemCodePage>(name.trimmed()));
}

QByteArray CodePage::name() const { return d->name(); }
Encoded CodePage::encode(QStringView text) const { return d->encode(text); }
QString CodePage::decode(QByteArrayView bytes) const { return d->decode(bytes); }

CodePage ansiCodePage()
{
    std::lock_guard lock(gAnsiMutex);
    // Returns a copy taken under the lock. The copy shares the Impl, so a later setAnsiCodePage
    // does not change a code page a caller already holds.
    return ansiSlot();
}

void setAnsiCodePage(const CodePage &codePage)
{
    std::lock_guard lock(gAnsiMutex);
    ansiSlot() = codePage;
}

} // namespace plat
