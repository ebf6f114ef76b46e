// The device classes by name. Each device unit registers its class at start-up; a report's
// DeviceType names one ("Screen", "Printer", "TextFile", ...), looked up without regard to case,
// and the report creates its devices through it, since the devices sit above the report. A name
// no class is registered under is not a device.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace plat {
class Component;
}
class TppDevice;

// One registered device class: its DeviceName, the class name it has in the class registry,
// whether it writes a file, and how an instance is made.
struct TppDeviceClass {
    QString DeviceName;
    QString ClassName;
    bool IsFileDevice = false;
    std::function<std::unique_ptr<TppDevice>(plat::Component *owner)> Create;
};

// Adds the class at the end (ignored for none and for a class already registered). The entry
// must outlive its registration.
void ppRegisterDevice(const TppDeviceClass *aDeviceClass);
void ppUnRegisterDevice(const TppDeviceClass *aDeviceClass);
// Appends the DeviceName of every registered class, in registration order.
void ppGetDeviceClasses(QStringList &aDeviceNames);
// The class whose DeviceName matches, letter case ignored; none when no class has the name.
const TppDeviceClass *ppDeviceClassForName(const QString &aDeviceName);
std::vector<const TppDeviceClass *> ppGetDeviceClassList();

// The font a device uses for a platform bitmap font its output cannot render ("MS Sans Serif"
// draws as "Arial"); other names come back unchanged. Names are compared exactly.
class TppDeviceSubstitutions {
public:
    static QString SubstituteFont(const QString &aFontName);
};
