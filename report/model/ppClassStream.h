// Stored-form helpers shared by the report classes' registrations.
#pragma once

#include "platform/streaming/ClassRegistry.h"

#include <cmath>
#include <functional>

// A stored length in microns: an integer, or a number with a fraction that older writers
// produced, truncated towards zero. StreamValueError when it is neither or leaves int32.
inline int32_t ppStreamMicrons(const plat::StreamValue &value)
{
    if (const double *d = std::get_if<double>(&value.v)) {
        const double t = std::trunc(*d);
        if (!(t >= -2147483648.0 && t <= 2147483647.0))
            throw plat::StreamValueError(QStringLiteral("%1 is out of range").arg(*d));
        return static_cast<int32_t>(t);
    }
    return plat::detail::fromStreamInt<int32_t>(value);
}

// Registers a micron length that is always written as an integer and read from an integer or a
// truncated number. The reading entry comes first, so lookups by name find it; the writing entry
// keeps the declaration order of the stored form.
template <class T, class G, class S>
plat::ClassBuilder<T> &ppMicrons(plat::ClassBuilder<T> &builder, const QString &name, G get, S set)
{
    builder.Legacy(name, [set](T &object, const plat::StreamValue &value) { std::invoke(set, object, ppStreamMicrons(value)); });
    return builder.Integer(name, get, set, std::nullopt);
}

// A reference name (an identifier, or a string written by older definitions).
inline QString ppStreamName(const plat::StreamValue &value)
{
    if (const plat::StreamIdent *ident = std::get_if<plat::StreamIdent>(&value.v))
        return ident->name;
    return plat::detail::fromStreamString(value);
}
