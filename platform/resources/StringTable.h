#pragma once
// The string table of a resource module: resource identifier -> text. An empty text is the same
// as no text (a compiled module cannot tell them apart).

#include <QString>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace plat {

using StringTable = std::map<uint16_t, QString>;

// A compiled resource file that is malformed or cannot hold what is asked of it; the message
// says what was expected, what was found and at which byte offset.
class ResFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The language resource compilers give a script without a LANGUAGE statement: English (US).
inline constexpr uint16_t kResDefaultLanguage = 0x0409;

} // namespace plat
