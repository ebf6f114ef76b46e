/*
 * Runs each dictionary load on a thread of its own and queues the result back to the loader's
 * thread through its event loop. A delivered load records its thread's id in FFinished. The next
 * Load joins and drops those threads before it starts another, and the destructor joins whatever
 * threads remain.
 */
#include "translator/stSpellCheckerLoader.h"

#include "platform/ui/Guard.h"
#include "report/base/ppTypes.h"

TstSpellCheckerLoader::TstSpellCheckerLoader(QObject *parent) : QObject(parent) {}

TstSpellCheckerLoader::~TstSpellCheckerLoader()
{
    for (std::thread &thread : FThreads)
        thread.join();
}

void TstSpellCheckerLoader::Load(const QString &dictionary, const QStringList &words, Done done)
{
    // Threads of loads delivered earlier have ended: they go before another starts.
    for (auto it = FThreads.begin(); it != FThreads.end();) {
        // Only threads whose result has already been delivered are joined here, so Load never
        // waits for a dictionary that is still being read. A thread whose result is still in the
        // queue stays in FThreads until a later Load or the destructor.
        if (it->joinable() && FFinished.count(it->get_id()) > 0) {
            FFinished.erase(it->get_id());
            it->join();
            it = FThreads.erase(it);
        } else {
            ++it;
        }
    }
    FThreads.emplace_back([this, dictionary, words, done = std::move(done)] {
        std::shared_ptr<TstSpellChecker> checker;
        QString error;
        try {
            checker = TstSpellChecker::Load(dictionary, words);
        } catch (const EFolvaneError &failure) {
            error = failure.Message();
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        // The id is taken on the worker itself so that the delivery can name its thread, and the
        // next Load can then find that thread and join it.
        const std::thread::id self = std::this_thread::get_id();
        // Queued to the loader's thread; dropped with the loader when it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, self, checker, error, done] {
                FFinished.insert(self);
                plat::guardUi([&] { done(checker, error); });
            },
            Qt::QueuedConnection);
    });
}
