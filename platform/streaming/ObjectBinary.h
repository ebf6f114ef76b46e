// The binary form of stored objects (pages, archives, caches): compact, exact, and read with every
// length checked against the data, so a damaged stream is an error with its byte offset and never
// a read past the end.
//
// Layout (integers little-endian):
//   stream     = "FVOB" version:u8(=1) object
//   object     = string(class) string(name) count:u32 { property } count:u32 { object }
//   property   = string(name) value
//   value      = tag:u8 payload
//                1 integer: i64      2 float: IEEE double      3 boolean: u8 (0 or 1)
//                4 string: string    5 identifier: string      6 set: count:u32 { string }
//                7 binary: size:u32 bytes                      8 strings: count:u32 { string }
//                9 collection: count:u32 { count:u32 { property } }
//   string     = size:u32 UTF-8 bytes
#pragma once

#include "platform/streaming/StreamValue.h"

#include <QByteArray>

namespace plat {

QByteArray WriteStreamBinary(const StreamNode &root);
// StreamError (position = byte offset) on data that does not follow the layout.
StreamNode ReadStreamBinary(const QByteArray &data);
// True when the data starts like the binary form.
bool IsStreamBinary(const QByteArray &data);

} // namespace plat
