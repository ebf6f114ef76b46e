// The readable text form of stored objects (report definitions), UTF-8. Reading reports the line
// of every object and property; errors say what was expected, what was found and on which line.
//
// Grammar (blanks, tabs and line ends separate tokens and are otherwise ignored):
//
//   object     = "object" [ name ] ":" class { property } { object } "end"
//   property   = name { "." name } "=" value
//   value      = integer | float | string | identifier | set | binary | strings | collection
//   integer    = [ "-" ] digit { digit }                       64-bit signed
//   float      = [ "-" ] digit { digit } ( "." digit { digit } [ exponent ] | exponent )
//   exponent   = ( "e" | "E" ) [ "+" | "-" ] digit { digit }
//                a float is written in the shortest form that reads back to the same value
//                and always has a "." or an exponent, so it never reads as an integer
//   string     = piece { piece }                              adjacent pieces are joined
//   piece      = "'" { character other than "'" and line ends | "''" } "'"
//              | "#" digit { digit }                          one UTF-16 unit by its number
//   identifier = ( letter | "_" ) { letter | digit | "_" }     enumeration names, True, False,
//                                                              references to objects by name
//   set        = "[" [ identifier { "," identifier } ] "]"
//   binary     = "{" { hexdigit hexdigit } "}"                 blanks allowed between pairs
//   strings    = "(" { string } ")"
//   collection = "<" { "item" { property } "end" } ">"
//
// The writer indents by two blanks per level, puts one property per line and writes characters
// below 32 as "#n" pieces; every other character is written as itself.
#pragma once

#include "platform/streaming/StreamValue.h"

#include <QByteArray>

namespace plat {

QByteArray WriteStreamText(const StreamNode &root);
// StreamError (position = line, from 1) on any text that does not follow the grammar.
StreamNode ReadStreamText(const QByteArray &text);

} // namespace plat
