// TppPDFDevice, the "PDF" file device: every page of a job written to one PDF file through the
// shared page rendering (searchable text, embedded subset fonts, each page on the paper its
// printer setup gives). A page that starts a new job (a group asking for its own file) closes the
// file and starts the next one, named with the page's file suffix before the extension.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "report/devices/ppPDFRender.h"
#include "report/publish/ppDevice.h"

#include <memory>

class TppPDFDevice : public TppDevice {
public:
    explicit TppPDFDevice(plat::Component *owner = nullptr);
    ~TppPDFDevice() override;

    QString DeviceName() const override { return QStringLiteral("PDF"); }

    // The file of the job; ".pdf" is added when it has no extension.
    const QString &GetFileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    // The files written in the last job, in order.
    const QStringList &GetFilesWritten() const { return FFilesWritten; }

    void StartJob() override;
    void EndJob() override;
    // Stops the job; the file being written is removed, as it would be incomplete.
    void CancelJob() override;
    void ReceivePage(TppPage &aPage) override;

private:
    void closeFile();
    QString fileNameFor(const QString &suffix) const;

    QString FFileName;
    QStringList FFilesWritten;
    std::unique_ptr<TppPDFRender> FFile;
};

// Registers the class under "PDF" (once).
void ppRegisterPDFDevice();
