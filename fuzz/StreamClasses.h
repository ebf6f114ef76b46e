// A small set of registered classes for the object-reader fuzzers, one property of every kind
// the streaming system knows (nested objects, collections of items holding collections, a
// reference, children), so fuzzed definitions reach every branch of reading and writing.
#pragma once

#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Registered as TFuzzPen; the width default of 1 is the same default given to its Width property
// at registration.
struct Pen {
    int32_t width = 1;
    QString style;
    int kind = 0;
    uint64_t options = 0;
};

// Its Parts collection holds Column items again, so a fuzzed definition can nest collections of
// items to any depth.
struct Column {
    QString title;
    double width = 0;
    float ratio = 0;
    QStringList notes;
    std::vector<Column> parts;
};

// The root class: each registered property kind is one of its members, while child sheets live
// outside the properties, in pages.
class Sheet : public plat::Component {
public:
    using plat::Component::Component;
    Pen pen;
    std::vector<Column> columns;
    float ratio = 0;
    double scale = 0;
    QString text;
    int64_t big = 0;
    int16_t small = 0;
    bool flag = false;
    QByteArray data;
    QStringList lines;
    Sheet *link = nullptr;
    std::vector<std::unique_ptr<Sheet>> pages;

    // StreamChildCount and StreamChild expose pages by index; i must be below the count, since
    // pages is indexed without a check.
    int StreamChildCount() const override { return static_cast<int>(pages.size()); }
    plat::Component *StreamChild(int i) const override { return pages[static_cast<size_t>(i)].get(); }
    // A Sheet child handed over by the reader is taken into pages and owned there; a child that is
    // no Sheet goes to the base class.
    void AdoptStreamChild(std::unique_ptr<plat::Component> child) override
    {
        if (!dynamic_cast<Sheet *>(child.get()))
            plat::Component::AdoptStreamChild(std::move(child));
        pages.emplace_back(static_cast<Sheet *>(child.release()));
    }
};

// Registers the three classes; it must run before any definition naming them is read or written,
// and it may be called for every input.
inline void registerClasses()
{
    // A function-local static initializer runs the lambda once per process, even with several
    // threads calling, so each class is registered only once.
    static const bool once = [] {
        // The same three names serve the Kind enum, stored as an index with default 0, and the
        // Options set.
        const QStringList kinds{QStringLiteral("pkSolid"), QStringLiteral("pkDash"), QStringLiteral("pkDot")};
        plat::ClassBuilder<Pen>(QStringLiteral("TFuzzPen"))
            .Integer(QStringLiteral("Width"), [](const Pen &p) { return p.width; }, [](Pen &p, int32_t v) { p.width = v; }, 1)
            .String(QStringLiteral("Style"), [](const Pen &p) { return p.style; }, [](Pen &p, const QString &v) { p.style = v; })
            .Enum(QStringLiteral("Kind"), kinds, [](const Pen &p) { return p.kind; }, [](Pen &p, int v) { p.kind = v; }, std::optional<int>(0))
            .Set(QStringLiteral("Options"), kinds, [](const Pen &p) { return p.options; }, [](Pen &p, uint64_t v) { p.options = v; })
            .Register();
        // Parts is given a count, an item by index, a new item appended at the end, and a clearing
        // of all items.
        plat::ClassBuilder<Column>(QStringLiteral("TFuzzColumn"))
            .String(QStringLiteral("Title"), [](const Column &c) { return c.title; }, [](Column &c, const QString &v) { c.title = v; })
            .Float(QStringLiteral("Width"), [](const Column &c) { return c.width; }, [](Column &c, double v) { c.width = v; })
            .Float(QStringLiteral("Ratio"), [](const Column &c) { return c.ratio; }, [](Column &c, float v) { c.ratio = v; })
            .Strings(QStringLiteral("Notes"), [](const Column &c) { return c.notes; }, [](Column &c, const QStringList &v) { c.notes = v; })
            .Collection<Column>(
                QStringLiteral("Parts"), [](const Column &c) { return c.parts.size(); },
                [](Column &c, int i) { return &c.parts[static_cast<size_t>(i)]; },
                [](Column &c) { return &c.parts.emplace_back(); }, [](Column &c) { c.parts.clear(); })
            .Register();
        // Pen is nested through a pointer to the member alone, so its properties are read into the
        // sheet's own pen in place.
        plat::ClassBuilder<Sheet>(QStringLiteral("TFuzzSheet"))
            .Nested<Pen>(QStringLiteral("Pen"), [](Sheet &s) { return &s.pen; })
            .Collection<Column>(
                QStringLiteral("Columns"), [](const Sheet &s) { return s.columns.size(); },
                [](Sheet &s, int i) { return &s.columns[static_cast<size_t>(i)]; },
                [](Sheet &s) { return &s.columns.emplace_back(); }, [](Sheet &s) { s.columns.clear(); })
            .Float(QStringLiteral("Ratio"), [](const Sheet &s) { return s.ratio; }, [](Sheet &s, float v) { s.ratio = v; })
            .Float(QStringLiteral("Scale"), [](const Sheet &s) { return s.scale; }, [](Sheet &s, double v) { s.scale = v; })
            .String(QStringLiteral("Text"), [](const Sheet &s) { return s.text; }, [](Sheet &s, const QString &v) { s.text = v; })
            .Integer(QStringLiteral("Big"), [](const Sheet &s) { return s.big; }, [](Sheet &s, int64_t v) { s.big = v; })
            .Integer(QStringLiteral("Small"), [](const Sheet &s) { return s.small; }, [](Sheet &s, int16_t v) { s.small = v; })
            .Boolean(QStringLiteral("Flag"), [](const Sheet &s) { return s.flag; }, [](Sheet &s, bool v) { s.flag = v; })
            .Binary(QStringLiteral("Data"), [](const Sheet &s) { return s.data; }, [](Sheet &s, const QByteArray &v) { s.data = v; })
            .Strings(QStringLiteral("Lines"), [](const Sheet &s) { return s.lines; }, [](Sheet &s, const QStringList &v) { s.lines = v; })
            .Reference<Sheet>(QStringLiteral("Link"), [](const Sheet &s) { return s.link; }, [](Sheet &s, Sheet *v) { s.link = v; })
            .Register();
        return true;
    }();
    (void)once;
}

// What was read must be storable, and storing, reading and storing again must give the same
// bytes: a definition that loads can always be saved, and a save never changes it.
template <class Write, class Read>
void checkRoundTrip(const plat::Component &read, Write write, Read readBack)
{
    QByteArray first;
    try {
        // A StreamError aborts with its message; exceptions from readBack or from the second write
        // are not caught here and reach the caller.
        first = write(read);
    } catch (const plat::StreamError &e) {
        std::fprintf(stderr, "a definition that was read cannot be stored: %s\n", e.what());
        std::abort();
    }
    const std::unique_ptr<plat::Component> again = readBack(first);
    // The bytes of two stores are compared, not the objects, so a value that reads back
    // differently shows up as a changed store.
    if (write(*again) != first) {
        std::fputs("storing, reading and storing again changed the definition\n", stderr);
        std::abort();
    }
}

} // namespace fuzz
