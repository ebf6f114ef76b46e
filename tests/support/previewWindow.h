// The preview window over a report whose pages are made on its worker, as slow as a test asks:
// the producer and the fixture the preview window's tests share.
#pragma once

#include "platform/graphics/Screen.h"
#include "report/base/ppTypes.h"
#include "report/devices/ppDevScreen.h"
#include "report/engine/ppProd.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDrwCmdPage.h"
#include "support/numberedPage.h"
#include "support/pageCacheTestEnv.h"

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace fvtest {

// A report of `pages` A4 pages made on the worker, each as slow as the test asks. A two-pass
// report's pages carry the page count its first pass found. A failing report raises its error
// instead of making page `failAt`.
struct PreviewProducer {
    int32_t pages = 3;
    bool twoPass = false;
    int32_t failAt = 0;
    std::atomic<int> pageMicroseconds{0};

    TppPageBatchRunner runner()
    {
        return [this](const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink) {
            int32_t made = 0;
            for (int32_t n = request.PageRequested; n <= pages && !stop.load(); ++n) {
                if (const int wait = pageMicroseconds.load(); wait > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(wait));
                if (n == failAt)
                    throw EPrintError(QStringLiteral("Cannot generate report.\n\nno such table: fvIDE (fvLang.mdb)"));
                const auto page = numberedPage(n, pages);
                if (twoPass) {
                    page->SetPassSetting(psTwoPass);
                    page->SetAbsolutePageCount(pages);
                }
                sink.PageMade(request, ppCachedPageInfo(*page), page->SaveToBinary());
                if (++made == request.PageIncrement)
                    return;
            }
        };
    }
};

// Screen at 96 pixels per inch, draw commands registered, a private temporary folder for the
// page cache; the report the windows preview.
class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
        ASSERT_TRUE(FTemp.isValid());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    static TppScrollableScreenDevice *scrollable(TppPrintPreview &form)
    {
        return dynamic_cast<TppScrollableScreenDevice *>(form.Viewer()->ScreenDevice());
    }
    static TppPreview &controller(TppPrintPreview &form) { return dynamic_cast<TppPreview &>(*form.Preview()); }

    TppProducer FReport;
    PrivateTempFolder FTemp;
};

} // namespace fvtest
