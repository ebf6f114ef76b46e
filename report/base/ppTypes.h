// Shared types of the report object model: the length units and resolutions, text alignment,
// notification operations, the numbered events of the component tree, and the library's
// exception classes. It sits in report/base, so every layer of the library and the application can
// include it.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <stdexcept>
#include <string>

// How a length is shown to the programmer; stored lengths are always microns (int32).
enum TppUnitType : int32_t {
    utScreenPixels = 0,  // screen pixels at the screen's logical pixels per inch
    utInches = 1,
    utMillimeters = 2,
    utPrinterPixels = 3, // printer pixels at the printer's pixels per inch in the direction asked
    utMMThousandths = 4, // microns
};

// The names units are stored by, in order of value.
inline QStringList ppUnitTypeNames()
{
    return {QStringLiteral("utScreenPixels"), QStringLiteral("utInches"), QStringLiteral("utMillimeters"),
            QStringLiteral("utPrinterPixels"), QStringLiteral("utMMThousandths")};
}

// Which of a printer's two resolutions a printer-pixel conversion uses.
enum TppResolutionType : int32_t { pprtHorizontal = 0, pprtVertical = 1 };

enum TppTextAlignment : int32_t {
    taLeftJustified = 0,
    taRightJustified = 1,
    taCentered = 2,
    taFullJustified = 3,
};

inline QStringList ppTextAlignmentNames()
{
    return {QStringLiteral("taLeftJustified"), QStringLiteral("taRightJustified"), QStringLiteral("taCentered"),
            QStringLiteral("taFullJustified")};
}

// How the preview chooses its scale, and how it lays pages out; the report stores both with its
// preview settings, the screen devices work with them.
enum TppZoomSettingType : int32_t { zsWholePage = 0, zsPageWidth = 1, zs100Percent = 2, zsPercentage = 3 };
enum TppPageDisplayType : int32_t { pdSingle = 0, pdTwoUp = 1, pdContinuous = 2, pdContinuousTwoUp = 3 };

// What a notification carries between linked communicators.
enum TppOperationType : int32_t {
    ppopRemove = 0, // the sender is being destroyed: forget every reference to it
    ppopActiveChange = 1,
    ppopDataChange = 2,
    ppopUserNameChange = 3,
    ppopNew = 4,
    ppopLanguageChange = 5,
    ppopProgramChange = 6,
    ppopSetValue = 7,
};

// A rectangle in microns (left, top, right, bottom), as the layout code passes them around.
struct TppRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// Numbers of the events sent over the component tree's event channel. The numbers are fixed
// (stored interest sets and listeners in other layers rely on them); all lie in 0..255.
namespace ppev {
inline constexpr int EngineFirstPage = 13;          // engine: page 1 starts
inline constexpr int EngineFirstPassCompleted = 14; // engine: the data ended in the first pass
inline constexpr int EndColumn = 15;        // report
inline constexpr int EndFirstPass = 16;     // report
inline constexpr int EndPage = 17;          // report
inline constexpr int EndSecondPass = 18;    // report
inline constexpr int StartColumn = 19;      // report
inline constexpr int StartFirstPass = 20;   // report
inline constexpr int StartPage = 21;        // report
inline constexpr int StartSecondPass = 22;  // report
inline constexpr int BandAfterPrint = 23;
inline constexpr int BandBeforePrint = 24;
inline constexpr int BandAfterGenerate = 25;
inline constexpr int BandBeforeGenerate = 26;
inline constexpr int GroupAfterBreak = 27;
inline constexpr int GroupBeforeBreak = 28;
inline constexpr int GroupBeforeHeader = 29;
inline constexpr int GroupBeforeFooter = 30;
inline constexpr int GroupGetBreakValue = 31;
inline constexpr int PrintableOnPrint = 32;
inline constexpr int Calc = 33;             // calculated component: value computed (parameter: value)
inline constexpr int Reset = 34;            // calculated component: reset
inline constexpr int EngineCompute = 35;    // sent by the engine
inline constexpr int CacheWriteFailed = 48; // a cacheable could not write its record: move to files
inline constexpr int CacheRetryFailed = 49; // nor after moving: the cache cannot be kept
inline constexpr int GetText = 53;          // text component asked for its text (parameter: text)
inline constexpr int LookAheadChange = 67;  // "aLookAheadKey", "aTraversalCount", "aText"
inline constexpr int GroupBreakForced = 68; // also: first calculation after a reset
inline constexpr int DrawCommandCreate = 84;
inline constexpr int DrawCommandClick = 85;
inline constexpr int NoData = 87;
inline constexpr int EnginePageSent = 90;  // engine: a finished page was sent
inline constexpr int ReportBeforeGenerate = 91;
inline constexpr int NameChange = 111;      // a communicator's platform name changed
inline constexpr int EngineOutOfSpace = 139;
inline constexpr int EngineMoveBack = 141;  // engine: a request goes back to an earlier page
inline constexpr int ParentWidthChange = 117;
inline constexpr int ParentHeightChange = 118;
inline constexpr int BandHeightChanging = 119; // "NewHeight" (int), "IsValid" (bool, may be set false)
inline constexpr int BandHeightChanged = 120;  // "OldHeight"
inline constexpr int BandAdded = 123;
inline constexpr int BandRemoved = 124;
inline constexpr int BandResized = 125;
inline constexpr int ObjectAdded = 126;
inline constexpr int ObjectRemoved = 127;
inline constexpr int BandCaptionSet = 128;
inline constexpr int GroupFileSuffix = 156;
inline constexpr int GroupEmailSettings = 157;
inline constexpr int BandGetDrawCommands = 201; // parameter: the page
inline constexpr int MaxEvent = 255;            // numbers above this are never delivered
} // namespace ppev

// Base of the library's exceptions; the message is what the user sees.
class EFolvaneError : public std::runtime_error {
public:
    explicit EFolvaneError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};

// Generation and printing failures.
class EPrintError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

// Data access failures.
class EDataError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

// A conversion whose result does not fit the integer type it is returned in (the runtime's
// range-check failure, not a library error: it is not an EFolvaneError).
class ERangeError : public std::range_error {
public:
    explicit ERangeError(const QString &message) : std::range_error(message.toStdString()) {}
};
