// TppPageRequest: which pages a device wants from the report. A device fills its own request; the
// publisher merges the requests of all waiting devices into one and hands that to the report,
// whose engine generates what the cache cannot serve. Page numbers are absolute (1 is the first
// page of the report). The request is a stored object, so a chosen page selection can travel
// with a print job.
#pragma once

#include "platform/streaming/Component.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// Which pages a selection covers (page requests, and the page style band's page selection).
enum TppPageSettingType : int32_t {
    psAll = 0,         // every page
    psPageList = 1,    // the pages in PageList
    psSinglePage = 2,  // PageRequested
    psFirstPage = 3,
    psLastPage = 4,
    psPageRange = 5,   // nothing produces it: a typed range arrives as a page list
    psNone = 6,        // nothing
    psIncremental = 7, // PageIncrement pages from PageRequested on
};

// Narrows which of the requested pages count as requested.
enum TppPageRangeType : int32_t { prAll = 0, prOddPages = 1, prEvenPages = 2 };

// The names the values are stored by, in order of value.
const QStringList &ppPageSettingNames();
const QStringList &ppPageRangeNames();

class TppPageRequest : public plat::Persistent {
public:
    TppPageRequest() = default;
    TppPageRequest(const TppPageRequest &other) { Assign(other); }
    TppPageRequest &operator=(const TppPageRequest &other)
    {
        Assign(other);
        return *this;
    }

    // Copies every field.
    void Assign(const TppPageRequest &source);
    // Back to "all pages": list cleared (with its open end), prAll, page 1, psAll, no clicked
    // command. PageIncrement is kept, so a device's chosen batch size survives the reset.
    void Reset();

    int32_t GetDrawCommandClickIndex() const { return FDrawCommandClickIndex; }
    void SetDrawCommandClickIndex(int32_t value) { FDrawCommandClickIndex = value; }
    const QString &GetExpansionKey() const { return FExpansionKey; }
    void SetExpansionKey(const QString &value) { FExpansionKey = value; }
    // With psIncremental the number of pages asked for; -1 with psAll: every page from
    // PageRequested on.
    int32_t GetPageIncrement() const { return FPageIncrement; }
    void SetPageIncrement(int32_t value) { FPageIncrement = value; }
    // Absolute page numbers as decimal strings, in the order asked for.
    const QStringList &GetPageList() const { return FPageList; }
    QStringList &PageList() { return FPageList; }
    void SetPageList(const QStringList &value) { FPageList = value; }
    // With psPageList: every page from this one to the report's last is asked for as well (a
    // range chosen without its end, "7-": the last page is often not known when pages are asked
    // for); the list then names only pages below it. 0: the list names every page.
    int32_t GetPagesFrom() const { return FPagesFrom; }
    void SetPagesFrom(int32_t value) { FPagesFrom = value; }
    int32_t GetPageRequested() const { return FPageRequested; }
    void SetPageRequested(int32_t value) { FPageRequested = value; }
    TppPageSettingType GetPageSetting() const { return FPageSetting; }
    void SetPageSetting(TppPageSettingType value) { FPageSetting = value; }
    TppPageRangeType GetPageRange() const { return FPageRange; }
    void SetPageRange(TppPageRangeType value) { FPageRange = value; }

private:
    int32_t FDrawCommandClickIndex = -1;
    QString FExpansionKey;
    int32_t FPageIncrement = 0;
    QStringList FPageList;
    int32_t FPagesFrom = 0;
    int32_t FPageRequested = 1;
    TppPageSettingType FPageSetting = psAll;
    TppPageRangeType FPageRange = prAll;
};

// Registers TppPageRequest with the class registry, once.
void ppRegisterPageRequestClass();
