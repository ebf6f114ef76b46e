// The threaded page cache's worker, hand-over and file, driven by a page producer of the test's
// own that makes raw page streams (no report behind it). The same file is built a second time
// with ThreadSanitizer (test_report_devices_tsan), so it uses only what the worker itself needs.
#include "report/devices/ppPageCacheThread.h"
#include "support/pageCacheTestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Aborts the process when a sequence has not finished in time: a deadlock fails loudly.
class Watchdog {
public:
    Watchdog(const char *what, std::chrono::seconds limit) : FThread([this, what, limit] {
        std::unique_lock<std::mutex> lock(FMutex);
        if (!FDone.wait_for(lock, limit, [this] { return FFinished; })) {
            std::fprintf(stderr, "watchdog: '%s' did not finish\n", what);
            std::abort();
        }
    }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FFinished = true;
        }
        FDone.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FDone;
    bool FFinished = false;
    std::thread FThread;
};

// Runs the event loop of this thread until the condition holds (false after 20 s).
bool pumpUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return true;
}

void pumpFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct ProducerFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A report of `pages` pages of a few bands each; the stream of page n is "page n". It tests the
// stop flag between bands, as the engine does, and counts the batches it ran.
struct Producer {
    int32_t pages = 300;
    int bandsPerPage = 3;
    int32_t failAt = 0;              // raises ProducerFailure instead of making this page
    int32_t streamFailsAt = 0;       // raises ProducerFailure making this page's stream
    int firstPassBands = 0;          // bands of a first pass before any page
    std::chrono::microseconds bandTime{0};
    std::atomic<int> batches{0};
    // Given, each page's stream is made only once the gate lets it through (or after 2 s).
    std::function<void(int32_t)> streamGate;

    TppPageBatchRunner runner()
    {
        return [this](const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink) {
            ++batches;
            auto band = [&] {
                if (bandTime.count() > 0)
                    std::this_thread::sleep_for(bandTime);
                return !stop.load();
            };
            for (int b = 0; b < firstPassBands; ++b)
                if (!band())
                    return;
            int32_t made = 0;
            for (int32_t n = request.PageRequested; n <= pages; ++n) {
                for (int b = 0; b < bandsPerPage; ++b)
                    if (!band())
                        return;
                if (n == failAt)
                    throw ProducerFailure("page " + std::to_string(n) + " cannot be made");
                TppCachedPageInfo info;
                info.PageNo = n;
                info.LastPage = n == pages;
                info.PaperWidth = 210000;
                info.PaperHeight = 297000;
                sink.PageMade(request, info, [this, n] {
                    if (streamGate)
                        streamGate(n);
                    if (n == streamFailsAt)
                        throw ProducerFailure("page " + std::to_string(n) + " cannot be streamed");
                    return QByteArray("page ") + QByteArray::number(n);
                }, nullptr);
                if (++made == request.PageIncrement)
                    return;
            }
        };
    }
};

// Every page 1..count is there, each with its own stream.
void expectPages(const TppThreadedPageCache &cache, int32_t count)
{
    ASSERT_EQ(cache.PageCount(), count);
    for (int32_t n : {1, count / 2, count})
        if (n >= 1) {
            std::optional<QByteArray> data = cache.GetPageData(n);
            ASSERT_TRUE(data) << n;
            EXPECT_EQ(*data, QByteArray("page ") + QByteArray::number(n));
        }
    EXPECT_FALSE(cache.GetPageData(count + 1));
}

int repeats()
{
    const QByteArray value = qgetenv("FV_SEQUENCE_REPEATS");
    return value.isEmpty() ? 1000 : value.toInt();
}

class PageCacheThreadCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
    }
    // The cache files are unlinked as soon as they are made: the folder stays empty, so neither
    // a normal end nor a kill leaves a file behind.
    bool tempFolderEmpty() const { return FTemp.isEmpty(); }

    fvtest::PrivateTempFolder FTemp;
};

} // namespace

