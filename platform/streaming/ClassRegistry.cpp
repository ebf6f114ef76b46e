/*
 * Holds process-wide class metadata and the conversions from stream values to property values.
 * Register links each ClassInfo to its parent by name and copies the parent's property list before
 * appending its own, so a base class must be registered first. The registry keeps every registered
 * ClassInfo and returns pointers to them. Lookups by name or type take the mutex, and the type
 * lookup also keeps a small per-thread cache. The detail functions check which alternative a
 * StreamValue holds and throw StreamValueError when it is not the expected kind.
 */
#include "platform/streaming/ClassRegistry.h"

#include <charconv>
#include <cmath>

namespace plat {

// Walks the parent chain starting with this class itself, so a class inherits from itself; a null
// other never matches.
bool ClassInfo::InheritsFrom(const ClassInfo *other) const
{
    for (const ClassInfo *c = this; c; c = c->FParent)
        if (c == other)
            return true;
    return false;
}

const PropertyInfo *ClassInfo::FindProperty(QStringView name) const
{
    // Stored forms spell names as registered: an exact comparison (lengths first) finds those
    // without folding letter case; other spellings take the second walk.
    for (const PropertyInfo *p : FAllProperties)
        if (p->name == name)
            return p;
    // Uses a case-insensitive comparison; the first match in list order wins, and inherited
    // properties come before the class's own.
    for (const PropertyInfo *p : FAllProperties)
        if (p->name.size() == name.size() && p->name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

std::unique_ptr<Component> ClassInfo::Create(Component *owner) const
{
    // A class registered without a factory can still be found, but creating it throws.
    if (!FCreate)
        throw StreamValueError(QStringLiteral("Class %1 cannot be created by name").arg(FName));
    return FCreate(owner);
}

ClassRegistry &ClassRegistry::Instance()
{
    // A function-local static, initialised once even when first reached from several threads.
    static ClassRegistry registry;
    return registry;
}

const ClassInfo *ClassRegistry::Find(const QString &name) const
{
    std::lock_guard guard(FLock);
    const auto found = FByName.find(name);
    return found == FByName.end() ? nullptr : found->second;
}

const ClassInfo *ClassRegistry::Find(std::type_index type) const
{
    // Every object written or read asks for its class, and a type's hash is taken over its whole
    // mangled name: each thread keeps the classes it found, told apart by the type's own name
    // pointer. Only found classes are kept (a registered type stays), and only so many.
    struct Known {
        const char *type;
        const ClassInfo *info;
    };
    thread_local std::vector<Known> known;
    for (const Known &k : known)
        if (k.type == type.name())
            return k.info;
    const ClassInfo *info = nullptr;
    {
        std::lock_guard guard(FLock);
        const auto found = FByType.find(type);
        info = found == FByType.end() ? nullptr : found->second;
    }
    // The per-thread cache is capped at 64 entries; misses, and types beyond the cap, take the
    // locked lookup every time.
    if (info && known.size() < 64)
        known.push_back({type.name(), info});
    return info;
}

const ClassInfo *ClassRegistry::Register(std::unique_ptr<ClassInfo> info, const QString &parentName)
{
    std::lock_guard guard(FLock);
    // Registering a known type again returns the first registration, and the new info is destroyed
    // when this function returns.
    if (const auto known = FByType.find(info->FType); known != FByType.end())
        return known->second;
    // A different type under a name that is already taken is a logic error.
    if (FByName.count(info->FName))
        throw std::logic_error("class name registered twice: " + info->FName.toStdString());
    if (!parentName.isEmpty()) {
        const auto parent = FByName.find(parentName);
        if (parent == FByName.end())
            throw std::logic_error("base class not registered: " + parentName.toStdString());
        info->FParent = parent->second;
        // The full list starts as a copy of the parent's full list, so the own properties appended
        // below follow every inherited one.
        info->FAllProperties = info->FParent->FAllProperties;
    }
    for (PropertyInfo &p : info->FOwnProperties) {
        // Each own property records this class as its declaring class.
        p.declaringClass = info.get();
        info->FAllProperties.push_back(&p);
    }
    const ClassInfo *registered = info.get();
    FByName.emplace(info->FName, registered);
    FByType.emplace(info->FType, registered);
    FClasses.push_back(std::move(info));
    // Counts successful registrations only; a repeated type returned earlier without counting.
    FRegistrations.fetch_add(1, std::memory_order_release);
    return registered;
}

namespace detail {
namespace {
// Returns the case-insensitive position of the name, first match wins, or -1. This index is the
// enum ordinal or the set bit.
qsizetype indexOfName(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

double fromStreamFloat(const StreamValue &value)
{
    // Non-finite doubles are rejected. Integers are converted, which can round values above 2^53.
    if (const double *d = std::get_if<double>(&value.v)) {
        if (!std::isfinite(*d))
            throw StreamValueError(QStringLiteral("%1 is not a finite number").arg(*d));
        return *d;
    }
    if (const int64_t *i = std::get_if<int64_t>(&value.v))
        return static_cast<double>(*i);
    throw StreamValueError(QStringLiteral("a number was expected"));
}

// Returns the double with the shortest decimal form that reads back as the float, so 0.1f gives
// 0.1 rather than 0.100000001490116. Infinities and NaN pass through unchanged.
double toStreamFloat(float value)
{
    if (!std::isfinite(value))
        return value;
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // shortest starts as the float's value, so a failed parse returns the float unchanged.
    double shortest = value;
    std::from_chars(buffer, result.ptr, shortest);
    return shortest;
}

bool fromStreamBool(const StreamValue &value)
{
    if (const bool *b = std::get_if<bool>(&value.v))
        return *b;
    // Also accepts the identifiers True and False in any letter case.
    if (const StreamIdent *id = std::get_if<StreamIdent>(&value.v)) {
        if (id->name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (id->name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    throw StreamValueError(QStringLiteral("True or False was expected"));
}

const QString &fromStreamString(const StreamValue &value)
{
    // The result refers into value, so the caller must keep value alive while using it.
    if (const QString *s = std::get_if<QString>(&value.v))
        return *s;
    throw StreamValueError(QStringLiteral("a string was expected"));
}

int fromStreamEnum(const StreamValue &value, const QStringList &names)
{
    if (const StreamIdent *id = std::get_if<StreamIdent>(&value.v)) {
        const int ordinal = static_cast<int>(indexOfName(names, id->name));
        if (ordinal >= 0)
            return ordinal;
        throw StreamValueError(QStringLiteral("%1 is not one of %2").arg(id->name, names.join(QStringLiteral(", "))));
    }
    throw StreamValueError(QStringLiteral("an identifier was expected"));
}

uint64_t fromStreamSet(const StreamValue &value, const QStringList &names)
{
    const StreamSet *set = std::get_if<StreamSet>(&value.v);
    if (!set)
        throw StreamValueError(QStringLiteral("a set was expected"));
    uint64_t bits = 0;
    for (const QString &name : set->names) {
        const qsizetype ordinal = indexOfName(names, name);
        // An ordinal of 64 or more cannot be a bit of the result, so it is refused like an unknown
        // name.
        if (ordinal < 0 || ordinal >= 64)
            throw StreamValueError(QStringLiteral("%1 is not one of %2").arg(name, names.join(QStringLiteral(", "))));
        bits |= uint64_t(1) << ordinal;
    }
    return bits;
}

QStringList fromStreamStrings(const StreamValue &value)
{
    if (const StreamStrings *list = std::get_if<StreamStrings>(&value.v))
        return list->items;
    throw StreamValueError(QStringLiteral("a list of strings was expected"));
}

QByteArray fromStreamBinary(const StreamValue &value)
{
    if (const QByteArray *bytes = std::get_if<QByteArray>(&value.v))
        return *bytes;
    throw StreamValueError(QStringLiteral("binary data was expected"));
}

StreamSet toStreamSet(uint64_t bits, const QStringList &names)
{
    StreamSet set;
    // Bit i maps to names[i], and names past the 64th are never reached. For example, bits 0b101
    // with names A, B, C give A and C.
    for (qsizetype i = 0; i < names.size() && i < 64; ++i)
        if (bits & (uint64_t(1) << i))
            set.names.append(names[i]);
    return set;
}

} // namespace detail
} // namespace plat
