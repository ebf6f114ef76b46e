// The file devices in the device registry (text file, report text file, archive, in that order)
// and their stored properties in the class registry.
#include "report/devices/ppFilDev.h"
#include "report/devices/ppFilDevArchive.h"
#include "report/devices/ppFilDevReportText.h"
#include "report/devices/ppFilDevText.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/publish/ppDeviceRegistry.h"

#include <mutex>

namespace {

// Built once on first call and returned by reference, so every class that registers an Encoding
// property shares one list; a stored ordinal is a position in it.
const QStringList &encodingNames()
{
    static const QStringList names{QStringLiteral("encNone"), QStringLiteral("encAnsi"), QStringLiteral("encUTF8"),
                                   QStringLiteral("encUTF16LE"), QStringLiteral("encUTF16BE")};
    return names;
}

// The stored encoding: its ordinal in encodingNames.
int32_t encodingOrdinal(const TppStreamDevice &device)
{
    // No encoding stores 0 ("encNone"); a set encoding stores its enum value plus one, which skips
    // that first name.
    return device.GetEncoding() ? static_cast<int32_t>(*device.GetEncoding()) + 1 : 0;
}

// Reverses encodingOrdinal: 0 or a negative ordinal clears the encoding, and ordinal n sets enum
// value n - 1.
void setEncodingOrdinal(TppStreamDevice &device, int32_t ordinal)
{
    device.SetEncoding(ordinal <= 0 ? std::nullopt : std::optional(static_cast<plat::Encoding>(ordinal - 1)));
}

// Each descriptor is a function-local static, so registering and unregistering hand the registry
// the same address; its factory makes a device of the named class for the given owner.
const TppDeviceClass &textFileClass()
{
    static const TppDeviceClass c{QStringLiteral("TextFile"), QStringLiteral("TppTextFileDevice"), true,
                                  [](plat::Component *owner) { return std::make_unique<TppTextFileDevice>(owner); }};
    return c;
}

const TppDeviceClass &reportTextFileClass()
{
    static const TppDeviceClass c{QStringLiteral("ReportTextFile"), QStringLiteral("TppReportTextFileDevice"), true,
                                  [](plat::Component *owner) { return std::make_unique<TppReportTextFileDevice>(owner); }};
    return c;
}

const TppDeviceClass &archiveClass()
{
    static const TppDeviceClass c{QStringLiteral("ArchiveFile"), QStringLiteral("TppArchiveDevice"), true,
                                  [](plat::Component *owner) { return std::make_unique<TppArchiveDevice>(owner); }};
    return c;
}

// Each class is registered after the parent it names: TppDevice, then TppStreamDevice, then
// TppFileDevice, then the three device classes below it.
void registerClasses()
{
    ppRegisterDeviceClass();
    plat::ClassBuilder<TppStreamDevice>(QStringLiteral("TppStreamDevice"), QStringLiteral("TppDevice")).Register();
    using F = TppFileDevice;
    // Properties common to every file device; the last argument, where given, is the default
    // value.
    plat::ClassBuilder<F>(QStringLiteral("TppFileDevice"), QStringLiteral("TppStreamDevice"))
        .Boolean(QStringLiteral("AllowEmail"), &F::GetAllowEmail, &F::SetAllowEmail, true)
        .Boolean(QStringLiteral("EndPrintJob"), &F::GetEndPrintJob, &F::SetEndPrintJob, true)
        .String(QStringLiteral("FileName"), &F::GetFileName, &F::SetFileName)
        .Boolean(QStringLiteral("OpenFile"), &F::GetOpenFile, &F::SetOpenFile)
        .Boolean(QStringLiteral("StartPrintJob"), &F::GetStartPrintJob, &F::SetStartPrintJob, true)
        .Register();
    using T = TppTextFileDevice;
    // Text file properties; the Encoding default 2 is the position of "encUTF8" in encodingNames,
    // and its getter and setter go through the ordinal helpers above.
    plat::ClassBuilder<T>(QStringLiteral("TppTextFileDevice"), QStringLiteral("TppFileDevice"))
        .String(QStringLiteral("QuoteChar"), &T::GetQuoteChar, &T::SetQuoteChar, QStringLiteral("\""))
        .Boolean(QStringLiteral("QuoteAll"), &T::GetQuoteAll, &T::SetQuoteAll)
        .Boolean(QStringLiteral("RetainLineBreaks"), &T::GetRetainLineBreaks, &T::SetRetainLineBreaks)
        .Enum(QStringLiteral("TextFileType"), ppFileTypeNames(), &T::GetTextFileType, &T::SetTextFileType, std::optional(ftComma))
        .Enum(QStringLiteral("Encoding"), encodingNames(), [](const T &t) { return encodingOrdinal(t); },
              [](T &t, int32_t v) { setEncodingOrdinal(t, v); }, std::optional<int32_t>(2))
        .Boolean(QStringLiteral("IncludeBOM"), &T::GetIncludeBOM, &T::SetIncludeBOM)
        .Register();
    using R = TppReportTextFileDevice;
    // CharsPerLine and LinesPerPage are set through CharacterGrid, which keeps the other value, so
    // a stored value below 1 is refused and an accepted one switches AutoCalcGrid off.
    plat::ClassBuilder<R>(QStringLiteral("TppReportTextFileDevice"), QStringLiteral("TppFileDevice"))
        .Boolean(QStringLiteral("AutoCalcGrid"), &R::GetAutoCalcGrid, &R::SetAutoCalcGrid, true)
        .Boolean(QStringLiteral("CalculateOutputFontSize"), &R::GetCalculateOutputFontSize, &R::SetCalculateOutputFontSize, true)
        .Integer(QStringLiteral("CharsPerLine"), &R::GetCharsPerLine, [](R &r, int32_t v) { r.CharacterGrid(v, r.GetLinesPerPage()); }, 80)
        .Integer(QStringLiteral("LinesPerPage"), &R::GetLinesPerPage, [](R &r, int32_t v) { r.CharacterGrid(r.GetCharsPerLine(), v); }, 66)
        .Integer(QStringLiteral("OutputFontSize"), &R::GetOutputFontSize, &R::SetOutputFontSize, 12)
        .Enum(QStringLiteral("Encoding"), encodingNames(), [](const R &r) { return encodingOrdinal(r); },
              [](R &r, int32_t v) { setEncodingOrdinal(r, v); }, std::optional<int32_t>(2))
        .Boolean(QStringLiteral("IncludeBOM"), &R::GetIncludeBOM, &R::SetIncludeBOM)
        .Register();
    using A = TppArchiveDevice;
    plat::ClassBuilder<A>(QStringLiteral("TppArchiveDevice"), QStringLiteral("TppFileDevice"))
        .Boolean(QStringLiteral("SaveCompleteOutlineOnly"), &A::GetSaveCompleteOutlineOnly, &A::SetSaveCompleteOutlineOnly, true)
        .Register();
}

// Text ids for the devices' descriptions, passed to ppSetFileDeviceDescription; the report text
// device loads the same id for its own description.
constexpr int32_t TextFileText = 37;
constexpr int32_t ReportTextFileText = 12;
constexpr int32_t ArchiveFileText = 34;

} // namespace

void ppRegisterFileDevices()
{
    // The class registry is filled once per process, even when the devices are registered again
    // after ppUnRegisterFileDevices.
    static std::once_flag classes;
    std::call_once(classes, registerClasses);
    ppRegisterDevice(&textFileClass());
    ppSetFileDeviceDescription(&textFileClass(), TextFileText);
    ppRegisterDevice(&reportTextFileClass());
    ppSetFileDeviceDescription(&reportTextFileClass(), ReportTextFileText);
    ppRegisterDevice(&archiveClass());
    ppSetFileDeviceDescription(&archiveClass(), ArchiveFileText);
}

void ppUnRegisterFileDevices()
{
    // Undoes ppRegisterFileDevices in reverse order, archive first; each description is set to 0
    // before its device leaves the registry.
    for (const TppDeviceClass *deviceClass : {&archiveClass(), &reportTextFileClass(), &textFileClass()}) {
        ppSetFileDeviceDescription(deviceClass, 0);
        ppUnRegisterDevice(deviceClass);
    }
}
