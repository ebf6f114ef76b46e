// A device that remembers what reached it: every page (number, whether it was requested, whether
// it was only a message page) and the job hooks in order, as "start", "end", "cancel".
#pragma once

#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QList>
#include <QStringList>

class RecordingDevice : public TppDevice {
public:
    struct Received {
        int32_t pageNo;
        bool requested;
        bool message;
    };

    explicit RecordingDevice(plat::Component *owner = nullptr) : TppDevice(owner)
    {
        OnStartJob = [this](TppDevice *) { jobLog << QStringLiteral("start"); };
        OnEndJob = [this](TppDevice *) { jobLog << QStringLiteral("end"); };
        OnCancelJob = [this](TppDevice *) { jobLog << QStringLiteral("cancel"); };
    }
    ~RecordingDevice() override { BeforeDestruction(); }

    bool FinalPagesOnly() const override { return finalPagesOnly; }
    void ReceivePage(TppPage &aPage) override
    {
        TppDevice::ReceivePage(aPage);
        received.push_back({aPage.GetAbsolutePageNo(), GetIsRequestedPage(), GetIsMessagePage()});
        if (afterPage)
            afterPage(aPage);
    }

    // The pages received as requested, in arrival order.
    QList<int32_t> requestedPages() const
    {
        QList<int32_t> pages;
        for (const Received &r : received)
            if (r.requested && !r.message)
                pages << r.pageNo;
        return pages;
    }
    QList<int32_t> receivedPages() const
    {
        QList<int32_t> pages;
        for (const Received &r : received)
            pages << r.pageNo;
        return pages;
    }

    bool finalPagesOnly = true;
    std::vector<Received> received;
    QStringList jobLog;
    std::function<void(TppPage &)> afterPage;
};
