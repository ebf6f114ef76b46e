/*
 * Keeps one generated page whose draw commands live in the inherited child list. Every insertion
 * or removal, whether through AddDrawCommand, the child-list overrides or stream reading, also
 * files the command in or out of the clickable and updateable lists and sets or clears its page
 * pointer. Assign rebuilds commands through the class registry, and EqualTo compares them index by
 * index. The binary form registers the draw command classes before writing or reading, and Loaded
 * rebuilds the clickable list afterwards. Two free helpers convert a QDateTime to and from the
 * stored day-count double.
 */
#include "report/publish/ppDrwCmdPage.h"

#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"
#include "report/base/ppUtils.h"
#include "report/publish/ppDrwCmdText.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QDateTime &dateTimeEpoch()
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch;
}

constexpr double kMSecsPerDay = 86400000.0;

} // namespace

double ppDateTimeToDouble(const QDateTime &value)
{
    // An invalid date-time is stored as 0, which reads back as the epoch at midnight rather than
    // as an invalid value.
    if (!value.isValid())
        return 0;
    // Day and time of day are taken in local time, so the same instant stores differently under
    // different time zones.
    const QDateTime local = value.toLocalTime();
    const qint64 days = dateTimeEpoch().date().daysTo(local.date());
    // Example: 06:00 local on the day after the epoch gives days 1 and fraction 21600000 /
    // 86400000 = 0.25, so 1.25; on the day before it gives -1.25.
    const double fraction = local.time().msecsSinceStartOfDay() / kMSecsPerDay;
    // Before the epoch the fraction still counts forward from midnight, with the sign of the day.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime ppDoubleToDateTime(double value)
{
    // Non-finite values, and those more than 3.0e6 days from the epoch in either direction, give
    // an invalid QDateTime and never reach addDays.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    // This mirrors ppDateTimeToDouble: the integer part picks the day and the magnitude of the
    // rest is the time. So -1.25 gives whole -1 and fraction 0.25, which is 06:00 on the day
    // before the epoch.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    const QDate date = dateTimeEpoch().date().addDays(static_cast<qint64>(whole));
    // Rounding can reach a full day: 0.99999999999 * 86400000 rounds to 86400000, and the clamp
    // brings it down to 23:59:59.999 so the time stays valid and the day does not change.
    const int msecs = std::clamp(static_cast<int>(std::llround(fraction * kMSecsPerDay)), 0, 86399999);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(msecs));
}

// The constructor creates the printer setup, so PrinterSetup(), GetPageDef and Assign dereference
// FPrinterSetup without a check.
TppPage::TppPage(plat::Component *owner) : TppRelative(owner), FPrinterSetup(std::make_unique<TppPrinterSetup>(this)) {}

TppPage::~TppPage()
{
    BeforeDestruction();
}

void TppPage::Destroying()
{
    TppRelative::Destroying();
    // Resetting frees only the vectors, never the commands they point to, which the page owns as
    // children.
    FClickables.reset();
    FUpdateables.reset();
}

// --- the command list ---

TppDrawCommand *TppPage::AddDrawCommand(std::unique_ptr<TppDrawCommand> aDrawCommand)
{
    // The page's InsertChild override admits only draw commands, which is what makes the cast of
    // the returned pointer hold.
    return static_cast<TppDrawCommand *>(AddChild(std::move(aDrawCommand)));
}

std::unique_ptr<TppDrawCommand> TppPage::RemoveDrawCommand(TppDrawCommand *aDrawCommand)
{
    // This calls the page's own RemoveChild override, so a removed command is already unfiled and
    // has no page pointer when it is handed back.
    std::unique_ptr<TppRelative> taken = RemoveChild(aDrawCommand);
    return std::unique_ptr<TppDrawCommand>(static_cast<TppDrawCommand *>(taken.release()));
}

namespace {
// The class registered as "TppOutlineDrawCommand", or none. Every command added to a page asks,
// so the answer is looked up again only when classes were registered since.
const plat::ClassInfo *outlineClass()
{
    // Starting at UINT64_MAX makes the first call on each thread do the lookup, and each thread
    // keeps its own cached answer.
    thread_local uint64_t seen = UINT64_MAX;
    thread_local const plat::ClassInfo *outline = nullptr;
    const plat::ClassRegistry &registry = plat::ClassRegistry::Instance();
    if (const uint64_t registrations = registry.Registrations(); registrations != seen) {
        outline = registry.Find(QStringLiteral("TppOutlineDrawCommand"));
        seen = registrations;
    }
    return outline;
}
} // namespace

