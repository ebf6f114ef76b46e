/*
 * Decides, for a page request, which pages a report run should deliver and when the last one has
 * come, and holds the base device that receives pages from its publisher. A device asks for pages
 * through MakePageRequest, which runs the publisher's job; each page then arrives in ReceivePage,
 * which marks it requested or a message page and clears FWaitingForPage once ppAllPagesReceived
 * says the request is met. StartJob, EndJob and CancelJob keep FBusy, FCancelled and
 * FWaitingForPage in step and fire the job events.
 */
#include "report/publish/ppDevice.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDrwCmdPage.h"

#include <mutex>

namespace {

bool isFirstPage(const TppPage &page)
{
    return page.GetAbsolutePageNo() == 1;
}

// True from GetPagesFrom onward when that is positive (from 5: page 7 is in), else only for a page
// whose number is itself an entry of the list.
bool inPageList(const TppPageRequest &request, int32_t pageNo)
{
    const int32_t from = request.GetPagesFrom();
    return (from > 0 && pageNo >= from) || request.GetPageList().contains(QString::number(pageNo));
}

} // namespace

QStringList ppFileTypeNames()
{
    return {QStringLiteral("ftComma"), QStringLiteral("ftTab"), QStringLiteral("ftFixedLength"), QStringLiteral("ftCustom")};
}

// Not read-only: a single-page request is corrected here, so later pages compare against the
// corrected number.
bool ppIsRequestedPage(TppPageRequest &aPageRequest, const TppPage &aPage)
{
    const int32_t pageNo = aPage.GetAbsolutePageNo();
    bool requested = false;
    switch (aPageRequest.GetPageSetting()) {
    case psAll:
        requested = true;
        break;
    case psPageList:
        requested = inPageList(aPageRequest, pageNo);
        break;
    case psSinglePage:
        // Asked for page 12 of a run whose last page is 9: the request becomes 9, and page 9 is
        // the one shown.
        if (aPage.GetLastPage() && aPage.GetAbsolutePageCount() < aPageRequest.GetPageRequested())
            aPageRequest.SetPageRequested(aPage.GetAbsolutePageCount());
        else if (aPageRequest.GetPageRequested() < 1 && pageNo == 1)
            aPageRequest.SetPageRequested(1);
        requested = pageNo == aPageRequest.GetPageRequested();
        break;
    case psFirstPage:
        requested = isFirstPage(aPage);
        break;
    case psLastPage:
        requested = aPage.GetLastPage();
        break;
    case psIncremental:
        // Requested 3 with increment 10 takes every page up to 12.
        requested = pageNo <= aPageRequest.GetPageRequested() + aPageRequest.GetPageIncrement() - 1;
        break;
    default:
        break;
    }
    // The odd or even filter narrows whatever the setting chose; it never adds pages.
    if (aPageRequest.GetPageRange() == prOddPages)
        requested = requested && pageNo % 2 != 0;
    else if (aPageRequest.GetPageRange() == prEvenPages)
        requested = requested && pageNo % 2 == 0;
    return requested;
}

bool ppAllPagesReceived(const TppPageRequest &aPageRequest, const TppPage &aPage)
{
    const int32_t pageNo = aPage.GetAbsolutePageNo();
    switch (aPageRequest.GetPageSetting()) {
    case psAll:
    case psLastPage:
        return aPage.GetLastPage();
    case psPageList:
        if (aPageRequest.GetPagesFrom() > 0)
            return aPage.GetLastPage();
        // Only the last entry of the list is checked, so the list's order decides when the run
        // counts as complete.
        return !aPageRequest.GetPageList().isEmpty() && aPageRequest.GetPageList().last() == QString::number(pageNo);
    case psSinglePage:
        return pageNo == aPageRequest.GetPageRequested();
    case psFirstPage:
        return isFirstPage(aPage);
    case psIncremental:
        // Requested 3 with increment 10 is complete at page 12 (12 + 1 == 13), or sooner at the
        // report's last page.
        return aPage.GetLastPage() || pageNo + 1 == aPageRequest.GetPageRequested() + aPageRequest.GetPageIncrement();
    default:
        return false;
    }
}

TppDevice::TppDevice(plat::Component *owner) : TppCommunicator(owner) {}

TppDevice::~TppDevice()
{
    BeforeDestruction();
}

void TppDevice::Destroying()
{
    if (FPublisher)
        FPublisher->RemoveDevice(this);
    FPublisher = nullptr;
    TppCommunicator::Destroying();
}

void TppDevice::PublisherDestroyed()
{
    FPublisher = nullptr;
    if (OnSetPublisher)
        OnSetPublisher(this);
}

