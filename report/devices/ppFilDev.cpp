/*
 * Writes report output to a stream or a file. TppStreamDevice holds an output QIODevice that it
 * either owns (and closes) or borrows. It counts the bytes written and puts a byte order mark
 * before the first bytes when an encoding is set. TppFileDevice opens its stream through a
 * TppFileOutput, which EndJob either commits or discards. It also starts a new file whenever a
 * page begins a new job, then mails or opens the finished file. The mail sender factory and the
 * description string of each device class are shared by the whole process and guarded by their own
 * mutexes.
 */
#include "report/devices/ppFilDev.h"

#include "platform/streaming/StreamWrite.h"
#include "platform/ui/Application.h"
#include "report/base/ppLanguage.h"
#include "report/devices/ppFilDevUtils.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppForms.h"

#include <QFileInfo>
#include <QHash>
#include <mutex>

namespace {

// Library strings of the file devices.
constexpr int32_t AccessingDataText = 2;
constexpr int32_t PrintingPageText = 27;
constexpr int32_t PrintingPageOfText = 28;
constexpr int32_t UnableToOpenFileText = 67;

// Function-local statics are created on first use, and that first use is thread-safe, so the lock
// exists before any caller takes it.
std::mutex &mailLock()
{
    static std::mutex lock;
    return lock;
}

TppMailSenderClass &mailSenderClass()
{
    static TppMailSenderClass senderClass;
    return senderClass;
}

std::mutex &descriptionLock()
{
    static std::mutex lock;
    return lock;
}

QHash<const TppDeviceClass *, int32_t> &descriptions()
{
    // Maps a device class to the number of its library string. A class with no entry gets no
    // description.
    static QHash<const TppDeviceClass *, int32_t> table;
    return table;
}

} // namespace

void ppSetMailSenderClass(TppMailSenderClass aSenderClass)
{
    std::lock_guard<std::mutex> guard(mailLock());
    // Only devices built after this call get a sender from the new factory, because each
    // TppFileDevice asks the factory once, in its constructor.
    mailSenderClass() = std::move(aSenderClass);
}

void ppSetFileDeviceDescription(const TppDeviceClass *aDeviceClass, int32_t aStringNo)
{
    std::lock_guard<std::mutex> guard(descriptionLock());
    // A string number of 0 removes the entry, so DeviceDescriptionFor then returns an empty
    // string.
    if (aStringNo == 0)
        descriptions().remove(aDeviceClass);
    else
        descriptions().insert(aDeviceClass, aStringNo);
}

// --- TppStreamDevice ---

TppStreamDevice::TppStreamDevice(plat::Component *owner) : TppDevice(owner) {}

TppStreamDevice::~TppStreamDevice()
{
    BeforeDestruction();
    FreeOutputStream();
}

void TppStreamDevice::StartJob()
{
    // A second StartJob while a job runs does nothing, and the byte count is kept.
    if (GetBusy())
        return;
    TppDevice::StartJob();
    FBytesWritten = 0;
    // A stream already set, as by SetOutputStream, is used as it is. Only without one is a stream
    // created.
    if (FOutputStream)
        return;
    try {
        CreateOutputStream();
    } catch (...) {
        // No file, no job: the device is left idle rather than busy without an output.
        TppDevice::CancelJob();
        throw;
    }
}

void TppStreamDevice::EndJob()
{
    TppDevice::EndJob();
    FreeOutputStream();
}

void TppStreamDevice::CancelJob()
{
    TppDevice::CancelJob();
    FreeOutputStream();
}

void TppStreamDevice::SetOutputStream(QIODevice *aStream)
{
    // The old stream is released first. The new one is borrowed, so FreeOutputStream will not
    // close it.
    FreeOutputStream();
    FOutputStream = aStream;
    FOwnsStream = false;
    FBytesWritten = 0;
}

void TppStreamDevice::FreeOutputStream()
{
    // FFreeingStream keeps a call made while closing from releasing the stream a second time.
    if (FFreeingStream || !FOutputStream)
        return;
    FFreeingStream = true;
    // Only a stream the device owns is closed. A borrowed one is left open for its owner.
    if (FOwnsStream)
        FOutputStream->close();
    FOutputStream = nullptr;
    FOwnsStream = false;
    FFreeingStream = false;
}

bool TppStreamDevice::outputEmpty() const
{
    // A sequential device has no meaningful size, so only this device's own byte count can tell it
    // is empty. A file that already holds bytes counts as not empty, so no mark is added to it.
    return FOutputStream->isSequential() ? FBytesWritten == 0 : FOutputStream->size() == 0;
}

