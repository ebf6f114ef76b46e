/*
 * Runs memory lookups on one worker thread that opens its own connection and memory. All state
 * sits in a Shared object owned jointly by the lookup, the thread and every queued delivery.
 * Request numbers each ask, makes it the latest, puts it in the single waiting slot in place of
 * any earlier ask and wakes the worker. The worker runs Suggest only for an ask that is still the
 * latest and posts the answer to the context's thread. The destructor stops, interrupts and joins
 * the worker.
 */
#include "translator/stMemoryLookup.h"

#include "platform/db/dbConnection.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct TstMemoryLookup::Shared {
    struct Ask {
        uint64_t request;
        QString english;
        QString language;
        std::optional<TstTranslationMemory::StringRef> except;
    };

    QString database;
    QPointer<QObject> context;
    Deliver deliver;

    std::mutex mutex;              // guards `waiting`, `stopping` and `connection`'s lifetime
    std::condition_variable wake;
    std::optional<Ask> waiting;
    bool stopping = false;
    plat::db::Connection *connection = nullptr; // the worker's, while it is open

    std::atomic<uint64_t> latest{0}; // the request whose answer counts; 0 for none
    std::atomic<uint64_t> issued{0};
    std::thread worker;

    void run(const std::shared_ptr<Shared> &self)
    {
        plat::db::Connection own;
        std::optional<TstTranslationMemory> memory;
        QString openError;
        try {
            own.open(database);
            memory.emplace(own);
        } catch (const std::exception &error) {
            // An open failure does not end the thread: its message is kept and sent as the error
            // of every answer, so each request is still answered.
            const auto *db = dynamic_cast<const plat::db::DbError *>(&error);
            const auto *folvane = dynamic_cast<const EFolvaneError *>(&error);
            openError = db ? db->message() : folvane ? folvane->Message() : QString::fromUtf8(error.what());
        }
        {
            std::lock_guard lock(mutex);
            // The connection is published only when open, so the destructor has something to
            // interrupt only while it exists.
            connection = own.isOpen() ? &own : nullptr;
        }
        for (;;) {
            Ask ask;
            {
                std::unique_lock lock(mutex);
                // Stopping wins over a waiting ask, which is then dropped without being run.
                wake.wait(lock, [&] { return stopping || waiting.has_value(); });
                if (stopping)
                    break;
                ask = std::move(*waiting);
                waiting.reset();
            }
            // A Cancel or a newer Request may have come since the ask was stored; the ask is then
            // dropped without a query.
            if (ask.request != latest.load())
                continue;
            TstMemoryAnswer answer{ask.request, {}, openError};
            if (memory) {
                try {
                    answer.Matches = memory->Suggest(ask.english, ask.language, 5, TstMemoryMinScore, ask.except);
                } catch (const plat::db::DbError &error) {
                    answer.Error = error.message();
                } catch (const EFolvaneError &error) {
                    answer.Error = error.Message();
                }
            }
            // Delivered through the context's event loop; checked there again, since the window
            // may have moved on while the answer travelled.
            QMetaObject::invokeMethod(context.data(), [self, answer = std::move(answer)] {
                if (answer.Request == self->latest.load())
                    self->deliver(answer);
            }, Qt::QueuedConnection);
        }
        // The pointer is cleared under the lock before `own` is destroyed, so the destructor never
        // interrupts a closed connection.
        std::lock_guard lock(mutex);
        connection = nullptr;
    }
};

TstMemoryLookup::TstMemoryLookup(const QString &database, QObject *context, Deliver deliver)
    : FShared(std::make_shared<Shared>())
{
    FShared->database = database;
    FShared->context = context;
    FShared->deliver = std::move(deliver);
    FShared->worker = std::thread([shared = FShared] { shared->run(shared); });
}

TstMemoryLookup::~TstMemoryLookup()
{
    {
        std::lock_guard lock(FShared->mutex);
        FShared->stopping = true;
        // Zeroing latest drops answers already posted when they run.
        FShared->latest = 0;
        if (FShared->connection)
            FShared->connection->interrupt();
    }
    FShared->wake.notify_all();
    FShared->worker.join();
}

uint64_t TstMemoryLookup::Request(const QString &english, const QString &language,
                                  std::optional<TstTranslationMemory::StringRef> except)
{
    // The first number is 1, which leaves 0 for none. Latest is set before the ask is stored, so
    // the worker finds the ask current.
    const uint64_t request = ++FShared->issued;
    FShared->latest = request;
    {
        std::lock_guard lock(FShared->mutex);
        FShared->waiting = Shared::Ask{request, english, language, except};
    }
    FShared->wake.notify_one();
    return request;
}

void TstMemoryLookup::Cancel()
{
    // Zeroing latest also drops an answer that is being computed or is in transit.
    FShared->latest = 0;
    std::lock_guard lock(FShared->mutex);
    FShared->waiting.reset();
}
