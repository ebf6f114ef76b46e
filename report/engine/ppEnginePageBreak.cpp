// One page: the bands generated in order until the page or a column is full, the page and
// column ends, the run stopped when pages stop making progress, the no-data message, and the page
// stamped and sent.
#include "report/engine/ppEnginePages.h"

#include "report/base/ppCacheManager.h"
#include "report/base/ppLanguage.h"
#include "report/data/ppDB.h"
#include "report/engine/ppDetailBandEngine.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/model/ppGroup.h"
#include "report/model/ppStrtch.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppForms.h"

#include <algorithm>

namespace {

bool isPageStartBand(const TppBand *band)
{
    switch (band->GetBandType()) {
    case btHeader:
    case btTitle:
    case btColumnHeader:
    case btPageStyle:
        return true;
    default:
        return false;
    }
}

} // namespace

void TppEngine::generatePage(int32_t pageNo)
{
    // The state at the end of the previous page is the state this page starts in.
    FPipelineStatesRead = false;
    FCacheManager->ReadCache(pageNo - 1);
    if (FPipelineStatesRead) {
        if (FMasterDataPipeline)
            restorePipeline(FMasterDataPipeline, FRestoreMasterState);
        if (FDetailDataPipeline)
            restorePipeline(FDetailDataPipeline, FRestoreDetailState);
    }
    // Pages without progress count only while they follow one another.
    if (pageNo != FLastPageGenerated + 1)
        FPagesWithoutProgress = 0;
    FPageStartMark = progressMark();
    SetAbsolutePageNo(pageNo);
    startPage();

    if (FBandListIndex != phGroupFooter) {
        SyncData();
        refreshGroupBreakValues();
    } else {
        reprintHeadersOverOrphanedFooters();
    }
    // A page that resumed anywhere before the group footers continues at the group headers.
    if (FBandListIndex <= phDetail) {
        FBandListIndex = phGroupHeader;
        FBandIndex = 0;
    }

    while (FBandListIndex <= phGroupFooter && !FPageComplete && !GetStopPrinting()) {
        // A blank report without data prints its headers, footers and summary, no details.
        const bool skipDetails = FBandListIndex == phDetail && hasState(esNoData);
        const bool outOfSpace = !skipDetails && generateBands(FBandListIndex, FBandIndex);
        if (skipDetails && FLastBand && (FLastBand->GetPrintCondition() & pppcOnTraversal))
            FLastBandGenerated = true;
        if (GetStopPrinting())
            return;
        if (!outOfSpace) {
            if (FBandListIndex == phGroupFooter)
                FBandListIndex = FAllDataTraversed ? int32_t(lsSummary) : int32_t(phGroupHeader);
            else
                ++FBandListIndex;
            FBandIndex = 0;
        }
        ProcessMessages();
    }
    if (!FPageComplete && FAllDataTraversed && !GetStopPrinting()) {
        if (FBandListIndex != phSummary) {
            FBandListIndex = phSummary;
            FBandIndex = 0;
        }
        // A summary on a page of its own breaks the page once when something else printed on it.
        if (FBandIndex == 0 && FPageStarted && hasNewPageBand(FBandLists[lsSummary])) {
            finishPage();
        } else {
            setState(esPrintingSummary, true);
            generateBands(lsSummary, FBandIndex);
            setState(esPrintingSummary, false);
        }
    }
    if (!FPageComplete && !GetStopPrinting())
        finishPage();
}