void TppStreamDevice::WriteBOMToOutputStream()
{
    // The mark is written only when asked for, with a known encoding, and only at the very start
    // of the output.
    if (!FIncludeBOM || !FEncoding || !FOutputStream || !outputEmpty())
        return;
    const QByteArray mark = plat::byteOrderMark(*FEncoding);
    plat::WriteBuffer(*FOutputStream, mark);
    FBytesWritten += mark.size();
}

void TppStreamDevice::WriteToOutputStream(const char *aBuffer, qint64 aCount)
{
    if (aCount <= 0 || !FOutputStream)
        return;
    // The first bytes written with an encoding set get the byte order mark ahead of them.
    if (FEncoding && outputEmpty())
        WriteBOMToOutputStream();
    plat::WriteBuffer(*FOutputStream, aBuffer, aCount);
    FBytesWritten += aCount;
}

void TppStreamDevice::WriteToOutputStream(const QString &aText)
{
    if (aText.isEmpty())
        return;
    // Without an encoding the text is written as UTF-16LE with no mark, since
    // WriteBOMToOutputStream needs FEncoding.
    const QByteArray bytes = plat::encode(aText, FEncoding.value_or(plat::Encoding::Utf16LE)).bytes;
    WriteToOutputStream(bytes.constData(), bytes.size());
}

// --- TppFileDevice ---

TppFileDevice::TppFileDevice(plat::Component *owner) : TppStreamDevice(owner)
{
    // Each file device gets its own sender, made by the factory set at the time it is constructed,
    // if one is set.
    std::lock_guard<std::mutex> guard(mailLock());
    if (mailSenderClass())
        FSMTP = mailSenderClass()();
}

TppFileDevice::~TppFileDevice()
{
    BeforeDestruction();
    FreeOutputStream();
}

QString TppFileDevice::DeviceDescriptionFor(const TppDeviceClass *aDeviceClass)
{
    int32_t stringNo = 0;
    {
        std::lock_guard<std::mutex> guard(descriptionLock());
        stringNo = descriptions().value(aDeviceClass, 0);
    }
    // A class with no registered string, or string number 0, gives an empty description.
    return stringNo ? ppLoadStr(stringNo) : QString();
}

void TppFileDevice::SetFileName(const QString &value)
{
    // While busy the new name is ignored. FOriginalFileName is still reset to the name in use, and
    // group file names are built from it.
    if (!GetBusy())
        FFileName = value;
    FOriginalFileName = FFileName;
}

void TppFileDevice::CreateFileStream()
{
    // Path variables are resolved when the file is opened. The stream belongs to FFileOutput and
    // is attached as the device's own, so FreeOutputStream closes it.
    auto output = std::make_unique<TppFileOutput>(ppResolvePathVariables(FFileName));
    FFileOutput = std::move(output);
    AttachOwnStream(&FFileOutput->Stream());
}

void TppFileDevice::FreeOutputStream()
{
    TppStreamDevice::FreeOutputStream();
    // Not committed by now: the job did not end well.
    FFileOutput.reset();
}

void TppFileDevice::DiscardFileOutput()
{
    FreeOutputStream();
}

void TppFileDevice::StartJob()
{
    if (!FStartPrintJob || GetBusy())
        return;
    TppStreamDevice::StartJob();
    // The name and e-mail settings are taken when the job starts, and EndJob mails this file with
    // them.
    FCurrentFileName = FFileName;
    if (FEmailSettings)
        FCurrentEmailSettings = *FEmailSettings;
    // With no page yet, the status reads "Accessing data".
    DisplayMessage(nullptr);
}

void TppFileDevice::ReceivePage(TppPage &aPage)
{
    TppDevice::ReceivePage(aPage);
    if (!GetIsRequestedPage())
        return;
    DisplayMessage(&aPage);
    // A message page updates the status but is never written to the file.
    if (GetIsMessagePage())
        return;
    // The split happens before saving, so the page that starts a group goes into the group's new
    // file.
    if (aPage.GetNewJob())
        SpawnNewJob(aPage);
    SavePageToFile(aPage);
}

void TppFileDevice::DisplayMessage(const TppPage *aPage)
{
    QString text;
    if (!aPage) {
        text = ppLoadStr(AccessingDataText);
    } else if (GetIsMessagePage() && !(GetPublisher() && GetPublisher()->GetReportCompleted())) {
        return;
    } else {
        const QString pageNo = QString::number(aPage->GetAbsolutePageNo());
        // Only a two-pass report printing all pages knows its page count, so only then does the
        // text give "page of count".
        if (aPage->GetPassSetting() == psTwoPass && GetPageSetting() == psAll)
            text = ppLoadStrWithParms(PrintingPageOfText, {pageNo, QString::number(aPage->GetAbsolutePageCount()),
                                                           aPage->GetDocumentName(), FFileName});
        else
            text = ppLoadStrWithParms(PrintingPageText, {pageNo, aPage->GetDocumentName(), FFileName});
    }
    FMessage = text;
    SetStatus(text);
    auto *dialog = dynamic_cast<TppCustomCancelDialog *>(GetCancelDialog());
    // The dialog is updated only when its text changes. processMessages lets it repaint during the
    // job.
    if (dialog && dialog->GetPrintProgress() != text) {
        dialog->SetPrintProgress(text);
        plat::processMessages();
    }
}

