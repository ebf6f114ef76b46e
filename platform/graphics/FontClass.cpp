/*
 * Registers Font once per process as the streamed class TFont. Each listed property is tied to the
 * Font getter and setter that reads or writes it, with its default where one is given.
 */
#include "platform/graphics/FontClass.h"

#include "platform/graphics/Font.h"
#include "platform/streaming/ClassRegistry.h"

#include <mutex>

namespace plat {

void RegisterFontClass()
{
    static std::once_flag once;
    // call_once runs the registration a single time, even when calls come from several threads at
    // once.
    std::call_once(once, [] {
        // StoredIf returning false keeps Size out of what is written, though it is still read;
        // Height carries the size.
        ClassBuilder<Font>(QStringLiteral("TFont"))
            .Integer(QStringLiteral("Charset"), &Font::Charset, &Font::SetCharset, Font::DefaultCharset)
            .Integer(QStringLiteral("Color"), &Font::GetColor, &Font::SetColor, clBlack)
            .Integer(QStringLiteral("Height"), &Font::Height, &Font::SetHeight, std::nullopt)
            .String(QStringLiteral("Name"), &Font::Name, &Font::SetName, std::nullopt)
            .Integer(QStringLiteral("Size"), &Font::Size, &Font::SetSize)
            .StoredIf([](const Font &) { return false; })
            .Set(QStringLiteral("Style"), {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &Font::Style,
                 &Font::SetStyle)
            .Register();
    });
}

} // namespace plat