void TppEngine::startPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    FPageStarted = false;
    if (pageNo == 1)
        AnnounceEvent(ppev::EngineFirstPage);
    reportEvent(FReport.OnStartPage, ppev::StartPage);
    if (pageNo == 1)
        FPrintCondition |= pppcOnTraversal;

    const TppPageDef pageDef = FReport.PrinterSetup().GetPageDef();
    FPrintPosRect = TppRect{pageDef.mmMarginLeft, pageDef.mmMarginTop, pageDef.mmPrintableWidth(), pageDef.mmMarginTop};
    FFirstDetailBandPrinted = false;
    FPageComplete = false;
    FCurrentColumn = 0;
    FPageBandCount = 1;
    if (hasState(esFirstPass) && GetAbsolutePageCount() < pageNo) {
        SetAbsolutePageCount(pageNo);
        updateGroupPageRanges();
    }

    FPage->FreeDrawCommands();
    FPage->SetNewJob(false);
    FDrawPage = false;
    sendPage();

    initDrawPage();
    for (int i = 0; i < FReport.GetBandCount(); ++i) {
        TppBand *band = FReport.GetBands(i);
        band->SetDrawPage(FDrawPage);
        band->PageStart();
    }
    // A one-column report starts its only column with the page.
    reportEvent(FReport.OnStartColumn, ppev::StartColumn);

    const int32_t phase = FBandListIndex;
    const int32_t index = FBandIndex;
    FPrintCondition |= pppcStartOfPage;
    generateBands(phPageStyle, 0);
    // The page style takes no room from the bands that follow.
    FPrintPosRect.Top = FPrintPosRect.Bottom = pageDef.mmMarginTop;
    if (FPrintCondition & pppcStartOfReport) {
        setState(esPrintingTitle, true);
        const bool titleOutOfSpace = generateBands(phTitle, 0);
        setState(esPrintingTitle, false);
        if (!titleOutOfSpace) {
            FPrintCondition &= ~TppPrintConditions(pppcStartOfReport);
            // A title on a page of its own ends the page it printed on.
            if (!FPageComplete && hasNewPageBand(FBandLists[phTitle]))
                finishPage();
        }
    }
    if (!FPageComplete)
        generateBands(phPageHeader, 0);
    FBandListIndex = phase;
    FBandIndex = index;
}

void TppEngine::initDrawPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    const bool twoPass = FReport.GetPassSetting() == psTwoPass;
    bool draw = (!twoPass && hasState(esFirstPass)) || (twoPass && hasState(esSecondPass))
                || (twoPass && hasState(esFirstPass) && pageNo == FPageRequest.GetPageRequested());
    switch (FPageRequest.GetPageSetting()) {
    case psSinglePage:
        draw = draw && pageNo == FPageRequest.GetPageRequested();
        break;
    case psPageList: {
        // The list entry being served is the page asked for.
        const QStringList &list = FPageRequest.GetPageList();
        const int32_t from = FPageRequest.GetPagesFrom();
        bool listed = from > 0 && pageNo >= from;
        for (const QString &entry : list)
            listed = listed || entry.trimmed().toInt() == pageNo;
        draw = draw && listed;
        break;
    }
    case psFirstPage:
        draw = draw && pageNo == 1;
        break;
    case psLastPage:
        draw = draw && FFirstPassCompleted && pageNo == GetAbsolutePageCount();
        break;
    case psIncremental:
        draw = draw && pageNo <= FPageRequest.GetPageRequested() + FPageRequest.GetPageIncrement() - 1;
        break;
    default:
        break;
    }
    FDrawPage = draw;
}

bool TppEngine::generateBands(int listIndex, int fromIndex)
{
    const auto &list = FBandLists[size_t(listIndex)];
    bool outOfSpace = false;
    size_t index = size_t(std::max(fromIndex, 0));
    while (index < list.size() && !outOfSpace && !GetStopPrinting()) {
        TppCustomBand *band = list[index];
        FCurrentBand = band;
        band->Generate(*this);
        if (GetStopPrinting())
            return false;
        if (!isPageStartBand(band) && band->GetSpaceUsed() > 0)
            FPageStarted = true;
        FSpaceUsed = std::max(FSpaceUsed, FPrintPosRect.Bottom);
        if (band->GetOutOfSpace()) {
            outOfSpace = true;
            applyGroupSpaceRules(band);
        } else {
            if (FAllDataTraversed && band == FLastBand)
                FLastBandGenerated = true;
            ++index;
        }
    }
    if (listIndex == phGroupHeader && !outOfSpace)
        FPrintCondition &= ~TppPrintConditions(pppcStartOfReport | pppcStartOfPage | pppcStartOfColumn);
    if (listIndex != lsPageFooter && listIndex != phPageStyle && listIndex != phPageHeader && listIndex != phTitle)
        FBandIndex = int32_t(std::min(index, list.empty() ? size_t(0) : list.size() - 1));
    if (outOfSpace && !FPageComplete)
        finishPage();
    return outOfSpace;
}

