// TppPDFDevice, the "PDF" file device: every page of a job written to one PDF file through the
// shared page rendering (searchable text, embedded subset fonts, each page on the paper its
// printer setup gives). The file itself, its name with path variables, one file per group and
// the progress text come from TppFileDevice; this device only turns pages into PDF in the file
// the job opened. A cancelled or failed job, or one without pages, leaves no file of its own
// and an earlier file of that name as it was.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "report/devices/ppFilDev.h"
#include "report/devices/ppPDFRender.h"

#include <memory>

class TppPDFDevice : public TppFileDevice {
public:
    explicit TppPDFDevice(plat::Component *owner = nullptr);
    ~TppPDFDevice() override;

    QString DeviceName() const override { return QStringLiteral("PDF"); }
    QString DefaultExt() const override { return QStringLiteral("pdf"); }
    QString DefaultExtFilter() const override { return QStringLiteral("PDF files|*.PDF|All files|*.*"); }

    // Completes the PDF in the file before the file is closed.
    void EndJob() override;
    void CancelJob() override;

protected:
    void SavePageToFile(TppPage &aPage) override;

private:
    std::unique_ptr<TppPDFRender> FRender;
};

// Registers the class under "PDF" (once).
void ppRegisterPDFDevice();