// Ignored while a job runs, as stack settings are while a publisher is attached.
void TppDevice::SetActive(bool value)
{
    if (!FBusy)
        FActive = value;
}

void TppDevice::SetStackable(bool value)
{
    if (!FPublisher && !FBusy)
        FStackable = value;
}

void TppDevice::SetStackName(const QString &value)
{
    if (!FPublisher && !FBusy)
        FStackName = value;
}

void TppDevice::StartJob()
{
    if (FBusy)
        return;
    FBusy = true;
    FCancelled = false;
    if (OnStartJob)
        OnStartJob(this);
}

// A finished job leaves the device waiting for a page until a later request is met.
void TppDevice::EndJob()
{
    if (!FBusy)
        return;
    FBusy = false;
    FWaitingForPage = true;
    if (OnEndJob)
        OnEndJob(this);
}

// Unlike StartJob and EndJob, runs and fires OnCancelJob even when no job is running.
void TppDevice::CancelJob()
{
    FBusy = false;
    FCancelled = true;
    if (OnCancelJob)
        OnCancelJob(this);
}

void TppDevice::Reset()
{
    FPageRequest.Reset();
    FCancelled = false;
    FWaitingForPage = true;
}

void TppDevice::ReceivePage(TppPage &aPage)
{
    FIsMessagePage = false;
    FIsRequestedPage = ppIsRequestedPage(FPageRequest, aPage);
    // Calculation pages, and unfinished pages on a device that wants final pages only, are message
    // pages.
    if (aPage.GetCalculation() || (!aPage.GetFinal() && FinalPagesOnly()))
        FIsMessagePage = true;
    if (OnPageReceive)
        OnPageReceive(this, &aPage);
    TppParameterList params;
    params.Add(QStringLiteral("Page"), &aPage);
    SendEventNotify(this, ppev::DeviceReceivePage, &params);
    // Only a final, non-calculation page can end the wait.
    if (FWaitingForPage && aPage.GetFinal() && !aPage.GetCalculation())
        FWaitingForPage = !ppAllPagesReceived(FPageRequest, aPage);
}

void TppDevice::SetPublisher(TppPublisher *aPublisher)
{
    // The device leaves its old publisher before joining a new one; OnSetPublisher fires also when
    // detached to none.
    if (FPublisher)
        FPublisher->RemoveDevice(this);
    FPublisher = nullptr;
    if (aPublisher)
        aPublisher->AddDevice(this);
    if (OnSetPublisher)
        OnSetPublisher(this);
}

void TppDevice::MakePageRequest()
{
    if (!FPublisher)
        return;
    TppPublisher *publisher = FPublisher;
    // With psNone nothing is awaited, so the job is ended here; otherwise it stays open for the
    // pages to come, also when publishing throws.
    FWaitingForPage = FPageRequest.GetPageSetting() != psNone;
    try {
        publisher->StartJob();
        publisher->Publish();
    } catch (...) {
        if (!FWaitingForPage)
            publisher->EndJob();
        throw;
    }
    if (!FWaitingForPage)
        publisher->EndJob();
}

void TppDevice::DoOnPageRequest()
{
    if (OnPageRequest)
        OnPageRequest(this);
}

void TppDevice::DrawPage(TppPage &aPage)
{
    const TppPageDef pageDef = aPage.GetPageDef();
    for (int i = 0; i < aPage.GetDrawCommandCount(); ++i) {
        TppDrawCommand *command = aPage.GetDrawCommandForIndex(i);
        // Commands starting beyond the page's width or height are skipped; AfterProcessDrawCommand
        // pairs every Before call, even when drawing throws.
        if (command->GetLeft() > pageDef.mmWidth || command->GetTop() > pageDef.mmHeight)
            continue;
        BeforeProcessDrawCommand(command);
        try {
            command->Draw(this);
        } catch (...) {
            AfterProcessDrawCommand();
            throw;
        }
        AfterProcessDrawCommand();
    }
}

void ppRegisterDeviceClass()
{
    static std::once_flag once;
    // Registered once per process, after the relative classes the builder names.
    std::call_once(once, [] {
        ppRegisterRelativeClasses();
        plat::ClassBuilder<TppDevice>(QStringLiteral("TppDevice"), QStringLiteral("TppCommunicator"))
            .Boolean(QStringLiteral("Active"), &TppDevice::GetActive, &TppDevice::SetActive, true)
            .Integer(QStringLiteral("LanguageIndex"), &TppDevice::GetLanguageIndex, &TppDevice::SetLanguageIndex)
            .Register();
    });
}
