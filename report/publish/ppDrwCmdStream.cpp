// The stored form of draw commands and pages: each class writes its listed properties by name,
// leaving out those that hold their default, with the page's commands as its children.
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include "platform/streaming/ClassRegistry.h"

#include <limits>
#include <mutex>

namespace {

using plat::StreamValue;
using plat::StreamValueError;

// A value of a draw command as stored: the basic kinds as themselves, dates and times as a
// tagged pair of texts (the kind, then the ISO form), so that a value reads back as the type it
// was written as.
const QString kDate = QStringLiteral("Date");
// The three tags are matched exactly on reading; a pair whose first text is none of them raises
// StreamValueError.
const QString kTime = QStringLiteral("Time");
const QString kDateTime = QStringLiteral("DateTime");

// Maps a QVariant onto the stream's value kinds by its type id. Every signed or small unsigned
// integer widens to int64, floats widen to double, dates and times become a tagged pair, and byte
// arrays stay bytes. Every other type is written as its string form and so reads back as a
// QString, not as its own type.
StreamValue valueToStream(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return StreamValue{value.toBool()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    // UInt and UShort always fit in int64, so the signed conversion keeps them exact.
    case QMetaType::Long: return StreamValue{static_cast<int64_t>(value.toLongLong())};
    // Example: 2^63 exceeds the int64 maximum and is written as the double
    // 9.223372036854775808e18, so it reads back as a double with only a double's precision.
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Beyond the signed range an unsigned number is kept as a float rather than wrapped.
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()))
            return StreamValue{value.toDouble()};
        return StreamValue{static_cast<int64_t>(value.toLongLong())};
    case QMetaType::Double:
    case QMetaType::Float: return StreamValue{value.toDouble()};
    // Dates use the ISO form, and times and date-times the ISO form with milliseconds, the same
    // formats valueFromStream parses, so milliseconds survive a round trip.
    case QMetaType::QDate: return StreamValue{plat::StreamStrings{{kDate, value.toDate().toString(Qt::ISODate)}}};
    case QMetaType::QTime: return StreamValue{plat::StreamStrings{{kTime, value.toTime().toString(Qt::ISODateWithMs)}}};
    case QMetaType::QDateTime:
        return StreamValue{plat::StreamStrings{{kDateTime, value.toDateTime().toString(Qt::ISODateWithMs)}}};
    case QMetaType::QByteArray: return StreamValue{value.toByteArray()};
    default: return StreamValue{value.toString()};
    }
}

QVariant valueFromStream(const StreamValue &stored)
{
    // Each stored kind comes back as one QVariant type: every integer as qlonglong whatever width
    // it was written from, and every float as double.
    if (const auto *i = std::get_if<int64_t>(&stored.v))
        return QVariant(static_cast<qlonglong>(*i));
    if (const auto *d = std::get_if<double>(&stored.v))
        return QVariant(*d);
    if (const auto *b = std::get_if<bool>(&stored.v))
        return QVariant(*b);
    if (const auto *s = std::get_if<QString>(&stored.v))
        return QVariant(*s);
    if (const auto *bytes = std::get_if<QByteArray>(&stored.v))
        return QVariant(*bytes);
    // A tagged value needs exactly two texts, a known tag, and a text that parses to a valid,
    // non-null value. Anything else, including any other stream alternative, falls through to the
    // error.
    if (const auto *pair = std::get_if<plat::StreamStrings>(&stored.v); pair && pair->items.size() == 2) {
        const QString &kind = pair->items[0];
        const QString &text = pair->items[1];
        QVariant result;
        if (kind == kDate)
            result = QDate::fromString(text, Qt::ISODate);
        else if (kind == kTime)
            result = QTime::fromString(text, Qt::ISODateWithMs);
        else if (kind == kDateTime)
            result = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (result.isValid() && !result.isNull())
            return result;
    }
    throw StreamValueError(QStringLiteral("an integer, number, Boolean, string, binary value or tagged date was expected"));
}

// An enumeration stored as its number.
template <class E>
E checkedEnum(int32_t value, E last)
{
    // The range is 0 through last inclusive. With last 5, a stored 6 or -1 raises StreamValueError
    // giving the value and the bound, and the setter is never reached.
    if (value < 0 || value > static_cast<int32_t>(last))
        throw StreamValueError(QStringLiteral("%1 is not a value between 0 and %2").arg(value).arg(static_cast<int32_t>(last)));
    return static_cast<E>(value);
}

