// A small stand-in for a generated page, shared by the screen device, viewer and preview tests:
// page n of a report of `last` pages, final, with one text "page n" 20 mm from the corner.
#pragma once

#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QString>

#include <memory>

namespace fvtest {

// `hyperlink` (when given) is set on page 1's text; the paper is A4 unless given.
inline std::unique_ptr<TppPage> numberedPage(int32_t n, int32_t last, const QString &hyperlink = {},
                                             int32_t width = 210000, int32_t height = 297000)
{
    auto page = std::make_unique<TppPage>();
    page->PrinterSetup().SetmmPaperWidth(width);
    page->PrinterSetup().SetmmPaperHeight(height);
    page->SetAbsolutePageNo(n);
    page->SetFinal(true);
    page->SetLastPage(n == last);
    auto text = std::make_unique<TppDrawText>();
    text->SetText(QStringLiteral("page %1").arg(n));
    text->SetLeft(20000);
    text->SetTop(20000);
    text->SetWidth(60000);
    text->SetHeight(6000);
    if (n == 1 && !hyperlink.isEmpty())
        text->SetHyperlink(hyperlink);
    page->AddDrawCommand(std::move(text));
    return page;
}

} // namespace fvtest
