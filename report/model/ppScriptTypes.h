// What the library's scripting language knows of report classes: enumerations by name with their
// value names, and per class the properties a script may read and write. Components register
// their entries at start-up and remove them at the end; values pass as QVariant (an enumeration
// by its ordinal), and writing goes through the component's setter.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace plat {
class Component;
}

struct TppScriptProperty {
    QString ClassName;
    QString Name;
    QString TypeName; // "Boolean", "Integer", "String" or a registered enumeration
    std::function<QVariant(const plat::Component &)> Get;
    std::function<void(plat::Component &, const QVariant &)> Set;
};

// Registering a name again replaces its values; an unknown name has none.
void ppRegisterScriptEnum(const QString &aName, const QStringList &aValueNames);
void ppUnRegisterScriptEnum(const QString &aName);
QStringList ppScriptEnumValues(const QString &aName);

// A property registered again for the same class replaces the earlier one.
void ppRegisterScriptProperty(const TppScriptProperty &aProperty);
void ppUnRegisterScriptClass(const QString &aClassName);
// The property of the object's class or of the nearest registered ancestor class; none when no
// class of the object has one of that name (letter case ignored).
const TppScriptProperty *ppFindScriptProperty(const plat::Component &aObject, const QString &aName);