TppRelative *TppPage::InsertChild(int position, std::unique_ptr<TppRelative> child)
{
    // The type is checked before anything changes; on a throw, the rejected child, still owned by
    // the parameter, is destroyed with it.
    auto *command = dynamic_cast<TppDrawCommand *>(child.get());
    if (!command)
        throw EFolvaneError(QStringLiteral("TppPage.AddDrawCommand: a page holds draw commands only"));
    // Only an outline command needs the page searched for another one; every other command is
    // added without walking the page.
    const plat::ClassInfo *outline = outlineClass();
    // The throw comes before insertion, so a page that already has an outline command is left
    // exactly as it was.
    if (outline && outline->IsInstance(*command) && GetOutlineDrawCommand())
        throw EOutlineError(QStringLiteral("TppPage.AddDrawCommand: Cannot add more than one draw outline command per page."));
    TppRelative::InsertChild(position, std::move(child));
    // The page pointer and filing are set only after the base insertion returns, so an exception
    // from it leaves the command unfiled and without a page.
    command->FPage = this;
    fileCommand(command);
    return command;
}

std::unique_ptr<TppRelative> TppPage::RemoveChild(TppRelative *child)
{
    std::unique_ptr<TppRelative> taken = TppRelative::RemoveChild(child);
    // InsertChild rejects everything but draw commands, so the static cast holds. A pointer that
    // was not a child yields nothing, and nothing is unfiled.
    if (auto *command = static_cast<TppDrawCommand *>(taken.get())) {
        unfileCommand(command);
        command->FPage = nullptr;
    }
    return taken;
}

void TppPage::AdoptStreamChild(std::unique_ptr<plat::Component> child)
{
    if (!dynamic_cast<TppDrawCommand *>(child.get()))
        throw plat::StreamValueError(QStringLiteral("a draw command was expected on a page, found a %1").arg(child->ClassName()));
    // Going through AddDrawCommand gives commands read from a stream the same outline check, page
    // pointer and list filing as added ones.
    AddDrawCommand(std::unique_ptr<TppDrawCommand>(static_cast<TppDrawCommand *>(child.release())));
}

void TppPage::fileCommand(TppDrawCommand *command)
{
    // A command may go into both lists; each list is created on its first entry.
    if (command->IsUpdateable())
        AddUpdateable(command);
    if (command->GetClickable())
        AddClickable(command);
}

void TppPage::unfileCommand(TppDrawCommand *command)
{
    removeFrom(FClickables, command);
    removeFrom(FUpdateables, command);
}

void TppPage::removeFrom(std::unique_ptr<std::vector<TppDrawCommand *>> &list, TppDrawCommand *command)
{
    if (!list)
        return;
    const auto found = std::find(list->begin(), list->end(), command);
    if (found == list->end())
        return;
    list->erase(found);
    // An emptied list is freed, keeping the rule that a list exists only while it holds something,
    // which HasClickables and HasUpdateables report.
    if (list->empty())
        list.reset();
}

TppDrawCommand *TppPage::GetDrawCommandForIndex(int aIndex) const
{
    return static_cast<TppDrawCommand *>(GetChildForIndex(aIndex));
}

void TppPage::FreeDrawCommands()
{
    FreeChildren();
}

void TppPage::Clear()
{
    FreeDrawCommands();
    FAbsolutePageNo = 0;
    FAbsolutePageCount = 0;
    FCalculation = false;
    FControlGroupBreakNo = 0;
    FDocumentName.clear();
    FFinal = false;
    FLanguageIndex = 0;
    FLastPage = false;
    FPageCount = 0;
    FPageNo = 0;
}

// --- lists ---

TppDrawCommand *TppPage::GetClickable(int aIndex) const
{
    // Any out-of-range index, and every index while the list does not exist, gives null.
    if (aIndex < 0 || aIndex >= GetClickableCount())
        return nullptr;
    return (*FClickables)[static_cast<size_t>(aIndex)];
}

void TppPage::AddClickable(TppDrawCommand *aDrawCommand)
{
    if (!aDrawCommand)
        return;
    if (!FClickables)
        FClickables = std::make_unique<std::vector<TppDrawCommand *>>();
    if (std::find(FClickables->begin(), FClickables->end(), aDrawCommand) == FClickables->end())
        FClickables->push_back(aDrawCommand);
    // The command's flag is set even when it was already listed; RemoveClickable leaves the flag
    // as it is.
    aDrawCommand->SetClickable(true);
}

void TppPage::RemoveClickable(TppDrawCommand *aDrawCommand)
{
    removeFrom(FClickables, aDrawCommand);
}