QString TppFileDevice::AddFileSuffix(const QString &aFileName, const QString &aSuffix) const
{
    // Example: "C:\out\rep.v2.pdf" with suffix "A" gives "C:\out\rep_A.v2.pdf", since the suffix
    // goes before the first dot. "rep" with "A" gives "rep_A." plus DefaultExt(). "rep" with
    // "A.csv" gives "rep_A.csv".
    const qsizetype slash = std::max(aFileName.lastIndexOf(QLatin1Char('/')), aFileName.lastIndexOf(QLatin1Char('\\')));
    const QString folder = aFileName.left(slash + 1);
    QString file = aFileName.mid(slash + 1);
    const QString separator = QStringLiteral("_");
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        file.insert(dot, separator + aSuffix);
    else if (aSuffix.contains(QLatin1Char('.')))
        file += separator + aSuffix;
    else
        file += separator + aSuffix + QLatin1Char('.') + DefaultExt();
    return folder + file;
}

void TppFileDevice::SpawnNewJob(TppPage &aPage)
{
    // The name is always built from the original name, so suffixes of earlier groups do not pile
    // up.
    FFileName = AddFileSuffix(FOriginalFileName, aPage.GetFileSuffix());
    FEmailFile = aPage.GetEmailFile();
    if (FEmailFile)
        FEmailSettings = aPage.GetEmailSettings();
    else
        FEmailSettings.reset();
    // When the first group starts after page 1, the pages before it were written under the plain
    // name, and that output is discarded at EndJob.
    if (FFirstSpawn && aPage.GetAbsolutePageNo() != 1)
        FDeleteFileOnEndJob = true;
    if (aPage.GetAbsolutePageNo() == 1) {
        FFirstFileName = FFileName;
        FCurrentFileName = FFileName;
        FFirstEmailSettings = aPage.GetEmailSettings();
        FRenameFileOnEndJob = true;
        // Nothing is under a name yet: the open output simply takes the group's name, and a file
        // under the name without the suffix is never touched.
        if (FFileOutput)
            FFileOutput->SetTarget(ppResolvePathVariables(FFileName));
    } else {
        // Every later group closes the current file (commit, mail or open) and opens the next one
        // under the new name.
        EndJob();
        StartJob();
    }
    FFirstSpawn = false;
}

void TppFileDevice::EndJob()
{
    if (!FEndPrintJob || !GetBusy())
        return;
    if (FFileOutput) {
        try {
            // The pages before the first group file are not kept: the earlier file stays as it was.
            if (FDeleteFileOnEndJob)
                FFileOutput->Discard();
            else
                FFileOutput->Commit();
        } catch (...) {
            // A failed commit or discard cancels the job, so the device is not left busy, and the
            // error goes on to the caller.
            CancelJob();
            throw;
        }
    }
    FDeleteFileOnEndJob = false;
    TppStreamDevice::EndJob();
    // The first group's file is mailed with the settings of page 1. Any later file is mailed with
    // the settings captured at its StartJob.
    if (FRenameFileOnEndJob) {
        // The first group's file was written under its own name from the start (SpawnNewJob).
        if (FEmailSettings)
            mailFile(ppResolvePathVariables(FFirstFileName), FFirstEmailSettings);
        FRenameFileOnEndJob = false;
    } else if (FEmailSettings) {
        mailFile(ppResolvePathVariables(FCurrentFileName), FCurrentEmailSettings);
    } else if (FOpenFile) {
        const QString name = ppResolvePathVariables(FFileName);
        // The file is opened only if it exists, which it does not after a discard.
        if (QFile::exists(name))
            TppFileDeviceUtils::ShellExec(name);
    }
}

void TppFileDevice::mailFile(const QString &aFileName, const TppEmailSettings &aSettings)
{
    // Mail is skipped without notice when it is not allowed, the file is not marked for mail, or
    // there are no recipients.
    if (!FAllowEmail || !FEmailFile || aSettings.Recipients.isEmpty())
        return;
    // A file the user asked to have sent must not be silently kept back.
    if (!FSMTP)
        throw EPrintError(QStringLiteral("No e-mail sender is installed to send %1.").arg(aFileName));
    FSMTP->Send(aFileName, aSettings);
}