void TppEngine::finishPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    checkProgress();
    FPageComplete = true;
    if (hasState(esFirstPass) && pageNo > GetLastPageCached())
        FCacheManager->WriteCache(pageNo);
    FLastPageGenerated = pageNo;

    for (int i = 0; i < FReport.GetBandCount(); ++i)
        if (auto *band = dynamic_cast<TppCustomBand *>(FReport.GetBands(i)))
            band->BandEngine().FinishPage();
    finishColumn();
    if (!(FPrintCondition & pppcEndOfPage)) {
        FPrintCondition |= pppcEndOfPage;
        generateBands(lsPageFooter, 0);
    }
    if (OnPageEnd)
        OnPageEnd(this);

    if (hasState(esFirstPass) && FAllDataTraversed && FLastBandGenerated && !FFirstPassCompleted) {
        FFirstPassCompleted = true;
        AnnounceEvent(ppev::EngineFirstPassCompleted);
    }
    if (FFirstPassCompleted && isLastPage() && FDrawPage)
        removeLastPageBands();
    if (hasState(esNoData) && FSpaceUsed > 0)
        addNoDataMessage();

    if (BeforeSendPage)
        BeforeSendPage(this);
    sendPage();
    updateGenerateCompleted();
    if (AfterSendPage)
        AfterSendPage(this);
    AnnounceEvent(ppev::EnginePageSent);
    FPrintCondition &= ~TppPrintConditions(pppcEndOfPage);
}

bool TppEngine::hasNewPageBand(const std::vector<TppCustomBand *> &list)
{
    return std::any_of(list.begin(), list.end(), [](const TppCustomBand *band) {
        const auto *reportBand = dynamic_cast<const TppReportBand *>(band);
        return reportBand && reportBand->GetVisible() && reportBand->GetNewPage();
    });
}

void TppEngine::finishColumn()
{
    // The one column of the page ends: its footers take the room reserved for them above the
    // page footers, directly below the last band or, aligned to the bottom, at the bottom.
    const auto &footers = FBandLists[lsColumnFooter];
    if (!footers.empty()) {
        int32_t reserved = 0;
        bool alignToBottom = false;
        for (const TppCustomBand *band : footers)
            if (band->GetVisible()) {
                reserved += band->GetmmHeight();
                if (const auto *footer = dynamic_cast<const TppColumnFooterBand *>(band))
                    alignToBottom = alignToBottom || footer->GetAlignToBottom();
            }
        if (alignToBottom) {
            const int32_t top = GetPageBottom() - reserved;
            SetPrintPosition(FPrintPosRect.Left, top, FPrintPosRect.Right, top);
        }
        FPrintCondition |= pppcEndOfColumn;
        generateBands(lsColumnFooter, 0);
        FPrintCondition &= ~TppPrintConditions(pppcEndOfColumn);
    }
    reportEvent(FReport.OnEndColumn, ppev::EndColumn);
}

void TppEngine::reportEvent(const TppCustomReport::TNotifyEvent &handler, int eventID)
{
    // The report's handler first, then the same moment to the report's listeners.
    if (handler)
        handler(&FReport);
    FReport.SendEventNotify(&FReport, eventID);
}

std::vector<int32_t> TppEngine::progressMark() const
{
    std::vector<int32_t> mark{FBandListIndex,
                              FBandIndex,
                              int32_t(FAllDataTraversed),
                              int32_t(FLastBandGenerated),
                              int32_t(FPrintCondition & pppcStartOfReport)};
    for (const TppDataPipeline *pipeline : {FMasterDataPipeline, FDetailDataPipeline})
        if (pipeline) {
            mark.push_back(pipeline->GetRecordNo());
            mark.push_back(pipeline->GetTraversalCount());
        }
    for (int i = 0; i < FReport.GetBandCount(); ++i)
        if (const TppCustomBand *band = FReport.GetBands(i)->AsCustomBand()) {
            mark.push_back(band->GetObjectListIndex());
            mark.push_back(band->GetObjectIndex());
            mark.push_back(int32_t(band->GetOverFlow()) | int32_t(band->GetPartialGeneration()) << 1
                           | int32_t(band->GetPrintPositionBreak()) << 2);
            mark.push_back(band->BandEngine().GetCachedCount());
            // A stretching component continuing over pages moves on through its content.
            for (int j = 0; j < band->GetObjectCount(); ++j)
                if (const auto *stretchable = dynamic_cast<const TppStretchable *>(band->GetObject(j)))
                    mark.push_back(stretchable->GetContentPosition());
        }
    return mark;
}

