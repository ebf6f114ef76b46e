#include "report/devices/ppPageCache.h"

#include "platform/streaming/StreamWrite.h"
#include "support/pageCacheTestEnv.h"
#include "report/publish/ppDevicePageRequest.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Page n of a report: one text "page n" so a page read back shows which one it is.
std::unique_ptr<TppPage> cachePage(int32_t n, bool last = false, bool final = true, bool calculation = false)
{
    ppRegisterDrawCommandClasses();
    auto page = std::make_unique<TppPage>();
    page->PrinterSetup().SetmmPaperWidth(210000);
    page->PrinterSetup().SetmmPaperHeight(297000);
    page->SetAbsolutePageNo(n);
    page->SetFinal(final);
    page->SetCalculation(calculation);
    page->SetLastPage(last);
    auto text = std::make_unique<TppDrawText>();
    text->SetText(QStringLiteral("page %1").arg(n));
    text->SetWidth(50000);
    text->SetHeight(5000);
    page->AddDrawCommand(std::move(text));
    return page;
}

QString textOf(const TppPage &page)
{
    auto *text = page.GetDrawCommandFor<TppDrawText>();
    return text ? text->GetText() : QString();
}

QByteArray readAll(int fd)
{
    const off_t size = ::lseek(fd, 0, SEEK_END);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    EXPECT_EQ(::pread(fd, bytes.data(), static_cast<size_t>(size), 0), size);
    return bytes;
}

class PageCacheFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
    }
    // Pages 1..count stored, the last of them ending the report when `complete`.
    void fill(TppPageCacheFile &cache, int32_t count, bool complete)
    {
        for (int32_t n = 1; n <= count; ++n)
            ASSERT_TRUE(cache.AddPage(*cachePage(n, complete && n == count)));
    }

    fvtest::PrivateTempFolder FTemp;
};

} // namespace

// The files keep the directory's format; they are private (0600) and have no name left, so no
// other user can open them and a killed process leaves nothing behind.
TEST_F(PageCacheFileTest, FilesArePrivateUnlinkedAndKeepTheDirectoryFormat)
{
    TppPageCacheFile cache;
    EXPECT_EQ(cache.DirectoryHandle(), -1); // opened on first use
    ASSERT_TRUE(cache.AddPage(*cachePage(2)));
    ASSERT_TRUE(cache.AddPage(*cachePage(1)));
    ASSERT_TRUE(cache.AddPage(*cachePage(3, true)));
    EXPECT_FALSE(cache.AddPage(*cachePage(4, false, false)));      // first pass
    EXPECT_FALSE(cache.AddPage(*cachePage(5, false, true, true))); // calculation

    for (int fd : {cache.DirectoryHandle(), cache.PagesHandle()}) {
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_nlink, 0u);
    }
    EXPECT_TRUE(FTemp.isEmpty());

    const QByteArray directory = readAll(cache.DirectoryHandle());
    ASSERT_EQ(directory.size(), 4 + 3 * 8);
    auto field = [&](int offset) { return qFromLittleEndian<int32_t>(directory.constData() + offset); };
    EXPECT_EQ(field(0), 3); // highest page number
    const QByteArray pages = readAll(cache.PagesHandle());
    const int32_t offsets[] = {field(4), field(12), field(20)};
    EXPECT_EQ(field(8), 2);
    EXPECT_EQ(field(16), 1);
    EXPECT_EQ(field(24), 3);
    EXPECT_EQ(offsets[0], 0);
    // Each entry's offset leads to that page's stream in the pages file.
    EXPECT_EQ(pages.mid(offsets[1], offsets[2] - offsets[1]), cachePage(1)->SaveToBinary());

    for (int32_t n : {1, 2, 3}) {
        auto page = cache.GetPageForPageNo(n);
        ASSERT_TRUE(page);
        EXPECT_EQ(textOf(*page), QStringLiteral("page %1").arg(n));
        EXPECT_EQ(page->GetAbsolutePageNo(), n);
    }
    EXPECT_FALSE(cache.GetPageForPageNo(4));
    EXPECT_FALSE(cache.GetPageForPageNo(0));
    EXPECT_EQ(cache.GetLastPageNo(), 3);

    cache.Clear();
    EXPECT_EQ(cache.DirectoryHandle(), -1);
    EXPECT_FALSE(cache.GetPageForPageNo(1));
    EXPECT_EQ(cache.GetHighestPageNo(), 0);
}

// A page stored again (a regenerated range) replaces the earlier copy.
TEST_F(PageCacheFileTest, ALaterCopyOfAPageReplacesTheEarlierOne)
{
    TppPageCacheFile cache;
    fill(cache, 3, false);
    auto again = cachePage(2);
    again->GetDrawCommandFor<TppDrawText>()->SetText(QStringLiteral("page 2 again"));
    ASSERT_TRUE(cache.AddPage(*again));
    EXPECT_EQ(textOf(*cache.GetPageForPageNo(2)), QStringLiteral("page 2 again"));
    EXPECT_EQ(textOf(*cache.GetPageForPageNo(3)), QStringLiteral("page 3"));
    EXPECT_EQ(cache.GetStoredCount(), 3);
}

