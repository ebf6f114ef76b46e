#include "report/engine/ppProd.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/model/ppClassStream.h"

#include <mutex>

TppProducer::TppProducer(plat::Component *owner) : TppRelative(owner) {}

TppProducer::~TppProducer()
{
    BeforeDestruction();
}

void TppProducer::SetDeviceType(const QString &deviceType)
{
    if (deviceType == FDeviceType)
        return;
    FDeviceType = deviceType;
    PropertyChange();
}

void TppProducer::Reset()
{
    if (FPrinting)
        return;
    FInitialized = false;
    FPrintCancelled = false;
}

void ppRegisterProducerClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterRelativeClasses();
        plat::ClassBuilder<TppProducer>(QStringLiteral("TppProducer"), QStringLiteral("TppRelative"))
            .String(QStringLiteral("DeviceType"), &TppProducer::GetDeviceType, &TppProducer::SetDeviceType,
                    QStringLiteral("Screen"))
            // The device setting of old definitions, by its identifier.
            .Legacy(QStringLiteral("Device"), [](TppProducer &p, const plat::StreamValue &value) {
                const QString device = ppStreamName(value);
                if (device == QLatin1String("dvScreen"))
                    p.SetDeviceType(QStringLiteral("Screen"));
                else if (device == QLatin1String("dvPrinter"))
                    p.SetDeviceType(QStringLiteral("Printer"));
                else if (device == QLatin1String("dvFile"))
                    p.SetDeviceType(QStringLiteral("TextFile"));
                else if (device == QLatin1String("dvArchive"))
                    p.SetDeviceType(QStringLiteral("ArchiveFile"));
            })
            .Register();
    });
}