void TppEngine::checkProgress()
{
    // A band that can never fit (taller than the page body, a component taller than the body, a
    // footer taller than the page) leaves every following page where the previous one ended; the
    // run stops instead of sending empty pages for ever.
    if (progressMark() != FPageStartMark) {
        FPagesWithoutProgress = 0;
        return;
    }
    if (++FPagesWithoutProgress >= MaxEmptyPages)
        throw EPrintError(ppLoadStr(44));
}

void TppEngine::addNoDataMessage()
{
    std::unique_ptr<TppDrawText> text;
    if (FReport.GetNoDataBehaviors() & ppNoData(ndMessageOnPage)) {
        text = std::make_unique<TppDrawText>();
        plat::Font font;
        font.SetName(QStringLiteral("Arial"));
        font.SetSize(12);
        font.SetColor(plat::clBlack);
        text->SetFont(font);
        text->SetAutoSize(true);
        text->SetTransparent(true);
        text->SetText(ppLoadStr(1034));
        const int32_t width = ppToMMThousandths(110, utScreenPixels, pprtHorizontal, nullptr);
        const int32_t height = ppToMMThousandths(18, utScreenPixels, pprtVertical, nullptr);
        const TppPageDef pageDef = FReport.PrinterSetup().GetPageDef();
        text->SetWidth(width);
        text->SetHeight(height);
        text->SetLeft((pageDef.mmPrintableWidth() - width) / 2);
        text->SetTop((FSpaceUsed - height) / 2);
    }
    if (auto kept = announceNoData(std::move(text)))
        FPage->AddDrawCommand(std::move(kept));
}

std::unique_ptr<TppDrawText> TppEngine::announceNoData(std::unique_ptr<TppDrawText> text)
{
    // The user is told once per run: a page made again, or a later request of the preview, does
    // not raise the dialog a second time.
    std::unique_ptr<TppCustomNoDataDialog> dialog;
    if ((FReport.GetNoDataBehaviors() & ppNoData(ndMessageDialog)) && !FNoDataDialogShown)
        dialog = ppCreateForm<TppCustomNoDataDialog>(QStringLiteral("TppCustomNoDataDialog"));
    if (dialog) {
        dialog->SetReport(&FReport);
        dialog->SetLanguageIndex(FReport.GetLanguageIndex());
        dialog->Message = ppLoadStr(1035);
    }
    // The second pass repeats what the first pass already told.
    bool showDialog = dialog && !FSecondPassStarted;
    bool addText = text != nullptr;
    if (FReport.OnNoData)
        FReport.OnNoData(&FReport, dialog.get(), showDialog, text.get(), addText);
    FReport.SendEventNotify(&FReport, ppev::NoData);
    if (dialog && showDialog) {
        FNoDataDialogShown = true;
        dialog->ShowModal();
    }
    if (!addText)
        text.reset();
    return text;
}