TppDrawCommand *TppPage::GetUpdateable(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetUpdateableCount())
        return nullptr;
    return (*FUpdateables)[static_cast<size_t>(aIndex)];
}

void TppPage::AddUpdateable(TppDrawCommand *aDrawCommand)
{
    if (!aDrawCommand)
        return;
    if (!FUpdateables)
        FUpdateables = std::make_unique<std::vector<TppDrawCommand *>>();
    if (std::find(FUpdateables->begin(), FUpdateables->end(), aDrawCommand) == FUpdateables->end())
        FUpdateables->push_back(aDrawCommand);
}

void TppPage::RemoveUpdateable(TppDrawCommand *aDrawCommand)
{
    removeFrom(FUpdateables, aDrawCommand);
}

void TppPage::Update(TppDrawDevice *aDevice)
{
    for (int i = 0; i < GetUpdateableCount(); ++i) {
        TppDrawCommand *command = (*FUpdateables)[static_cast<size_t>(i)];
        // Every updateable is recomputed even without a device; only those whose Update reports a
        // change are drawn again, and only when a device is given.
        if (command->Update() && aDevice)
            aDevice->DrawUpdateable(command);
    }
}

// --- copy and compare ---

void TppPage::Assign(const TppPage &Source)
{
    if (&Source == this)
        return;
    // Every field except the copy number and the stored PageDef copy is taken over; the producer
    // pointer is shared, not duplicated.
    FAbsolutePageNo = Source.FAbsolutePageNo;
    FAbsolutePageCount = Source.FAbsolutePageCount;
    FCalculation = Source.FCalculation;
    FColor = Source.FColor;
    FControlGroupBreakNo = Source.FControlGroupBreakNo;
    FDocumentName = Source.FDocumentName;
    FFinal = Source.FFinal;
    FFirstPage = Source.FFirstPage;
    FLanguageIndex = Source.FLanguageIndex;
    FLastPage = Source.FLastPage;
    FPassSetting = Source.FPassSetting;
    FPageCount = Source.FPageCount;
    FPageNo = Source.FPageNo;
    FPrintDateTime = Source.FPrintDateTime;
    FProducer = Source.FProducer;
    FNewJob = Source.FNewJob;
    FFileSuffix = Source.FFileSuffix;
    FFirstFileSuffix = Source.FFirstFileSuffix;
    FEmailFile = Source.FEmailFile;
    FEmailSettings = Source.FEmailSettings;
    // The setup is copied into the page's own object, never replaced, so references obtained from
    // PrinterSetup() stay valid.
    FPrinterSetup->Assign(*Source.FPrinterSetup);
    FreeDrawCommands();
    for (int i = 0; i < Source.GetDrawCommandCount(); ++i) {
        const TppDrawCommand *source = Source.GetDrawCommandForIndex(i);
        // Each copy is made through the class registry, so it has the source command's own
        // registered class. A class that is not registered or cannot be created raises an error
        // naming its C++ type.
        const plat::ClassInfo *info = source->GetClassInfo();
        if (!info || !info->CanCreate())
            throw EFolvaneError(QStringLiteral("TppPage.Assign: the draw command class %1 is not registered")
                                    .arg(QString::fromUtf8(typeid(*source).name())));
        std::unique_ptr<plat::Component> created = info->Create(nullptr);
        std::unique_ptr<TppDrawCommand> copy(static_cast<TppDrawCommand *>(created.release()));
        copy->Assign(*source);
        // AddDrawCommand files each copy by its own flags and applies the single-outline rule.
        AddDrawCommand(std::move(copy));
    }
}

bool TppPage::EqualTo(const TppPage &aPage) const
{
    QString message;
    return EqualTo(aPage, message);
}

bool TppPage::EqualTo(const TppPage &aPage, QString &aMessage) const
{
    aMessage.clear();
    const int count = GetDrawCommandCount();
    // Only the commands are compared; a count difference gives, for example, "Error: 3 draw
    // commands, the other page has 4".
    if (count != aPage.GetDrawCommandCount()) {
        aMessage = QStringLiteral("Error: %1 draw commands, the other page has %2").arg(count).arg(aPage.GetDrawCommandCount());
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const TppDrawCommand *command = GetDrawCommandForIndex(i);
        if (!command->EqualTo(*aPage.GetDrawCommandForIndex(i))) {
            aMessage = QStringLiteral("Error: %1(%2)").arg(command->ClassName()).arg(i);
            return false;
        }
    }
    return true;
}

// --- descriptions and sizes ---

QString TppPage::GetPageSetDescription() const
{
    return ppPageSetDescText(FAbsolutePageNo, FAbsolutePageCount);
}

