/*
 * Implements the check box components. myCheckCharacter maps a style and a state to a symbol-font
 * character code, TmyCustomCheckBox turns that character, its colours and its height into a text
 * draw command, and TmyCheckBox and TmyDBCheckBox supply the state from a stored property or from
 * a pipeline field. Every setter returns early on an unchanged value and notifies only when the
 * component is not loading. myRegisterCheckBoxes fills the class registry once, then the script
 * types and the component lists, and myUnRegisterCheckBoxes removes the last two in the reverse
 * order.
 */
#include "components/myChkBox.h"

#include "platform/graphics/Screen.h"
#include "platform/text/CodePage.h"
#include "report/base/ppUtils.h"
#include "report/data/ppDB.h"
#include "report/model/ppBands.h"
#include "report/model/ppClassStream.h"
#include "report/model/ppComponentRegistry.h"
#include "report/model/ppScriptTypes.h"
#include "report/publish/ppDrwCmdText.h"

#include <cmath>
#include <mutex>

QStringList myCheckStyleNames()
{
    return {QStringLiteral("csCheckInBox"), QStringLiteral("csXInBox"), QStringLiteral("csCheckMark"), QStringLiteral("csXMark")};
}

QStringList myCheckStyleCaptions()
{
    return {QStringLiteral("Checkmark and Box"), QStringLiteral("X and Box"), QStringLiteral("Checkmark only"), QStringLiteral("X only")};
}

// Checked and unchecked codes differ for every style; the two box styles share 168 when unchecked,
// and the two mark-only styles share 32.
char16_t myCheckCharacter(TmyCheckStyleType aStyle, bool aChecked)
{
    switch (aStyle) {
    case csCheckInBox: return aChecked ? 254 : 168;
    case csXInBox: return aChecked ? 253 : 168;
    case csCheckMark: return aChecked ? 252 : 32;
    case csXMark: return aChecked ? 251 : 32;
    }
    // A value outside the four enumerators falls through the switch and gets 32.
    return 32;
}

// --- TmyCustomCheckBox ---

TmyCustomCheckBox::TmyCustomCheckBox(plat::Component *owner) : TppCustomComponent(owner)
{
    // A quarter inch square on the screen.
    const auto pixels = static_cast<float>(std::lround(plat::ScreenPixelsPerInch() * 0.25));
    // Width and height are converted separately, horizontally and vertically. At 96 pixels per
    // inch, lround(24.0) gives 24 pixels on each axis, and the left and top stay where they are.
    const int32_t microns = ppToMMThousandths(pixels, utScreenPixels, pprtHorizontal, nullptr);
    StoreBounds(GetmmLeft(), GetmmTop(), microns, ppToMMThousandths(pixels, utScreenPixels, pprtVertical, nullptr));
}

TmyCustomCheckBox::~TmyCustomCheckBox()
{
    BeforeDestruction();
}

QString TmyCustomCheckBox::GetCheckCharacter() const
{
    // Every code in the table is below 256, so it fits in one byte. Decoding that byte through the
    // ANSI code page gives the QString that code page's character for it.
    const char byte = static_cast<char>(myCheckCharacter(FStyle, GetChecked()));
    return plat::ansiCodePage().decode(QByteArrayView(&byte, 1));
}

void TmyCustomCheckBox::SetStyle(TmyCheckStyleType value)
{
    if (value == FStyle)
        return;
    FStyle = value;
    // While a definition loads, the value is stored without any notification.
    if (!IsLoading())
        PropertyChange();
}

void TmyCustomCheckBox::SetCheckBoxColor(plat::Color value)
{
    // The check colour lives only in FFont's colour; there is no separate field for it.
    if (value == FFont.GetColor())
        return;
    FFont.SetColor(value);
    if (!IsLoading())
        PropertyChange();
}

void TmyCustomCheckBox::SetColor(plat::Color value)
{
    if (value == FColor)
        return;
    FColor = value;
    if (!IsLoading())
        Changed();
}

