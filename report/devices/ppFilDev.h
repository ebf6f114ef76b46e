// The base of the devices that write a report into a file or a stream instead of on screen or
// paper. TppStreamDevice owns the byte side: the output stream (the caller's, or one the device
// opens for the job), the text encoding and its byte order mark. TppFileDevice adds the file: its
// name with path variables, one file per group (a page that starts a new job closes the file and
// opens the next one, named with the group's suffix), mailing or opening the finished file, and
// the progress text shown in the report's cancel dialog. A concrete device writes each page in
// SavePageToFile; the archive and the two text devices are in the ppFilDev* units beside this one.
//
// Job: StartJob opens the file's output (EPrintError "Unable to open file: <name>." and the
// reason when it cannot be made, and the job does not start), ReceivePage writes every requested
// final page, EndJob completes the file and puts it under its name (TppFileOutput: until then an
// earlier file of that name stays as it was), CancelJob drops what was written. A stream the
// caller set is written to but never closed by the device.
#pragma once

#include "platform/text/TextEncoding.h"
#include "report/devices/ppFilDevOutput.h"
#include "report/publish/ppDrwCmdTypes.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QFile>
#include <QIODevice>
#include <functional>
#include <memory>
#include <optional>

struct TppDeviceClass;
class TppDrawText;

// The sender files are mailed through; the library's e-mail support installs one.
class TppMailSender {
public:
    virtual ~TppMailSender() = default;
    // Sends the file to the settings' recipients; raises on failure.
    virtual void Send(const QString &aFileName, const TppEmailSettings &aSettings) = 0;
};
using TppMailSenderClass = std::function<std::unique_ptr<TppMailSender>()>;
// Installs the sender class every file device created afterwards uses (none: no sender).
void ppSetMailSenderClass(TppMailSenderClass aSenderClass);

class TppStreamDevice : public TppDevice {
public:
    explicit TppStreamDevice(plat::Component *owner = nullptr);
    ~TppStreamDevice() override;

    // Starts the job and, without an output stream, creates one (CreateOutputStream).
    void StartJob() override;
    // End or cancel the job and release the output stream.
    void EndJob() override;
    void CancelJob() override;

    // Nothing for a count of 0 or without an output stream. With an encoding and an empty
    // output, the byte order mark goes first (WriteBOMToOutputStream). StreamWriteError on a
    // short write.
    virtual void WriteToOutputStream(const char *aBuffer, qint64 aCount);
    // A non-empty text in the encoding (without its mark); without an encoding, its UTF-16 code
    // units (little-endian).
    virtual void WriteToOutputStream(const QString &aText);
    // The encoding's mark, only with IncludeBOM, an encoding that has one, and an empty output.
    virtual void WriteBOMToOutputStream();

    // The caller's stream (not owned); the previous output is released first.
    QIODevice *GetOutputStream() const { return FOutputStream; }
    virtual void SetOutputStream(QIODevice *aStream);
    // None writes the UTF-16 code units as they are.
    std::optional<plat::Encoding> GetEncoding() const { return FEncoding; }
    void SetEncoding(std::optional<plat::Encoding> aEncoding) { FEncoding = aEncoding; }
    bool GetIncludeBOM() const { return FIncludeBOM; }
    void SetIncludeBOM(bool value) { FIncludeBOM = value; }

protected:
    // Opens the device's own output for the job and attaches it (AttachOwnStream); none here.
    virtual void CreateOutputStream() {}
    // Releases the output: the device's own is closed and freed, a caller's only detached.
    virtual void FreeOutputStream();
    // Makes the stream the output, owned by the device.
    void AttachOwnStream(QIODevice *aStream) { FOutputStream = aStream; FOwnsStream = true; }
    bool OwnsOutputStream() const { return FOwnsStream; }

private:
    bool outputEmpty() const;

    QIODevice *FOutputStream = nullptr;
    bool FOwnsStream = false;
    bool FFreeingStream = false;
    std::optional<plat::Encoding> FEncoding = plat::Encoding::Ansi;
    bool FIncludeBOM = false;
    qint64 FBytesWritten = 0; // for outputs that cannot tell their size
};

class TppFileDevice : public TppStreamDevice {
public:
    explicit TppFileDevice(plat::Component *owner = nullptr);
    ~TppFileDevice() override;

    // Only when StartPrintJob: opens the file; CurrentFileName becomes FileName; progress
    // "Accessing data...".
    void StartJob() override;
    // Requested pages update the progress text; final ones are written, a page with NewJob
    // first starts the next group file.
    void ReceivePage(TppPage &aPage) override;
    // Only when EndPrintJob and busy: completes the file under its name, then the group-file
    // bookkeeping, mailing or opening the file. When the file cannot be completed the job is
    // cancelled and the error raised.
    void EndJob() override;