// The legacy Alignment entry is decoded against these names in this order, and the result is cast
// straight to TAlignment.
QStringList oldAlignmentNames()
{
    return {QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"), QStringLiteral("taCenter")};
}

// Registers the value classes the page nests, its page definition and e-mail settings;
// ppRegisterDrawCommandClasses calls this before the command and page classes.
void registerValueClasses()
{
    plat::ClassBuilder<TppPageDef>(QStringLiteral("TppPageDef"))
        .Integer(QStringLiteral("mmHeight"), [](const TppPageDef &d) { return d.mmHeight; }, [](TppPageDef &d, int32_t v) { d.mmHeight = v; })
        .Integer(QStringLiteral("mmWidth"), [](const TppPageDef &d) { return d.mmWidth; }, [](TppPageDef &d, int32_t v) { d.mmWidth = v; })
        .Integer(QStringLiteral("mmMarginLeft"), [](const TppPageDef &d) { return d.mmMarginLeft; },
                 [](TppPageDef &d, int32_t v) { d.mmMarginLeft = v; })
        .Integer(QStringLiteral("mmMarginRight"), [](const TppPageDef &d) { return d.mmMarginRight; },
                 [](TppPageDef &d, int32_t v) { d.mmMarginRight = v; })
        .Integer(QStringLiteral("mmMarginTop"), [](const TppPageDef &d) { return d.mmMarginTop; },
                 [](TppPageDef &d, int32_t v) { d.mmMarginTop = v; })
        .Integer(QStringLiteral("mmMarginBottom"), [](const TppPageDef &d) { return d.mmMarginBottom; },
                 [](TppPageDef &d, int32_t v) { d.mmMarginBottom = v; })
        .Register();
    plat::ClassBuilder<TppEmailSettings>(QStringLiteral("TppEmailSettings"))
        .Strings(QStringLiteral("Recipients"), [](const TppEmailSettings &e) { return e.Recipients; },
                 [](TppEmailSettings &e, const QStringList &v) { e.Recipients = v; })
        .Strings(QStringLiteral("CarbonCopy"), [](const TppEmailSettings &e) { return e.CarbonCopy; },
                 [](TppEmailSettings &e, const QStringList &v) { e.CarbonCopy = v; })
        .Strings(QStringLiteral("BlindCarbonCopy"), [](const TppEmailSettings &e) { return e.BlindCarbonCopy; },
                 [](TppEmailSettings &e, const QStringList &v) { e.BlindCarbonCopy = v; })
        .String(QStringLiteral("Subject"), [](const TppEmailSettings &e) { return e.Subject; },
                [](TppEmailSettings &e, const QString &v) { e.Subject = v; })
        .String(QStringLiteral("Body"), [](const TppEmailSettings &e) { return e.Body; },
                [](TppEmailSettings &e, const QString &v) { e.Body = v; })
        .Register();
}

void registerCommandClasses()
{
    using C = TppDrawCommand;
    // Each StoredIf applies to the property listed just before it. The border is stored only when
    // visible, the data type only when it differs from the command's initial one, the value only
    // when valid, and the component name only when the command is clickable. The data type's
    // setter goes through checkedEnum, so an out-of-range number read from a stream is refused.
    plat::ClassBuilder<C>(QStringLiteral("TppDrawCommand"), QStringLiteral("TppRelative"))
        .Integer(QStringLiteral("Tag"), &C::Tag, &C::SetTag)
        .Nested<TppBorder>(QStringLiteral("Border"), [](C &c) { return &c.Border(); })
        .StoredIf([](const C &c) { return c.Border().GetVisible(); })
        .Boolean(QStringLiteral("Clickable"), &C::GetClickable, &C::SetClickable)
        .Integer(QStringLiteral("DataType"), [](const C &c) { return static_cast<int32_t>(c.GetDataType()); },
                 [](C &c, int32_t v) { c.SetDataType(checkedEnum(v, dtGUID)); }, std::nullopt)
        .StoredIf([](const C &c) { return c.GetDataType() != c.InitialDataType(); })
        .String(QStringLiteral("DisplayFormat"), &C::GetDisplayFormat, &C::SetDisplayFormat)
        .String(QStringLiteral("ExpansionKey"), &C::GetExpansionKey, &C::SetExpansionKey)
        .Integer(QStringLiteral("Left"), &C::GetLeft, &C::SetLeft)
        .Integer(QStringLiteral("Height"), &C::GetHeight, &C::SetHeight)
        .Integer(QStringLiteral("Top"), &C::GetTop, &C::SetTop)
        .Variant(QStringLiteral("Value"), [](const C &c) { return valueToStream(c.GetStoredValue()); },
                 [](C &c, const StreamValue &v) { c.SetValue(valueFromStream(v)); })
        .StoredIf([](const C &c) { return c.GetStoredValue().isValid(); })
        .Integer(QStringLiteral("Width"), &C::GetWidth, &C::SetWidth)
        .String(QStringLiteral("ComponentName"), &C::GetComponentName, &C::SetComponentName)
        .StoredIf([](const C &c) { return c.GetClickable(); })
        .Register();

    using T = TppDrawText;
    // Both rotated-origin coordinates are written only for a nonzero angle, and each setter keeps
    // the other coordinate as it is. BandType defaults to btNotKnown, which is also the highest
    // value checkedEnum accepts for it. The legacy Alignment entry has only a reader, so it is
    // read from old streams but never written.
    plat::ClassBuilder<T>(QStringLiteral("TppDrawText"), QStringLiteral("TppDrawCommand"))
        .Integer(QStringLiteral("Angle"), &T::GetAngle, &T::SetAngle)
        .Boolean(QStringLiteral("AutoSize"), &T::GetAutoSize, &T::SetAutoSize)
        .Integer(QStringLiteral("Color"), &T::GetColor, &T::SetColor, plat::clWhite)
        .Nested<plat::Font>(QStringLiteral("Font"), [](T &t) { return &t.Font(); })
        .Boolean(QStringLiteral("ForceJustifyLastLine"), &T::GetForceJustifyLastLine, &T::SetForceJustifyLastLine)
        .String(QStringLiteral("Hyperlink"), &T::GetHyperlink, &T::SetHyperlink)
        .Boolean(QStringLiteral("IsMemo"), &T::GetIsMemo, &T::SetIsMemo)
        .Integer(QStringLiteral("Leading"), &T::GetLeading, &T::SetLeading)
        .Strings(QStringLiteral("TabStopPositions"), &T::GetTabStopPositions, &T::SetTabStopPositions)
        // The text as made: a copy number's text comes from its page, not from the stream.
        .String(QStringLiteral("Text"), [](const T &t) { return t.TppDrawText::GetText(); }, &T::SetText)
        .Enum(QStringLiteral("TextAlignment"), ppTextAlignmentNames(), &T::GetTextAlignment, &T::SetTextAlignment,
              std::optional(taLeftJustified))
        .Boolean(QStringLiteral("Transparent"), &T::GetTransparent, &T::SetTransparent)
        .Boolean(QStringLiteral("WordWrap"), &T::GetWordWrap, &T::SetWordWrap)
        .Strings(QStringLiteral("WrappedText"), &T::GetWrappedText, &T::SetWrappedText)
        .Boolean(QStringLiteral("BandSave"), &T::GetBandSave, &T::SetBandSave)
        .Integer(QStringLiteral("BandSaveNo"), &T::GetBandSaveNo, &T::SetBandSaveNo)
        .Integer(QStringLiteral("BandType"), [](const T &t) { return static_cast<int32_t>(t.GetBandType()); },
                 [](T &t, int32_t v) { t.SetBandType(checkedEnum(v, btNotKnown)); }, int64_t(btNotKnown))
        .Integer(QStringLiteral("ReportSaveNo"), &T::GetReportSaveNo, &T::SetReportSaveNo)
        .Integer(QStringLiteral("RowSaveNo"), &T::GetRowSaveNo, &T::SetRowSaveNo)
        .Integer(QStringLiteral("ColumnSaveNo"), &T::GetColumnSaveNo, &T::SetColumnSaveNo)
        .Boolean(QStringLiteral("ComponentSave"), &T::GetComponentSave, &T::SetComponentSave)
        .Integer(QStringLiteral("ComponentSaveNo"), &T::GetComponentSaveNo, &T::SetComponentSaveNo)
        .Integer(QStringLiteral("SaveLength"), &T::GetSaveLength, &T::SetSaveLength)
        .Integer(QStringLiteral("RotatedOriginLeft"), [](const T &t) { return t.GetRotatedOrigin().x(); },
                 [](T &t, int32_t x) { t.SetRotatedOrigin(QPoint(x, t.GetRotatedOrigin().y())); }, std::nullopt)
        .StoredIf([](const T &t) { return t.GetAngle() != 0; })
        .Integer(QStringLiteral("RotatedOriginTop"), [](const T &t) { return t.GetRotatedOrigin().y(); },
                 [](T &t, int32_t y) { t.SetRotatedOrigin(QPoint(t.GetRotatedOrigin().x(), y)); }, std::nullopt)
        .StoredIf([](const T &t) { return t.GetAngle() != 0; })
        .Legacy(QStringLiteral("Alignment"), [](T &t, const StreamValue &v) {
            t.SetAlignment(static_cast<TAlignment>(plat::detail::fromStreamEnum(v, oldAlignmentNames())));
        })
        .Register();
    // TppDrawVar and TppDrawCalc each add one enumerated type with its own default on top of
    // TppDrawText; TppDrawVariable adds no properties of its own.
    plat::ClassBuilder<TppDrawVar>(QStringLiteral("TppDrawVar"), QStringLiteral("TppDrawText"))
        .Enum(QStringLiteral("VarType"), ppVarTypeNames(), &TppDrawVar::GetVarType, &TppDrawVar::SetVarType,
              std::optional(vtDate))
        .Register();
    plat::ClassBuilder<TppDrawCalc>(QStringLiteral("TppDrawCalc"), QStringLiteral("TppDrawText"))
        .Enum(QStringLiteral("CalcType"), ppCalcTypeNames(), &TppDrawCalc::GetCalcType, &TppDrawCalc::SetCalcType,
              std::optional(ctDate))
        .Register();
    plat::ClassBuilder<TppDrawVariable>(QStringLiteral("TppDrawVariable"), QStringLiteral("TppDrawText")).Register();

    using L = TppDrawLine;
    // Weight is the only Float among the command properties; the pen is written as a nested
    // object.
    plat::ClassBuilder<L>(QStringLiteral("TppDrawLine"), QStringLiteral("TppDrawCommand"))
        .Enum(QStringLiteral("LinePosition"), ppLinePositionNames(), &L::GetLinePosition, &L::SetLinePosition,
              std::optional(lpTop))
        .Enum(QStringLiteral("LineStyle"), ppLineStyleNames(), &L::GetLineStyle, &L::SetLineStyle, std::optional(lsSingle))
        .Nested<plat::Pen>(QStringLiteral("Pen"), [](L &l) { return &l.Pen(); })
        .Float(QStringLiteral("Weight"), &L::GetWeight, &L::SetWeight)
        .Register();

    using S = TppDrawShape;
    // OldStyle has an explicit default of true, so only a false OldStyle differs from the default.
    plat::ClassBuilder<S>(QStringLiteral("TppDrawShape"), QStringLiteral("TppDrawCommand"))
        .Nested<plat::Brush>(QStringLiteral("Brush"), [](S &s) { return &s.Brush(); })
        .Nested<TppGradient>(QStringLiteral("Gradient"), [](S &s) { return &s.Gradient(); })
        .Boolean(QStringLiteral("OldStyle"), &S::GetOldStyle, &S::SetOldStyle, true)
        .Nested<plat::Pen>(QStringLiteral("Pen"), [](S &s) { return &s.Pen(); })
        .Enum(QStringLiteral("ShapeType"), ppShapeTypeNames(), &S::GetShapeType, &S::SetShapeType, std::optional(stRectangle))
        .Integer(QStringLiteral("XCornerRound"), &S::GetXCornerRound, &S::SetXCornerRound)
        .Integer(QStringLiteral("YCornerRound"), &S::GetYCornerRound, &S::SetYCornerRound)
        .Register();

    using I = TppDrawImage;
    // The picture's bytes are written only while the command's StoreImage is set; otherwise the
    // other properties, such as ImageName, still go into the stream. The legacy Center entry is
    // read as a Boolean into SetCenter and never written.
    plat::ClassBuilder<I>(QStringLiteral("TppDrawImage"), QStringLiteral("TppDrawCommand"))
        .Enum(QStringLiteral("AlignHorizontal"), {QStringLiteral("ahLeft"), QStringLiteral("ahCenter"), QStringLiteral("ahRight")},
              &I::GetAlignHorizontal, &I::SetAlignHorizontal, std::optional(ahLeft))
        .Enum(QStringLiteral("AlignVertical"), {QStringLiteral("avTop"), QStringLiteral("avCenter"), QStringLiteral("avBottom")},
              &I::GetAlignVertical, &I::SetAlignVertical, std::optional(avTop))
        .Boolean(QStringLiteral("MaintainAspectRatio"), &I::GetMaintainAspectRatio, &I::SetMaintainAspectRatio)
        .Binary(QStringLiteral("Picture"), &I::GetPictureData, &I::SetPictureData)
        .StoredIf([](const I &i) { return i.GetStoreImage(); })
        .Boolean(QStringLiteral("Scale"), &I::GetScale, &I::SetScale)
        .Boolean(QStringLiteral("Stretch"), &I::GetStretch, &I::SetStretch)
        .Boolean(QStringLiteral("Transparent"), &I::GetTransparent, &I::SetTransparent)
        .Boolean(QStringLiteral("DirectDraw"), &I::GetDirectDraw, &I::SetDirectDraw)
        .String(QStringLiteral("ImageName"), &I::GetImageName, &I::SetImageName)
        .Legacy(QStringLiteral("Center"), [](I &i, const StreamValue &v) { i.SetCenter(plat::detail::fromStreamBool(v)); })
        .Register();
}

// `storedPageDef` is the page's private copy the PageDef entry is written from and read into.
void registerPageClass(TppPageDef TppPage::*storedPageDef)
{
    using P = TppPage;
    // CopyNo and the producer are not listed, so a page read back keeps the copy number its
    // constructor gives and has no producer. The e-mail settings are written only when there is at
    // least one recipient.
    plat::ClassBuilder<P>(QStringLiteral("TppPage"), QStringLiteral("TppRelative"))
        .Integer(QStringLiteral("AbsolutePageNo"), &P::GetAbsolutePageNo, &P::SetAbsolutePageNo)
        .Integer(QStringLiteral("AbsolutePageCount"), &P::GetAbsolutePageCount, &P::SetAbsolutePageCount)
        .Boolean(QStringLiteral("Calculation"), &P::GetCalculation, &P::SetCalculation)
        .Integer(QStringLiteral("Color"), &P::GetColor, &P::SetColor, std::nullopt)
        .Integer(QStringLiteral("ControlGroupBreakNo"), &P::GetControlGroupBreakNo, &P::SetControlGroupBreakNo)
        .String(QStringLiteral("DocumentName"), &P::GetDocumentName, &P::SetDocumentName)
        .Nested<TppEmailSettings>(QStringLiteral("EmailSettings"), [](P &p) { return &p.EmailSettings(); })
        .StoredIf([](const P &p) { return !p.GetEmailSettings().Recipients.isEmpty(); })
        .Boolean(QStringLiteral("EmailFile"), &P::GetEmailFile, &P::SetEmailFile)
        .Boolean(QStringLiteral("FirstPage"), &P::GetFirstPage, &P::SetFirstPage)
        .String(QStringLiteral("FileSuffix"), &P::GetFileSuffix, &P::SetFileSuffix)
        .String(QStringLiteral("FirstFileSuffix"), &P::GetFirstFileSuffix, &P::SetFirstFileSuffix)
        .Boolean(QStringLiteral("Final"), &P::GetFinal, &P::SetFinal)
        .Integer(QStringLiteral("LanguageIndex"), &P::GetLanguageIndex, &P::SetLanguageIndex)
        .Boolean(QStringLiteral("LastPage"), &P::GetLastPage, &P::SetLastPage)
        // A view of the printer setup's page definition: written for readers of the page, and
        // what is read into it is left there (the printer setup below carries the same values).
        .Nested<TppPageDef>(QStringLiteral("PageDef"), [storedPageDef](P &p) {
            // Every call first refreshes the private copy from the printer setup. Writing
            // therefore sends the setup's current values, and reading fills a fresh copy, never
            // the printer setup itself.
            p.*storedPageDef = p.GetPageDef();
            return &(p.*storedPageDef);
        })
        .Integer(QStringLiteral("PageNo"), &P::GetPageNo, &P::SetPageNo)
        .Integer(QStringLiteral("PageCount"), &P::GetPageCount, &P::SetPageCount)
        .Enum(QStringLiteral("PassSetting"), {QStringLiteral("psOnePass"), QStringLiteral("psTwoPass")}, &P::GetPassSetting,
              &P::SetPassSetting, std::optional(psOnePass))
        .Float(QStringLiteral("PrintDateTime"), &P::GetPrintDateTime, &P::SetPrintDateTime)
        .Nested<TppPrinterSetup>(QStringLiteral("PrinterSetup"), [](P &p) { return &p.PrinterSetup(); })
        .Register();
}

} // namespace

void ppRegisterDrawCommandClasses()
{
    static std::once_flag once;
    // std::call_once runs the registrations once even when several threads call at the same time,
    // and the other callers wait until it finishes. If a registration throws, the flag stays unset
    // and the next call tries again.
    std::call_once(once, [] {
        // Relatives, drawing objects and the printer setup are registered ahead of this file's own
        // classes, and TppDrawCommand ahead of the classes that name it as parent.
        ppRegisterRelativeClasses();
        ppRegisterDrawingClasses();
        ppRegisterPrinterSetupClass();
        registerValueClasses();
        registerCommandClasses();
        // FStoredPageDef is private, but this function is TppPage's friend, so it forms the member
        // pointer here and hands it to registerPageClass, whose lambda then reaches the field
        // through it.
        registerPageClass(&TppPage::FStoredPageDef);
    });
}