std::unique_ptr<TppDrawCommand> TmyCustomCheckBox::CreateDrawCommand()
{
    auto command = std::make_unique<TppDrawText>();
    PropertiesToDrawCommand(command.get());
    return command;
}

void TmyCustomCheckBox::PropertiesToDrawCommand(TppDrawCommand *aDrawCommand)
{
    aDrawCommand->SetTag(Tag());
    aDrawCommand->SetBand(GetBand());
    // Every command gets the tag and the band; only a text command gets the rest.
    auto *text = dynamic_cast<TppDrawText *>(aDrawCommand);
    if (!text)
        return;
    const TppRect &rect = GetPrintPosRect();
    text->SetLeft(rect.Left);
    text->SetTop(rect.Top);
    text->SetWidth(rect.Right - rect.Left);
    text->SetHeight(rect.Bottom - rect.Top);
    // The command takes its size from the four corners of the print rectangle.
    text->SetAlignment(taLeftJustify);
    text->SetAutoSize(true);
    text->SetColor(FColor);
    plat::Font font;
    font.SetColor(GetCheckBoxColor());
    font.SetCharset(plat::Font::SymbolCharset);
    font.SetName(QStringLiteral("Wingdings"));
    // A positive height is the whole character cell, so the character fits the component.
    font.SetHeight(ppToScreenPixels(float(GetmmHeight()), utMMThousandths, pprtVertical, nullptr));
    text->SetFont(font);
    // For TmyDBCheckBox, the state is read from the pipeline at this point, when the command is
    // filled.
    text->SetText(GetCheckCharacter());
    text->SetDataType(dtString);
    text->SetTransparent(GetTransparent());
    text->SetWordWrap(false);
}

// --- TmyCheckBox ---

TmyCheckBox::TmyCheckBox(plat::Component *owner) : TmyCustomCheckBox(owner) {}

TmyCheckBox::~TmyCheckBox()
{
    BeforeDestruction();
}

void TmyCheckBox::SetChecked(bool value)
{
    if (value == FChecked)
        return;
    FChecked = value;
    if (!IsLoading())
        Changed();
}

// --- TmyDBCheckBox ---

TmyDBCheckBox::TmyDBCheckBox(plat::Component *owner) : TmyCustomCheckBox(owner) {}

TmyDBCheckBox::~TmyDBCheckBox()
{
    BeforeDestruction();
}

bool TmyDBCheckBox::GetChecked() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    if (!pipeline)
        return false;
    try {
        const QString text = pipeline->GetFieldAsString(GetDataField());
        // BooleanTrue takes precedence whenever it is not empty, and the comparison is
        // case-sensitive: with "True", a field holding "true" gives false. With only BooleanFalse
        // set to "No", a field holding "Maybe" gives true.
        if (!FBooleanTrue.isEmpty())
            return text == FBooleanTrue;
        if (!FBooleanFalse.isEmpty())
            return text != FBooleanFalse;
        return !text.isEmpty();
    } catch (const EDataError &) {
        return false;
    }
}

void TmyDBCheckBox::SetBooleanTrue(const QString &value)
{
    // Calls made during printing leave the text unchanged and send no notification.
    if (Printing())
        return;
    FBooleanTrue = value;
    if (!IsLoading())
        Changed();
}

void TmyDBCheckBox::SetBooleanFalse(const QString &value)
{
    if (Printing())
        return;
    FBooleanFalse = value;
    if (!IsLoading())
        Changed();
}

// --- registration ---