    // The class-level texts: the extension of its files, the save dialog's filter and the
    // description offered to the user (in the library's current language).
    virtual QString DefaultExt() const { return {}; }
    virtual QString DefaultExtFilter() const { return {}; }
    virtual QString DeviceDescription(int32_t aLanguageIndex) const { (void)aLanguageIndex; return {}; }
    // The description of a registered device class, empty for one that is not a file device
    // registered through ppRegisterFileDevice.
    static QString DeviceDescriptionFor(const TppDeviceClass *aDeviceClass);

    // The name with the group suffix: before the first "." of the file part; after the file
    // part when the suffix holds a "."; else followed by "." and DefaultExt. "_" separates.
    QString AddFileSuffix(const QString &aFileName, const QString &aSuffix) const;

    // Keeps the old name while busy; OriginalFileName always becomes the current FileName.
    const QString &GetFileName() const { return FFileName; }
    virtual void SetFileName(const QString &value);
    void SetOutputFileName(const QString &aFileName) override { SetFileName(aFileName); }
    const QString &GetCurrentFileName() const { return FCurrentFileName; }
    const QString &GetFirstFileName() const { return FFirstFileName; }
    const QString &GetOriginalFileName() const { return FOriginalFileName; }
    // The stream the job writes (the output's, not the file under the name), or none.
    QFile *GetFileStream() const { return FFileOutput ? &FFileOutput->Stream() : nullptr; }
    bool GetAllowEmail() const { return FAllowEmail; }
    void SetAllowEmail(bool value) { FAllowEmail = value; }
    bool GetEmailFile() const { return FEmailFile; }
    uint32_t GetDefaultBands() const { return FDefaultBands; }
    void SetDefaultBands(uint32_t value) { FDefaultBands = value; }
    bool GetEndPrintJob() const { return FEndPrintJob; }
    void SetEndPrintJob(bool value) { FEndPrintJob = value; }
    bool GetStartPrintJob() const { return FStartPrintJob; }
    void SetStartPrintJob(bool value) { FStartPrintJob = value; }
    bool GetOpenFile() const { return FOpenFile; }
    void SetOpenFile(bool value) { FOpenFile = value; }
    TppMailSender *GetSMTP() const { return FSMTP.get(); }
    void SetSMTP(std::unique_ptr<TppMailSender> sender) { FSMTP = std::move(sender); }
    // The progress text last shown.
    const QString &GetMessage() const { return FMessage; }

protected:
    void CreateOutputStream() override { CreateFileStream(); }
    void FreeOutputStream() override;
    // Opens the output for FileName with its path variable resolved (an existing file is only
    // replaced when the job ends well) and makes it the stream; EPrintError with the resolved
    // name and the reason when that fails.
    virtual void CreateFileStream();
    // Drops the job's output without completing it (the earlier file stays); the rest of the job
    // writes nothing.
    void DiscardFileOutput();
    // The progress text for the page (none: "Accessing data..."), shown in the cancel dialog
    // when it changed.
    virtual void DisplayMessage(const TppPage *aPage);
    // Writes one final, requested page; nothing here.
    virtual void SavePageToFile(TppPage &aPage) { (void)aPage; }
    // The page starts a new group file.
    virtual void SpawnNewJob(TppPage &aPage);
    void WriteToFileStream(const char *aBuffer, qint64 aCount) { WriteToOutputStream(aBuffer, aCount); }

private:
    void mailFile(const QString &aFileName, const TppEmailSettings &aSettings);

    bool FAllowEmail = true;
    bool FEmailFile = false;
    uint32_t FDefaultBands = 1u << btDetail;
    bool FEndPrintJob = true;
    QString FCurrentFileName;
    QString FFileName;
    QString FFirstFileName;
    QString FOriginalFileName;
    std::unique_ptr<TppFileOutput> FFileOutput;
    std::optional<TppEmailSettings> FEmailSettings; // taken from the page that started the file
    TppEmailSettings FFirstEmailSettings;
    TppEmailSettings FCurrentEmailSettings;
    bool FOpenFile = false;
    bool FStartPrintJob = true;
    bool FRenameFileOnEndJob = false;
    bool FDeleteFileOnEndJob = false;
    std::unique_ptr<TppMailSender> FSMTP;
    bool FFirstSpawn = true;
    QString FMessage;
};

// Files the description (a library string number) of a registered file device class, for
// DeviceDescriptionFor; 0 forgets it.
void ppSetFileDeviceDescription(const TppDeviceClass *aDeviceClass, int32_t aStringNo);

// Registers the text file, report text file and archive devices, in that order (once), and
// removes them again in reverse order.
void ppRegisterFileDevices();
void ppUnRegisterFileDevices();
