/*
 * Keeps the registry of designer components: a built-in list, a hash of entries keyed by
 * lower-cased class name behind a mutex, serves as the default handler, and an atomic pointer
 * holds whichever handler is current. Each free function loads that pointer when called, so
 * installing or removing a handler with ppSetComponentRegistryHandler affects the next register,
 * unregister or find. Registering throws when there is no handler or no class; unregistering then
 * does nothing and finding returns no entry.
 */
#include "report/model/ppComponentRegistry.h"

#include "platform/streaming/ClassRegistry.h"

#include <QHash>
#include <atomic>
#include <mutex>

namespace {

class ComponentList : public TppComponentRegistryHandler {
public:
    void Register(const TppComponentEntry &aEntry) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        // Keys are lower-cased, so lookups ignore case, and registering a name that differs only
        // in case overwrites the existing entry, because QHash::insert replaces.
        FEntries.insert(aEntry.ComponentClass->Name().toLower(), aEntry);
    }
    void UnRegister(const QString &aClassName) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        FEntries.remove(aClassName.toLower());
    }
    std::optional<TppComponentEntry> Find(const QString &aClassName) const override
    {
        std::lock_guard<std::mutex> guard(FLock);
        const auto found = FEntries.constFind(aClassName.toLower());
        if (found == FEntries.constEnd())
            return std::nullopt;
        return *found;
    }

private:
    // Mutable so the const Find can lock it as well.
    mutable std::mutex FLock;
    QHash<QString, TppComponentEntry> FEntries;
};

std::atomic<TppComponentRegistryHandler *> &handler()
{
    // A function-local static starts on the built-in list on first use; a null store later leaves
    // the functions below with no handler.
    static std::atomic<TppComponentRegistryHandler *> current{&ppDefaultComponentRegistry()};
    return current;
}

} // namespace

TppComponentRegistryHandler &ppDefaultComponentRegistry()
{
    static ComponentList list;
    return list;
}

void ppSetComponentRegistryHandler(TppComponentRegistryHandler *aHandler)
{
    handler().store(aHandler);
}

TppComponentRegistryHandler *ppComponentRegistryHandler()
{
    return handler().load();
}

void ppRegisterComponent(const plat::ClassInfo *aClass, const QString &aToolbarName, int32_t aToolbarPosition,
                         int32_t aModuleInstance, const QString &aHint, int32_t aHintIndex)
{
    TppComponentRegistryHandler *current = handler().load();
    if (!current || !aClass)
        throw EFolvaneError(QStringLiteral("Unable to register component classes."));
    current->Register({aClass, aToolbarName, aToolbarPosition, aModuleInstance, aHint, aHintIndex});
}

void ppUnRegisterComponent(const plat::ClassInfo *aClass)
{
    if (TppComponentRegistryHandler *current = handler().load(); current && aClass)
        current->UnRegister(aClass->Name());
}

std::optional<TppComponentEntry> ppFindComponent(const QString &aClassName)
{
    TppComponentRegistryHandler *current = handler().load();
    return current ? current->Find(aClassName) : std::nullopt;
}
