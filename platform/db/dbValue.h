// Value conversions shared by the units of the database layer: how a value read from the
// engine (integer, real, text, blob or null storage) becomes the value of a field of a given
// kind, and how a value assigned by a caller is checked and converted for a field.
#pragma once

#include "platform/db/dbField.h"

#include <QVariant>

namespace plat::db {

// Converts a stored value to the field kind's value type where it converts cleanly; a value
// that does not (text in an INTEGER column) is kept as stored. Null stays null.
QVariant normalizeStoredValue(const QVariant &stored, FieldKind kind);

// Converts an assigned value to the field kind's value type; raises DbError with a message
// naming the value when it does not convert ("'abc' is not a valid integer value").
QVariant convertAssignedValue(const QVariant &value, FieldKind kind);

// Parses "True"/"False" (any letter case) and "1"/"0"; answers false in `ok` otherwise.
bool parseBoolean(const QString &text, bool *ok);

// Whether two normalized values are the same (null equals null only).
bool sameValue(const QVariant &a, const QVariant &b);

} // namespace plat::db