void TppEngine::removeLastPageBands()
{
    int32_t headerHeight = 0;
    std::vector<const TppCustomBand *> removedHeaders;
    for (const TppCustomBand *band : FBandLists[phPageHeader]) {
        const auto *header = dynamic_cast<const TppPageBand *>(band);
        if (header && !header->GetPrintOnLastPage()) {
            removedHeaders.push_back(band);
            // Only a header that printed here left its room above the bands below it; the
            // second pass never prints it on the last page, and nothing is to move up.
            if (band->GetSpaceUsed() > 0)
                headerHeight = std::max(headerHeight, band->GetmmHeight());
        }
    }
    auto commandsOf = [this](const TppCustomBand *band) {
        std::vector<TppDrawCommand *> commands;
        for (int i = 0; i < FPage->GetDrawCommandCount(); ++i)
            if (FPage->GetDrawCommandForIndex(i)->GetBand() == band)
                commands.push_back(FPage->GetDrawCommandForIndex(i));
        return commands;
    };
    for (const TppCustomBand *band : removedHeaders)
        for (TppDrawCommand *command : commandsOf(band))
            (void)FPage->RemoveDrawCommand(command);
    if (headerHeight > 0) {
        for (int i = 0; i < FPage->GetDrawCommandCount(); ++i) {
            TppDrawCommand *command = FPage->GetDrawCommandForIndex(i);
            const auto *band = dynamic_cast<const TppBand *>(command->GetBand());
            const TppBandType type = band ? band->GetBandType() : btNotKnown;
            if (type != btTitle && type != btFooter && type != btColumnFooter)
                command->SetTop(command->GetTop() - headerHeight);
        }
    }
    for (const TppCustomBand *band : FBandLists[lsPageFooter]) {
        const auto *footer = dynamic_cast<const TppPageBand *>(band);
        if (!footer || footer->GetPrintOnLastPage())
            continue;
        for (TppDrawCommand *command : commandsOf(band))
            (void)FPage->RemoveDrawCommand(command);
        for (int i = 0; i < FPage->GetDrawCommandCount(); ++i) {
            TppDrawCommand *command = FPage->GetDrawCommandForIndex(i);
            const auto *owner = dynamic_cast<const TppBand *>(command->GetBand());
            if (owner && owner->GetBandType() == btColumnFooter)
                command->SetTop(command->GetTop() + band->GetmmHeight());
        }
    }
}

void TppEngine::stampPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    const bool twoPass = FReport.GetPassSetting() == psTwoPass;
    FPage->SetAbsolutePageNo(pageNo);
    FPage->SetAbsolutePageCount(GetAbsolutePageCount());
    FPage->SetDocumentName(FReport.PrinterSetup().GetDocumentName());
    FPage->SetFirstPage(pageNo == 1);
    FPage->SetLanguageIndex(int32_t(FReport.GetLanguage()));
    FPage->SetLastPage(isLastPage());
    FPage->SetPassSetting(FReport.GetPassSetting());
    if (FControlGroup)
        FPage->SetControlGroupBreakNo(FControlGroup->GetBreakNo());
    FPage->SetPageNo(GetPageNo());
    FPage->SetPageCount(GetPageCount());
    FPage->SetPrintDateTime(ppDateTimeToDouble(FPrintDateTime));
    FPage->SetFinal((!twoPass && hasState(esFirstPass)) || (twoPass && hasState(esSecondPass) && FDrawPage));
    FPage->SetCalculation(!FDrawPage);
    FPage->SetProducer(&FReport);
}

void TppEngine::sendPage()
{
    stampPage();
    if (OnPageSent)
        OnPageSent(this);
}

int32_t TppEngine::GetPageBottom() const
{
    const TppPageDef pageDef = FReport.PrinterSetup().GetPageDef();
    int32_t bottom = pageDef.mmHeight - pageDef.mmMarginBottom;
    if (FBandListIndex <= lsSummary && !FPageComplete)
        for (const TppCustomBand *band : FBandLists[lsColumnFooter])
            if (band->GetVisible())
                bottom -= band->GetmmHeight();
    // Asked for every band printed: the footer's kind is looked at only while the summary prints.
    for (const TppCustomBand *band : FBandLists[lsPageFooter]) {
        if (!band->GetVisible())
            continue;
        if (GetSummaryPrinting()) {
            const auto *footer = dynamic_cast<const TppPageBand *>(band);
            if (footer && !footer->GetPrintOnLastPage())
                continue;
        }
        bottom -= band->GetmmHeight();
    }
    return bottom;
}

void TppEngine::SetPrintPosition(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    FPrintPosRect = TppRect{left, top, right, bottom};
}

void TppEngine::BandInstanceGenerated(bool countForReport)
{
    if (countForReport)
        ++FReportBandCount;
    ++FPageBandCount;
}

void TppEngine::AnnounceEvent(int eventID)
{
    SendEventNotify(this, eventID);
}

void TppEngine::ProcessMessages()
{
    // After each band the windows are served at most every few milliseconds (a round of the
    // event loop costs more than placing a band); every page serves them.
    if (FMessagesTimer.isValid() && FMessagesTimer.elapsed() < kMessageInterval)
        return;
    processMessagesNow();
}

void TppEngine::processMessagesNow()
{
    FReport.ProcessMessages();
    FMessagesTimer.start();
}