TEST_F(PageCacheThreadCoreTest, BatchesFillTheCacheInOrderUntilTheLastPage)
{
    Producer producer;
    producer.pages = 250;
    TppThreadedPageCache cache(producer.runner());
    int completions = 0;
    std::vector<int32_t> received;
    cache.OnPageReceive = [&](TppThreadedPageCache *, const TppCachedPageInfo &page) { received.push_back(page.PageNo); };
    cache.OnComplete = [&](TppThreadedPageCache *, std::exception_ptr error) {
        EXPECT_FALSE(error);
        ++completions;
    };
    for (int32_t expected : {100, 200, 250}) {
        cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 100);
        EXPECT_TRUE(cache.Busy());
        ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
        expectPages(cache, expected);
        EXPECT_EQ(static_cast<int32_t>(received.size()), expected);
    }
    EXPECT_TRUE(cache.LastPageReceived());
    EXPECT_EQ(completions, 3);
    for (size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ(received[i], static_cast<int32_t>(i + 1));

    // Nothing is left to generate: no batch, no completion.
    cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer));
    EXPECT_FALSE(cache.Busy());
    pumpFor(20);
    EXPECT_EQ(producer.batches.load(), 3);
    EXPECT_EQ(completions, 3);
    EXPECT_TRUE(tempFolderEmpty());
}

// An error at page 150: one completion carrying the error with its type; pages 1-149 stay; no
// batch is started again on its own.
TEST_F(PageCacheThreadCoreTest, AnErrorEndsTheBatchOnceAndKeepsTheEarlierPages)
{
    Producer producer;
    producer.failAt = 150;
    TppThreadedPageCache cache(producer.runner());
    std::vector<std::exception_ptr> errors;
    cache.OnComplete = [&](TppThreadedPageCache *, std::exception_ptr error) { errors.push_back(error); };
    cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 100);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 100);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    pumpFor(30);

    ASSERT_EQ(errors.size(), 2u);
    EXPECT_FALSE(errors[0]);
    ASSERT_TRUE(errors[1]);
    try {
        std::rethrow_exception(errors[1]);
    } catch (const ProducerFailure &failure) {
        EXPECT_STREQ(failure.what(), "page 150 cannot be made");
    } catch (...) {
        ADD_FAILURE() << "the error lost its type";
    }
    expectPages(cache, 149);
    EXPECT_FALSE(cache.LastPageReceived());
    EXPECT_EQ(producer.batches.load(), 2);
}

// A page is handed over before its stream is made and stored, so the screen takes it meanwhile;
// a read of it in the meantime waits for it, and an error of its stream ends the batch with that
// error and leaves the page out of the file and out of the count.
TEST_F(PageCacheThreadCoreTest, APageIsHandedOverBeforeItIsStoredAndReadOnceItIs)
{
    Producer producer;
    producer.pages = 8;
    producer.streamFailsAt = 6;
    // Each stream waits for its page's notice to open the gate.
    std::mutex mutex;
    std::condition_variable opened;
    int32_t gate = 0;
    std::vector<int32_t> streamedAfterNotice;
    producer.streamGate = [&](int32_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        if (opened.wait_for(lock, std::chrono::seconds(2), [&] { return gate >= n; }))
            streamedAfterNotice.push_back(n);
    };
    TppThreadedPageCache cache(producer.runner());
    std::vector<QByteArray> read;
    cache.OnPageReceive = [&](TppThreadedPageCache *sender, const TppCachedPageInfo &page) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            gate = page.PageNo;
        }
        opened.notify_all();
        read.push_back(sender->GetPageData(page.PageNo).value_or("missing"));
    };
    std::exception_ptr error;
    cache.OnComplete = [&](TppThreadedPageCache *, std::exception_ptr e) { error = e; };
    cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 10);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));

    EXPECT_EQ(streamedAfterNotice, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(read, (std::vector<QByteArray>{"page 1", "page 2", "page 3", "page 4", "page 5", "missing"}));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const ProducerFailure &failure) {
        EXPECT_STREQ(failure.what(), "page 6 cannot be streamed");
    } catch (...) {
        ADD_FAILURE() << "the error lost its type";
    }
    expectPages(cache, 5);
    EXPECT_FALSE(cache.GetPageData(0));
}

