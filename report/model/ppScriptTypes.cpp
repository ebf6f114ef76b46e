/*
 * Keeps one process-wide registry for script enumerations and script properties, guarded by a
 * single mutex that every function takes. Enumerations are keyed by lower-cased name. Properties
 * sit in a list that is scanned linearly, comparing class and property names without regard to
 * letter case. A lookup walks the object's class chain from its own class upward and returns the
 * first match, so a subclass entry shadows an ancestor's entry of the same name.
 */
#include "report/model/ppScriptTypes.h"

#include "platform/streaming/ClassRegistry.h"

#include <QHash>
#include <list>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    QHash<QString, QStringList> enums;
    // Nodes stay where they are, so a found property may be kept by the caller.
    std::list<TppScriptProperty> properties;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void ppRegisterScriptEnum(const QString &aName, const QStringList &aValueNames)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The lower-cased key makes lookups ignore letter case, and insert replaces any earlier value
    // list.
    r.enums.insert(aName.toLower(), aValueNames);
}

void ppUnRegisterScriptEnum(const QString &aName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.enums.remove(aName.toLower());
}

QStringList ppScriptEnumValues(const QString &aName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // An unknown name yields an empty list.
    return r.enums.value(aName.toLower());
}

void ppRegisterScriptProperty(const TppScriptProperty &aProperty)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (TppScriptProperty &existing : r.properties)
        if (existing.ClassName.compare(aProperty.ClassName, Qt::CaseInsensitive) == 0
            && existing.Name.compare(aProperty.Name, Qt::CaseInsensitive) == 0) {
            // The entry is replaced in place, so the node keeps its address and a pointer returned
            // earlier by ppFindScriptProperty now sees the new entry.
            existing = aProperty;
            return;
        }
    r.properties.push_back(aProperty);
}

void ppUnRegisterScriptClass(const QString &aClassName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Erases every property of that class, ignoring letter case; nodes of other classes stay where
    // they are.
    r.properties.remove_if([&](const TppScriptProperty &p) { return p.ClassName.compare(aClassName, Qt::CaseInsensitive) == 0; });
}

const TppScriptProperty *ppFindScriptProperty(const plat::Component &aObject, const QString &aName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The class loop is outermost, so the nearest class wins. If a subclass and its parent both
    // register "Visible", the subclass entry is returned.
    for (const plat::ClassInfo *info = aObject.GetClassInfo(); info; info = info->Parent())
        for (const TppScriptProperty &p : r.properties)
            if (p.ClassName.compare(info->Name(), Qt::CaseInsensitive) == 0 && p.Name.compare(aName, Qt::CaseInsensitive) == 0)
                return &p;
    return nullptr;
}
