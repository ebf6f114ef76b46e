// The stored form of the text classes.
#include "report/model/ppCtrlsText.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/model/ppClassStream.h"
#include "report/model/ppGroup.h"

#include <mutex>

namespace {

// AutoSize is stored when it differs from the class's default (on for labels and system
// variables, off for data-aware texts).
bool autoSizeByDefault(const TppCustomText &text)
{
    // Any TppDBText, subclasses included, defaults to AutoSize off; every other text defaults to
    // on.
    return dynamic_cast<const TppDBText *>(&text) == nullptr;
}

} // namespace

void ppRegisterTextClasses()
{
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the classes a single time. Component
    // and drawing classes are registered first, within the same guard.
    std::call_once(once, [] {
        ppRegisterComponentClasses();
        ppRegisterDrawingClasses();

        // The properties shared by all texts come first. Each line pairs a stored name with a
        // getter and setter, and the optional last argument is the default value; std::nullopt
        // gives no default.
        plat::ClassBuilder<TppCustomText>(QStringLiteral("TppCustomText"), QStringLiteral("TppCustomComponent"))
            .Integer(QStringLiteral("Angle"), &TppCustomText::GetAngle, &TppCustomText::SetAngle)
            .Boolean(QStringLiteral("CharWrap"), &TppCustomText::GetCharWrap, &TppCustomText::SetCharWrap)
            .String(QStringLiteral("Hyperlink"), &TppCustomText::GetHyperlink, &TppCustomText::SetHyperlink)
            .Boolean(QStringLiteral("HyperlinkEnabled"), &TppCustomText::GetHyperlinkEnabled,
                     &TppCustomText::SetHyperlinkEnabled, true)
            .Integer(QStringLiteral("HyperlinkColor"), &TppCustomText::GetHyperlinkColor, &TppCustomText::SetHyperlinkColor,
                     0xFF0000)
            .Integer(QStringLiteral("RotatedOriginLeft"), [](const TppCustomText &t) { return t.GetRotatedOrigin().x(); },
                     [](TppCustomText &t, int32_t x) { t.SetRotatedOrigin(QPoint(x, t.GetRotatedOrigin().y())); },
                     std::nullopt)
            .StoredIf([](const TppCustomText &t) { return t.GetAngle() != 0; })
            .Integer(QStringLiteral("RotatedOriginTop"), [](const TppCustomText &t) { return t.GetRotatedOrigin().y(); },
                     [](TppCustomText &t, int32_t y) { t.SetRotatedOrigin(QPoint(t.GetRotatedOrigin().x(), y)); },
                     std::nullopt)
            .StoredIf([](const TppCustomText &t) { return t.GetAngle() != 0; })
            .Boolean(QStringLiteral("Save"), &TppCustomText::GetSave, &TppCustomText::SetSave)
            .Integer(QStringLiteral("SaveLength"), &TppCustomText::GetSaveLength, &TppCustomText::SetSaveLength)
            .Integer(QStringLiteral("SaveOrder"), &TppCustomText::GetSaveOrder, &TppCustomText::SetSaveOrder, -1)
            .Boolean(QStringLiteral("AutoSize"), &TppCustomText::GetAutoSize, &TppCustomText::SetAutoSize, std::nullopt)
            .StoredIf([](const TppCustomText &t) { return t.GetAutoSize() != autoSizeByDefault(t); })
            .Nested<TppBorder>(QStringLiteral("Border"), [](TppCustomText &t) { return &t.Border(); })
            .Integer(QStringLiteral("Color"), &TppCustomText::GetColor, &TppCustomText::SetColor, plat::clWhite)
            .Nested<plat::Font>(QStringLiteral("Font"), [](TppCustomText &t) { return &t.StoredFont(); })
            .Enum(QStringLiteral("TextAlignment"), ppTextAlignmentNames(), &TppCustomText::GetTextAlignment,
                  &TppCustomText::SetTextAlignment, std::optional(taLeftJustified))
            .Boolean(QStringLiteral("Transparent"), &TppCustomText::GetTransparent, &TppCustomText::SetTransparent)
            .Boolean(QStringLiteral("WordWrap"), &TppCustomText::GetWordWrap, &TppCustomText::SetWordWrap)
            .Legacy(QStringLiteral("Alignment"), [](TppCustomText &t, const plat::StreamValue &v) {
                // Alignment is a read-only property: a stored value among these three names is
                // converted and passed to SetAlignment, and nothing is ever written under this
                // name.
                t.SetAlignment(static_cast<TAlignment>(plat::detail::fromStreamEnum(
                    v, {QStringLiteral("taLeftJustify"), QStringLiteral("taRightJustify"), QStringLiteral("taCenter")})));
            })
            .Register();

        // Labels add only their caption and ellipsis on top of the shared text properties.
        plat::ClassBuilder<TppLabel>(QStringLiteral("TppLabel"), QStringLiteral("TppCustomText"))
            .String(QStringLiteral("Caption"), &TppLabel::GetCaption, &TppLabel::SetCaption)
            .Boolean(QStringLiteral("Ellipsis"), &TppLabel::GetEllipsis, &TppLabel::SetEllipsis)
            .Register();

        // Data-aware texts store their field binding, formatting switches and the reset group,
        // which is written as a reference to another component rather than nested.
        plat::ClassBuilder<TppDBText>(QStringLiteral("TppDBText"), QStringLiteral("TppCustomText"))
            .String(QStringLiteral("DataField"), &TppDBText::GetDataField, &TppDBText::SetDataField)
            .String(QStringLiteral("DisplayFormat"), &TppDBText::GetDisplayFormat, &TppDBText::SetDisplayFormat)
            .Boolean(QStringLiteral("BlankWhenZero"), &TppDBText::GetBlankWhenZero, &TppDBText::SetBlankWhenZero)
            .Boolean(QStringLiteral("Ellipsis"), &TppDBText::GetEllipsis, &TppDBText::SetEllipsis)
            .Boolean(QStringLiteral("ReprintOnSubsequent"), &TppDBText::GetReprintOnSubsequent,
                     &TppDBText::SetReprintOnSubsequent)
            .Boolean(QStringLiteral("SuppressRepeatedValues"), &TppDBText::GetSuppressRepeatedValues,
                     &TppDBText::SetSuppressRepeatedValues)
            .Reference<TppGroup>(QStringLiteral("ResetGroup"), &TppDBText::GetResetGroup, &TppDBText::SetResetGroup)
            .Register();
    });
}
