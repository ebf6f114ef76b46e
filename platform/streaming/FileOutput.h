// The file one job writes under a name (a report file, a print file). No byte reaches the name
// while the job runs, so a good earlier file stays whole until the new one is complete, and a job
// that fails, is cancelled or is killed leaves it exactly as it was:
// - a name that holds a regular file, or nothing yet, is written as a new, nameless file in the
//   same folder. Commit flushes and syncs it, gives it the owner, group and permissions of the file
//   it replaces (as far as the process may) and puts it under the name with one rename. A symbolic
//   link is followed: the file it points to is replaced, the link stays.
// - where the folder's file system makes no nameless files, the new file is a hidden one beside
//   the target, ".<name>.fvout.XXXXXX" (the name shortened so that it always fits). The job holds a
//   lock on it while it runs; a job to the same name removes such files of this user that no job
//   holds, which is what a killed job leaves. Nothing else is ever removed.
// - a name that stands for one of the process's open descriptors (/dev/stdout, /dev/fd/N, a link
//   to one) is written through that descriptor, at its position and in its mode (a redirect that
//   appends is appended to), never replaced. So is anything else that is not a regular file (a
//   pipe, a terminal, a device node), through the name. The job writes into a nameless file in
//   the temporary folder, and Commit copies it into the target in one pass, so formats that move
//   back in their file work there too.
// Every failure raises FileOutputError with the name and the system's reason.
#pragma once

#include "platform/streaming/HandleFile.h"

#include <QString>

#include <stdexcept>
#include <sys/types.h>

namespace plat {

class FileOutputError : public std::runtime_error {
public:
    // Opening: the output could not be made (the job has not started); Writing: what was
    // written could not be put under the name.
    enum Stage { Opening, Writing };
    FileOutputError(Stage aStage, const QString &aTarget, const QString &aWhat, const QString &aReason);
    Stage GetStage() const { return FStage; }
    const QString &Target() const { return FTarget; }
    // The system's reason, as it words it ("No space left on device").
    const QString &Reason() const { return FReason; }
    // "<what>: <reason>."
    const QString &Message() const { return FMessage; }

private:
    Stage FStage;
    QString FTarget, FReason, FMessage;
};

class FileOutput {
public:
    // Opens the file the job writes into, for the target name (as it is to be opened: path
    // variables already resolved); FileOutputError (Opening) when it cannot be made.
    explicit FileOutput(const QString &aTarget);
    // Discards what was not committed.
    ~FileOutput();
    FileOutput(const FileOutput &) = delete;
    FileOutput &operator=(const FileOutput &) = delete;

    // The stream the job writes; random access, whatever the target is. Its fileName() is the
    // target, and a write the disk refuses leaves the system's reason in its errorString().
    HandleFile &Stream() { return FStream; }
    const QString &Target() const { return FTarget; }
    // Makes the output go to another name in the same folder when committed (the first file of
    // a report with group files is named after its group).
    void SetTarget(const QString &aTarget);

    // Puts everything written under the target; afterwards the output is closed. On failure the
    // temporary file goes, the target is as it was, and FileOutputError (Writing) tells why.
    void Commit();
    // Drops what was written: only the temporary file this output made goes. Idempotent.
    void Discard();

    // Makes every output take the hidden named file, as on a file system without nameless files.
    // For tests: that path cannot be reached otherwise where the tests run.
    static void SetNamedTemporariesOnly(bool aOnly);

private:
    void examineTarget();
    void openTemporary(const QString &aFolder);
    void openPassThroughTarget();
    void copyToTarget();
    void renameOverTarget();
    [[noreturn]] void fail(FileOutputError::Stage aStage, const QString &aWhat, int aErrno);
    [[noreturn]] void failOpening(int aErrno);
    // With the reason errno holds now (`aWhat` was made before the failing call).
    [[noreturn]] void failWriting(const QString &aWhat);

    QString FTarget;        // as given
    QString FFinal;         // the path that is replaced (a link's file)
    bool FPassThrough = false;
    int FInherited = -1;    // the process's descriptor the target stands for
    bool FReplaces = false; // a regular file is there now
    unsigned FMode = 0;     // its permissions,
    uid_t FOwner = 0;       // its owner
    gid_t FGroup = 0;       // and its group
    QString FTempName;      // the hidden file's name, while it has one
    int FTargetHandle = -1; // a pass-through target, opened when the job starts
    HandleFile FStream;
    bool FDone = false;
};

} // namespace plat
