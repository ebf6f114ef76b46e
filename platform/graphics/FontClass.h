// Registers plat::Font with the class registry as the value class "TFont", so objects can store
// their font as a nested property ("Font.Name = 'Arial'"). Stored: Charset (default 1), Color
// (default black), Height, Name and Style (a set of fsBold, fsItalic, fsUnderline, fsStrikeOut);
// Size is read (old definitions and hand-written ones) but never written, Height carries it.
#pragma once

namespace plat {

void RegisterFontClass(); // once; later calls do nothing

} // namespace plat