QString TppPage::GetPageNoDescription() const
{
    return ppPageNoDescText(FAbsolutePageNo);
}

void TppPage::SetPrinterSetup(const TppPrinterSetup *aPrinterSetup)
{
    if (aPrinterSetup)
        FPrinterSetup->Assign(*aPrinterSetup);
}

namespace {

int32_t scaled(int32_t microns, int32_t percentage, TppUnitType units, TppResolutionType resolution)
{
    // The size in thousandths of a millimetre is converted to the unit at that direction's
    // resolution and rounded before scaling.
    const long double inUnit = std::nearbyint(static_cast<long double>(ppFromMMThousandths(microns, units, resolution, nullptr)));
    // Example: a converted 816.4 is first rounded to 816, and at 150 percent it gives 816 * 150 /
    // 100 = 1224. nearbyint follows the current rounding mode, which is to-nearest by default.
    const long double result = std::nearbyint(inUnit * percentage / 100.0L);
    // The negated test also raises ERangeError for NaN, which fails both comparisons; working in
    // long double lets a result past 32 bits be caught here before the narrowing cast.
    if (!(result >= std::numeric_limits<int32_t>::min() && result <= std::numeric_limits<int32_t>::max()))
        throw ERangeError(QStringLiteral("The scaled page size %1 is out of range").arg(static_cast<double>(result)));
    return static_cast<int32_t>(result);
}

} // namespace

int32_t TppPage::GetScaledWidth(int32_t aScalePercentage, TppUnitType aUnits) const
{
    return scaled(GetPageDef().mmWidth, aScalePercentage, aUnits, pprtHorizontal);
}

int32_t TppPage::GetScaledHeight(int32_t aScalePercentage, TppUnitType aUnits) const
{
    return scaled(GetPageDef().mmHeight, aScalePercentage, aUnits, pprtVertical);
}

// --- finding commands ---

TppDrawCommand *TppPage::GetDrawCommandForClass(TppDrawCommandClass aDrawCommandClass) const
{
    if (!aDrawCommandClass)
        return nullptr;
    // IsInstance also matches derived classes, so the first command in drawing order of any such
    // class is returned; a null class gives null.
    for (int i = 0; i < GetDrawCommandCount(); ++i)
        if (aDrawCommandClass->IsInstance(*GetDrawCommandForIndex(i)))
            return GetDrawCommandForIndex(i);
    return nullptr;
}

TppDrawCommand *TppPage::GetDrawCommandForExpansionKey(const QString &aExpansionKey) const
{
    // Both sides are trimmed, so an empty or blank key matches the first command whose key is
    // blank.
    const QString key = aExpansionKey.trimmed();
    for (int i = 0; i < GetDrawCommandCount(); ++i)
        if (GetDrawCommandForIndex(i)->GetExpansionKey().trimmed() == key)
            return GetDrawCommandForIndex(i);
    return nullptr;
}

TppDrawCommand *TppPage::GetOutlineDrawCommand() const
{
    // While no class is registered under the outline name, outlineClass gives null, and so this
    // gives null.
    return GetDrawCommandForClass(outlineClass());
}

// --- stream form ---

QByteArray TppPage::SaveToBinary() const
{
    // Registration comes before both writing and reading so that every command class is known by
    // its stream name; repeated calls register nothing more.
    ppRegisterDrawCommandClasses();
    return plat::WriteObjectBinary(*this);
}

std::unique_ptr<TppPage> TppPage::LoadFromBinary(const QByteArray &data)
{
    ppRegisterDrawCommandClasses();
    std::unique_ptr<plat::Component> object = plat::ReadObjectBinary(data, nullptr);
    // A stream holding any object other than a page is refused with a StreamError carrying the
    // message and the offset shown in it.
    if (!dynamic_cast<TppPage *>(object.get()))
        throw plat::StreamError(QStringLiteral("Offset 5: a TppPage was expected, found a %1").arg(object->ClassName()), 5);
    return std::unique_ptr<TppPage>(static_cast<TppPage *>(object.release()));
}

void TppPage::Loaded()
{
    TppRelative::Loaded();
    FPrinterSetup->ConvertOldPaperSize();
    // The list is discarded and rebuilt from each command's Clickable flag in drawing order, so it
    // matches the flags read from the stream; the updateable list stays as filing made it.
    FClickables.reset();
    for (int i = 0; i < GetDrawCommandCount(); ++i)
        if (GetDrawCommandForIndex(i)->GetClickable())
            AddClickable(GetDrawCommandForIndex(i));
}