namespace {

const plat::ClassInfo *checkBoxClass()
{
    return plat::ClassRegistry::Instance().Find(QStringLiteral("TmyCheckBox"));
}

const plat::ClassInfo *dbCheckBoxClass()
{
    return plat::ClassRegistry::Instance().Find(QStringLiteral("TmyDBCheckBox"));
}

void registerClasses()
{
    // Runs before the builders below, which name TppCustomComponent as their parent.
    ppRegisterComponentClasses();
    using C = TmyCustomCheckBox;
    // The defaults given for Style and Color match the field initialisers, and the defaults below
    // for Checked, BooleanTrue and BooleanFalse match theirs as well.
    plat::ClassBuilder<C>(QStringLiteral("TmyCustomCheckBox"), QStringLiteral("TppCustomComponent"))
        .Enum(QStringLiteral("Style"), myCheckStyleNames(), &C::GetStyle, &C::SetStyle, std::optional(csCheckInBox))
        .Integer(QStringLiteral("CheckBoxColor"), &C::GetCheckBoxColor, &C::SetCheckBoxColor, plat::clBlack)
        .Integer(QStringLiteral("Color"), &C::GetColor, &C::SetColor, plat::clWhite)
        .Boolean(QStringLiteral("Transparent"), &C::GetTransparent, &C::SetTransparent)
        .Register();
    plat::ClassBuilder<TmyCheckBox>(QStringLiteral("TmyCheckBox"), QStringLiteral("TmyCustomCheckBox"))
        .Boolean(QStringLiteral("Checked"), &TmyCheckBox::GetChecked, &TmyCheckBox::SetChecked, true)
        .Register();
    using D = TmyDBCheckBox;
    plat::ClassBuilder<D>(QStringLiteral("TmyDBCheckBox"), QStringLiteral("TmyCustomCheckBox"))
        .String(QStringLiteral("BooleanTrue"), &D::GetBooleanTrue, &D::SetBooleanTrue, QStringLiteral("True"))
        .String(QStringLiteral("BooleanFalse"), &D::GetBooleanFalse, &D::SetBooleanFalse, QStringLiteral("False"))
        .String(QStringLiteral("DataField"), &D::GetDataField, &D::SetDataField)
        .Register();
}

} // namespace

void myRegisterCheckBoxes()
{
    // Only the class registration is guarded; the script and component registrations below run on
    // every call.
    static std::once_flag classes;
    std::call_once(classes, registerClasses);

    ppRegisterScriptEnum(QStringLiteral("TmyCheckStyleType"), myCheckStyleNames());
    // Style is registered for both concrete classes, and both lambdas reach it through the common
    // base.
    for (const QString &className : {QStringLiteral("TmyCheckBox"), QStringLiteral("TmyDBCheckBox")})
        ppRegisterScriptProperty({className, QStringLiteral("Style"), QStringLiteral("TmyCheckStyleType"),
                                  [](const plat::Component &c) {
                                      return QVariant(static_cast<int>(static_cast<const TmyCustomCheckBox &>(c).GetStyle()));
                                  },
                                  [](plat::Component &c, const QVariant &v) {
                                      // QVariant::toInt gives 0 for a variant that does not
                                      // convert, which is csCheckInBox.
                                      static_cast<TmyCustomCheckBox &>(c).SetStyle(static_cast<TmyCheckStyleType>(v.toInt()));
                                  }});
    ppRegisterScriptProperty({QStringLiteral("TmyCheckBox"), QStringLiteral("Checked"), QStringLiteral("Boolean"),
                              [](const plat::Component &c) { return QVariant(static_cast<const TmyCheckBox &>(c).GetChecked()); },
                              [](plat::Component &c, const QVariant &v) { static_cast<TmyCheckBox &>(c).SetChecked(v.toBool()); }});

    // checkBoxClass finds the class by name, so registerClasses must already have run.
    ppRegisterComponent(checkBoxClass(), QStringLiteral("Standard Components"), 10, 0, QStringLiteral("CheckBox"), 0);
    ppRegisterComponent(dbCheckBoxClass(), QStringLiteral("Data Components"), 10, 0, QStringLiteral("DBCheckBox"), 0);
}

void myUnRegisterCheckBoxes()
{
    // Undoes the registrations in the reverse order of myRegisterCheckBoxes.
    ppUnRegisterComponent(dbCheckBoxClass());
    ppUnRegisterComponent(checkBoxClass());
    ppUnRegisterScriptClass(QStringLiteral("TmyDBCheckBox"));
    ppUnRegisterScriptClass(QStringLiteral("TmyCheckBox"));
    ppUnRegisterScriptEnum(QStringLiteral("TmyCheckStyleType"));
}
