// TppProducer: the base of a report as something that produces pages for output devices. This
// unit holds what the report container needs of it: the device the report prints to, whether a
// run is generating pages, and Reset, which every change of layout, data or settings calls so
// that pages generated before the change are not reused.
#pragma once

#include "report/base/ppRelatv.h"

class TppProducer : public TppRelative {
public:
    explicit TppProducer(plat::Component *owner = nullptr);
    ~TppProducer() override;

    // "Screen" previews, "Printer" prints, other names are file devices.
    const QString &GetDeviceType() const { return FDeviceType; }
    void SetDeviceType(const QString &deviceType);

    // True while the report generates pages.
    bool GetPrinting() const { return FPrinting; }
    // The publisher was prepared for the report as it is now.
    bool GetInitialized() const { return FInitialized; }
    bool GetPrintCancelled() const { return FPrintCancelled; }

    // Outside a run: the generated state is forgotten so the next request generates afresh.
    virtual void Reset();

protected:
    // The engine marks the run; descendants re-sort what depends on it.
    virtual void SetPrinting(bool printing) { FPrinting = printing; }
    void SetInitialized(bool value) { FInitialized = value; }

private:
    QString FDeviceType = QStringLiteral("Screen");
    bool FInitialized = false;
    bool FPrintCancelled = false;
    bool FPrinting = false;
};

// Registers TppProducer, once.
void ppRegisterProducerClass();
