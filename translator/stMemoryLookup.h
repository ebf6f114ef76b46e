#pragma once
// Translation memory lookups off the window's thread, so moving and typing never wait for them.
// The lookup keeps one worker thread with a connection of its own to the string database (a
// connection belongs to the thread that opened it). Only the latest request counts: one that
// comes while another is waiting replaces it, and an answer to any but the latest request is
// dropped, so the window never shows suggestions for a string it has left.
//
// Answers are delivered on the thread of the `context` object given at construction (the
// window's), through its event loop; the worker never waits for that thread and holds no lock
// while it delivers. A lookup that fails (the database went away) answers its error's message
// instead of matches.

#include "translator/stMemory.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

struct TstMemoryAnswer {
    uint64_t Request = 0;
    std::vector<TstMemoryMatch> Matches;
    QString Error; // empty when the lookup worked
};

class TstMemoryLookup {
public:
    using Deliver = std::function<void(const TstMemoryAnswer &)>;

    // `database` is the setting the window's connection was opened with; the memory must exist
    // already (made on the window's connection). `deliver` runs on `context`'s thread, never
    // after `context` or this lookup is gone.
    TstMemoryLookup(const QString &database, QObject *context, Deliver deliver);
    // Stops the worker: a lookup under way is interrupted; nothing is delivered afterwards.
    ~TstMemoryLookup();
    TstMemoryLookup(const TstMemoryLookup &) = delete;
    TstMemoryLookup &operator=(const TstMemoryLookup &) = delete;

    // Asks for up to five matches of `english` in `language`, the unit of `except` left out (see
    // TstTranslationMemory::Suggest); answers the request's number. Returns at once.
    uint64_t Request(const QString &english, const QString &language,
                     std::optional<TstTranslationMemory::StringRef> except = {});
    // Drops every request made so far: no answer to them is delivered.
    void Cancel();

private:
    struct Shared;
    std::shared_ptr<Shared> FShared;
};