// Cancel is seen between bands: a batch of slow pages stops within a band, not at the next page.
TEST_F(PageCacheThreadCoreTest, CancelStopsWithinABand)
{
    Producer producer;
    producer.bandsPerPage = 1000;
    producer.bandTime = std::chrono::microseconds(5000); // a page takes 5 s
    TppThreadedPageCache cache(producer.runner());
    cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 10);
    pumpFor(20);
    QElapsedTimer timer;
    timer.start();
    cache.CancelAndWait();
    EXPECT_LT(timer.elapsed(), 1000); // a page would take 5 s
    EXPECT_FALSE(cache.Busy());
    EXPECT_EQ(cache.PageCount(), 0);
}

// The sequences of requests, cancels, clears and destruction the preview makes, each run many
// times against a live worker under a watchdog: no deadlock, no lost request, no stale notice.
TEST_F(PageCacheThreadCoreTest, SequencesOfRequestsCancelsClearsAndDestructionStayConsistent)
{
    struct Sequence {
        const char *name;
        std::function<void(Producer &)> setup;
        std::function<void(Producer &, std::unique_ptr<TppThreadedPageCache> &)> run;
    };
    auto report = [](Producer &p) { return reinterpret_cast<TppProducer *>(&p); };
    auto waitIdle = [](std::unique_ptr<TppThreadedPageCache> &cache) {
        ASSERT_TRUE(pumpUntil([&] { return !cache->Busy(); }));
    };
    const std::vector<Sequence> table = {
        {"End during batch 1", [](Producer &p) { p.pages = 40; },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             int completions = 0;
             cache->OnComplete = [&](TppThreadedPageCache *, std::exception_ptr e) {
                 EXPECT_FALSE(e);
                 ++completions;
             };
             cache->GeneratePages(report(p), 10);
             cache->GeneratePages(report(p));
             waitIdle(cache);
             expectPages(*cache, 40);
             EXPECT_TRUE(cache->LastPageReceived());
             EXPECT_EQ(completions, 1); // the superseded batch's end is dropped
         }},
        {"the last pages first, then the gap", [](Producer &p) { p.pages = 40; },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             cache->GeneratePages(report(p), 38, 3);
             waitIdle(cache);
             EXPECT_TRUE(cache->LastPageReceived());
             EXPECT_FALSE(cache->Complete());
             EXPECT_FALSE(cache->GetPageData(37));
             // Continuing starts at the first page not stored, and ends at the last page.
             cache->GeneratePages(report(p), 5);
             cache->GeneratePages(report(p));
             waitIdle(cache);
             expectPages(*cache, 40);
             EXPECT_TRUE(cache->Complete());
         }},
        {"Cancel then a new batch", [](Producer &p) { p.pages = 40; },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             int completions = 0;
             cache->OnComplete = [&](TppThreadedPageCache *, std::exception_ptr) { ++completions; };
             cache->GeneratePages(report(p), 10);
             cache->Cancel();
             cache->GeneratePages(report(p), 5);
             waitIdle(cache);
             const int32_t count = cache->PageCount();
             EXPECT_GE(count, 5);
             expectPages(*cache, count);
             EXPECT_EQ(completions, 1);
         }},
        {"Reset during a hand-over", [](Producer &p) { p.pages = 40; },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             int32_t received = 0;
             cache->OnPageReceive = [&](TppThreadedPageCache *c, const TppCachedPageInfo &) {
                 if (++received == 1)
                     c->Clear();
             };
             cache->GeneratePages(report(p), 20);
             waitIdle(cache);
             EXPECT_EQ(received, 1); // nothing of the cleared batch arrives after the clear
             EXPECT_EQ(cache->PageCount(), 0);
             EXPECT_FALSE(cache->GetPageData(1));
             cache->GeneratePages(report(p), 3);
             waitIdle(cache);
             expectPages(*cache, 3);
         }},
        {"destroy during a hand-over", [](Producer &p) { p.pages = 40; },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             cache->OnPageReceive = [&](TppThreadedPageCache *, const TppCachedPageInfo &) { cache.reset(); };
             cache->GeneratePages(report(p), 30);
             ASSERT_TRUE(pumpUntil([&] { return !cache; }));
         }},
        {"destroy during a completion", [](Producer &p) { p.pages = 40; },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             cache->OnComplete = [&](TppThreadedPageCache *, std::exception_ptr) { cache.reset(); };
             cache->GeneratePages(report(p), 2);
             ASSERT_TRUE(pumpUntil([&] { return !cache; }));
         }},
        {"destroy during a first pass",
         [](Producer &p) {
             p.firstPassBands = 100000;
             p.bandTime = std::chrono::microseconds(1);
         },
         [&](Producer &p, std::unique_ptr<TppThreadedPageCache> &cache) {
             cache->GeneratePages(report(p), 10);
             std::this_thread::yield();
             cache.reset();
         }},
    };
    const int times = repeats();
    for (const Sequence &sequence : table) {
        Watchdog watchdog(sequence.name, std::chrono::seconds(300));
        for (int i = 0; i < times; ++i) {
            SCOPED_TRACE(sequence.name);
            Producer producer;
            sequence.setup(producer);
            auto cache = std::make_unique<TppThreadedPageCache>(producer.runner());
            sequence.run(producer, cache);
            cache.reset();
            pumpFor(0);
            ASSERT_TRUE(tempFolderEmpty());
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// A cache's worker thread outlives the cache: the next cache generates on it (the text caches a
// thread fills while drawing serve the next preview's first page), while a cache made beside one
// still alive gets a thread of its own, so two previews never wait for each other.
TEST_F(PageCacheThreadCoreTest, TheNextCacheGeneratesOnTheThreadTheLastOneLeft)
{
    Watchdog watchdog("caches one after another and side by side", std::chrono::seconds(60));
    // What a thread has seen, kept by the thread: a new thread has seen nothing.
    static thread_local int seenBatches = 0;
    std::atomic<int> seenBefore[3] = {-1, -1, -1};
    const auto runner = [&](int cacheNo) -> TppPageBatchRunner {
        return [&seenBefore, cacheNo](const TppPageBatchRequest &, const std::atomic<bool> &, TppPageBatchSink &) {
            seenBefore[cacheNo] = seenBatches++;
        };
    };
    Producer producer;
    const auto generate = [&](TppThreadedPageCache &cache) {
        cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 1);
        EXPECT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    };
    {
        TppThreadedPageCache cache(runner(0));
        generate(cache);
    }
    {
        TppThreadedPageCache cache(runner(1));
        TppThreadedPageCache besideIt(runner(2));
        generate(cache);
        generate(besideIt);
    }
    EXPECT_EQ(seenBefore[1] - seenBefore[0], 1);
    EXPECT_EQ(seenBefore[2], 0);
}

// The application may end without its own teardown (exit() when the display went away): a
// worker thread parked for the next cache must not take the ending process down with it.
TEST_F(PageCacheThreadCoreTest, AProcessEndingWithAThreadParkedExitsNormally)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Producer producer;
            {
                TppThreadedPageCache cache(producer.runner());
                cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 1);
                pumpUntil([&] { return !cache.Busy(); });
            }
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
}

// Notices can be taken before the event loop comes to them (a window about to be painted first
// shows the pages already made): each is run once, in order, and the wake that follows finds
// nothing left.
TEST_F(PageCacheThreadCoreTest, QueuedNoticesCanBeTakenBeforeTheLoopComesToThem)
{
    Watchdog watchdog("notices taken early", std::chrono::seconds(60));
    Producer producer;
    producer.pages = 5;
    TppThreadedPageCache cache(producer.runner());
    std::vector<int32_t> received;
    int completions = 0;
    cache.OnPageReceive = [&](TppThreadedPageCache *, const TppCachedPageInfo &page) { received.push_back(page.PageNo); };
    cache.OnComplete = [&](TppThreadedPageCache *, std::exception_ptr) { ++completions; };
    cache.GeneratePages(reinterpret_cast<TppProducer *>(&producer), 5);
    // The worker is done once every page is stored; no event is processed meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (!cache.Complete() && waited.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(cache.Complete());
    EXPECT_TRUE(received.empty());
    cache.DeliverNow();
    EXPECT_EQ(received, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(pumpUntil([&] { return completions == 1; }));
    pumpFor(20);
    EXPECT_EQ(received.size(), 5u);
    EXPECT_EQ(completions, 1);
}