// A full disk: the page that does not fit raises the write error and gets no entry; the pages
// before it stay readable, and the cache goes on once there is room again.
TEST_F(PageCacheFileTest, AShortWriteRaisesAndLeavesNoEntryForTheTruncatedPage)
{
    TppPageCacheFile cache;
    fill(cache, 2, false);
    const off_t used = ::lseek(cache.PagesHandle(), 0, SEEK_END);
    const QByteArray next = cachePage(3)->SaveToBinary();

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = static_cast<rlim_t>(used + next.size() / 2); // room for half a page
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool raised = false;
    try {
        cache.AddPage(*cachePage(3));
    } catch (const plat::StreamWriteError &error) {
        raised = true;
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Stream write error: "))) << error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_TRUE(raised);
    EXPECT_FALSE(cache.GetPageForPageNo(3));
    EXPECT_EQ(cache.GetHighestPageNo(), 2);
    EXPECT_EQ(::lseek(cache.PagesHandle(), 0, SEEK_END), used); // the partial page is cut off
    EXPECT_EQ(textOf(*cache.GetPageForPageNo(2)), QStringLiteral("page 2"));

    ASSERT_TRUE(cache.AddPage(*cachePage(3)));
    EXPECT_EQ(textOf(*cache.GetPageForPageNo(3)), QStringLiteral("page 3"));
}

// Each request setting answered from pages 1-5 of a report, complete or still growing.
TEST_F(PageCacheFileTest, RequestsAreAnsweredForEverySetting)
{
    struct Case {
        const char *name;
        bool complete;
        TppPageSettingType setting;
        int32_t requested;
        int32_t increment;
        QStringList list;
        bool granted;
        std::vector<int32_t> pages;
        int32_t requestedAfter; // PageRequested afterwards
        QStringList listAfter;
    };
    const std::vector<Case> cases = {
        {"all, complete", true, psAll, 1, 0, {}, true, {1, 2, 3, 4, 5}, 1, {}},
        {"all, still growing", false, psAll, 1, 0, {}, false, {}, 1, {}},
        {"page list in its order", false, psPageList, 1, 0, {"4", "2"}, true, {4, 2}, 1, {}},
        {"page list up to a missing page", false, psPageList, 1, 0, {"2", "9", "3"}, false, {2}, 1, {"9", "3"}},
        {"single page", false, psSinglePage, 3, 0, {}, true, {3}, 3, {}},
        {"single page not there", false, psSinglePage, 6, 0, {}, false, {}, 6, {}},
        {"first page", false, psFirstPage, 4, 0, {}, true, {1}, 4, {}},
        {"last page, complete", true, psLastPage, 1, 0, {}, true, {5}, 1, {}},
        {"last page, still growing", false, psLastPage, 1, 0, {}, false, {}, 1, {}},
        {"increment filled", false, psIncremental, 2, 3, {}, true, {2, 3, 4}, 2, {}},
        {"increment ended by the last page", true, psIncremental, 4, 10, {}, true, {4, 5}, 4, {}},
        {"increment short: moves to the first missing page", false, psIncremental, 4, 10, {}, false, {4, 5}, 6, {}},
        {"none", true, psNone, 1, 0, {}, false, {}, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TppPageCacheFile cache;
        fill(cache, 5, c.complete);
        TppPageRequest request;
        request.SetPageSetting(c.setting);
        request.SetPageRequested(c.requested);
        request.SetPageIncrement(c.increment);
        request.SetPageList(c.list);
        std::vector<std::unique_ptr<TppPage>> pages;
        EXPECT_EQ(cache.GetPagesForRequest(request, pages), c.granted);
        std::vector<int32_t> numbers;
        for (const auto &page : pages)
            numbers.push_back(page->GetAbsolutePageNo());
        EXPECT_EQ(numbers, c.pages);
        EXPECT_EQ(request.GetPageRequested(), c.requestedAfter);
        EXPECT_EQ(request.GetPageIncrement(), c.increment);
        EXPECT_EQ(request.GetPageList(), c.listAfter);
    }
}

// The preview stores pages out of order (the last screenful before the pages in between, a page
// made again after an expansion): "every page" is answered only once every page up to the last is
// there, in page order and each page once, as a device printing them needs them.
TEST_F(PageCacheFileTest, AllPagesComeInPageOrderOnceNoneIsMissing)
{
    TppPageCacheFile cache;
    for (int32_t n : {1, 2, 9, 10, 5, 2})
        ASSERT_TRUE(cache.AddPage(*cachePage(n, n == 10)));
    TppPageRequest request;
    request.SetPageSetting(psAll);
    std::vector<std::unique_ptr<TppPage>> pages;
    EXPECT_FALSE(cache.GetPagesForRequest(request, pages));

    for (int32_t n : {4, 3, 8, 6, 7})
        ASSERT_TRUE(cache.AddPage(*cachePage(n)));
    pages.clear();
    EXPECT_TRUE(cache.GetPagesForRequest(request, pages));
    std::vector<int32_t> numbers;
    for (const auto &page : pages)
        numbers.push_back(page->GetAbsolutePageNo());
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A process killed while its cache holds pages leaves nothing in the temporary folder.
TEST_F(PageCacheFileTest, AKilledProcessLeavesNoCacheFileBehind)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TppPageCacheFile cache;
        for (int32_t n = 1; n <= 3; ++n)
            cache.AddPage(*cachePage(n));
        (void)!::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(FTemp.isEmpty());
}
