/*
 * Keeps the device classes in one process-wide list guarded by a mutex, reached through a
 * function-local static so it exists before any class registers at start-up; every lookup takes
 * the same lock, and list order is registration order.
 */
#include "report/publish/ppDeviceRegistry.h"

#include <QHash>
#include <algorithm>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<const TppDeviceClass *> classes;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void ppRegisterDevice(const TppDeviceClass *aDeviceClass)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Null and already-listed entries are dropped here, so registering the same entry twice leaves
    // one copy.
    if (!aDeviceClass || std::find(r.classes.begin(), r.classes.end(), aDeviceClass) != r.classes.end())
        return;
    r.classes.push_back(aDeviceClass);
}

void ppUnRegisterDevice(const TppDeviceClass *aDeviceClass)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Erases every copy of the pointer; an entry that is not listed leaves the list unchanged.
    std::erase(r.classes, aDeviceClass);
}

void ppGetDeviceClasses(QStringList &aDeviceNames)
{
    // Reads through the copy ppGetDeviceClassList returns rather than taking the non-recursive
    // lock here, so the names are appended with the lock released.
    for (const TppDeviceClass *deviceClass : ppGetDeviceClassList())
        aDeviceNames.append(deviceClass->DeviceName);
}

const TppDeviceClass *ppDeviceClassForName(const QString &aDeviceName)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The first class in registration order whose name matches wins.
    for (const TppDeviceClass *deviceClass : r.classes)
        if (deviceClass->DeviceName.compare(aDeviceName, Qt::CaseInsensitive) == 0)
            return deviceClass;
    return nullptr;
}

std::vector<const TppDeviceClass *> ppGetDeviceClassList()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.classes;
}

QString TppDeviceSubstitutions::SubstituteFont(const QString &aFontName)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("Courier"), QStringLiteral("Courier New")},
        {QStringLiteral("Fixedsys"), QStringLiteral("Arial")},
        {QStringLiteral("Modern"), QStringLiteral("Arial")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")},
        {QStringLiteral("Small Fonts"), QStringLiteral("Arial")},
        {QStringLiteral("System"), QStringLiteral("Arial")},
        {QStringLiteral("Terminal"), QStringLiteral("Arial")},
        {QStringLiteral("MS Serif"), QStringLiteral("Courier New")},
    };
    // The lookup is case-sensitive; a name that is not in the table comes back unchanged.
    return table.value(aFontName, aFontName);
}
