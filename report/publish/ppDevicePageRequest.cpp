/*
 * Supplies the stored names of the page-setting and page-range enums, the copy and reset logic of
 * TppPageRequest, and its one-time registration with the class registry. The name lists are
 * indexed by enum value, and the registered defaults match the field initializers, so a freshly
 * constructed request shows every property at its default.
 */
#include "report/publish/ppDevicePageRequest.h"

#include "platform/streaming/ClassRegistry.h"

#include <mutex>

const QStringList &ppPageSettingNames()
{
    // Built once on first call and shared afterwards; the header requires names in order of value,
    // so inserting or reordering an entry must be matched in TppPageSettingType.
    static const QStringList names{QStringLiteral("psAll"),       QStringLiteral("psPageList"),
                                   QStringLiteral("psSinglePage"), QStringLiteral("psFirstPage"),
                                   QStringLiteral("psLastPage"),   QStringLiteral("psPageRange"),
                                   QStringLiteral("psNone"),       QStringLiteral("psIncremental")};
    return names;
}

const QStringList &ppPageRangeNames()
{
    static const QStringList names{QStringLiteral("prAll"), QStringLiteral("prOddPages"), QStringLiteral("prEvenPages")};
    return names;
}

void TppPageRequest::Assign(const TppPageRequest &source)
{
    // Self-assignment guard; both the copy constructor and operator= route through Assign.
    if (&source == this)
        return;
    FDrawCommandClickIndex = source.FDrawCommandClickIndex;
    FExpansionKey = source.FExpansionKey;
    FPageIncrement = source.FPageIncrement;
    FPageList = source.FPageList;
    FPagesFrom = source.FPagesFrom;
    FPageRequested = source.FPageRequested;
    FPageSetting = source.FPageSetting;
    FPageRange = source.FPageRange;
}

void TppPageRequest::Reset()
{
    FPageList.clear();
    FPagesFrom = 0;
    FPageRange = prAll;
    FPageRequested = 1;
    FPageSetting = psAll;
    // -1 is also the registered default and means no command was clicked.
    FDrawCommandClickIndex = -1;
    FExpansionKey.clear();
}

void ppRegisterPageRequestClass()
{
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the class only once.
    std::call_once(once, [] {
        // The defaults given here (-1, 0, 0, 1, psAll, prAll) equal the field initializers, so a
        // new request reads as entirely default.
        plat::ClassBuilder<TppPageRequest>(QStringLiteral("TppPageRequest"))
            .Integer(QStringLiteral("DrawCommandClickIndex"), &TppPageRequest::GetDrawCommandClickIndex,
                     &TppPageRequest::SetDrawCommandClickIndex, -1)
            .String(QStringLiteral("ExpansionKey"), &TppPageRequest::GetExpansionKey, &TppPageRequest::SetExpansionKey)
            .Integer(QStringLiteral("PageIncrement"), &TppPageRequest::GetPageIncrement,
                     &TppPageRequest::SetPageIncrement, 0)
            .Strings(QStringLiteral("PageList"), &TppPageRequest::GetPageList, &TppPageRequest::SetPageList)
            .Integer(QStringLiteral("PagesFrom"), &TppPageRequest::GetPagesFrom, &TppPageRequest::SetPagesFrom, 0)
            .Integer(QStringLiteral("PageRequested"), &TppPageRequest::GetPageRequested,
                     &TppPageRequest::SetPageRequested, 1)
            .Enum(QStringLiteral("PageSetting"), ppPageSettingNames(), &TppPageRequest::GetPageSetting,
                  &TppPageRequest::SetPageSetting, std::optional(psAll))
            .Enum(QStringLiteral("PageRange"), ppPageRangeNames(), &TppPageRequest::GetPageRange,
                  &TppPageRequest::SetPageRange, std::optional(prAll))
            .Register();
    });
}
