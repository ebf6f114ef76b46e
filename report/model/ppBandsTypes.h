// The enumerations that describe bands and their place in a report: print conditions,
// print height and times, column traversal (the page selection of the page style band is in
// ppDevicePageRequest, the band kinds, which text commands record, are in ppDrwCmdTypes). Kept
// apart from the band classes so components, the report and the engine can name them without
// pulling in the bands.
#pragma once

#include "report/publish/ppDevicePageRequest.h"
#include "report/publish/ppDrwCmdTypes.h"

#include <QStringList>
#include <cstdint>

// A set of these bits says when a band prints; the engine sorts bands into its lists by them.
enum TppPrintConditionType : uint32_t {
    pppcStartOfReport = 1,
    pppcEndOfReport = 2,
    pppcStartOfPage = 4,
    pppcEndOfPage = 8,
    pppcStartOfColumn = 16,
    pppcEndOfColumn = 32,
    pppcStartOfGroup = 64,
    pppcEndOfGroup = 128,
    pppcOnTraversal = 256,
};
using TppPrintConditions = uint32_t;

// phStatic bands occupy exactly their height; phDynamic bands follow their stretching components.
enum TppPrintHeightType : int32_t { phStatic = 0, phDynamic = 1 };

enum TppPrintTimesType : int32_t { ptZero = 0, ptOne = 1, ptRepeat = 2, ptCount = 3 };

enum TppColumnTraversalType : int32_t { ctTopToBottom = 0, ctLeftToRight = 1 };

// Which pages a selection covers (TppPageSettingType) is the page request's enumeration.

// How a subreport prints; the summary band of a child report aligns to the bottom only as a section.
enum TppPrintBehaviorType : int32_t { pbChild = 0, pbSection = 1, pbFixed = 2 };

inline const QStringList &ppPrintHeightNames()
{
    static const QStringList names{QStringLiteral("phStatic"), QStringLiteral("phDynamic")};
    return names;
}
inline const QStringList &ppPrintTimesNames()
{
    static const QStringList names{QStringLiteral("ptZero"), QStringLiteral("ptOne"), QStringLiteral("ptRepeat"),
                                   QStringLiteral("ptCount")};
    return names;
}

// A rectangle by its left, top, width and height in microns (a band's extent at its last resize).
struct TppSizeRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TppSizeRect &) const = default;
};
