// The file one job of a file device writes. No byte reaches the target's name while the job runs,
// so a good earlier file stays whole until the new one is complete, and a job that fails, is
// cancelled or is killed leaves it exactly as it was:
// - a name that holds a regular file, or nothing yet, is written as a new, nameless file in the
//   same folder (O_TMPFILE; where the file system has none, a hidden file named after the target
//   that only this output ever removes). Commit flushes and syncs it, gives it the permissions of
//   the file it replaces and puts it under the name with one rename. A symbolic link is followed:
//   the file it points to is replaced, the link stays.
// - anything else at the name (a pipe, a terminal, /dev/stdout, a device node) is never replaced
//   or removed: the job writes into a nameless file in the temporary folder, and Commit copies
//   it into the target in one pass, so formats that move back in their file work there too.
// Every failure raises EPrintError naming the file and the system's reason.
#pragma once

#include <QFile>
#include <QString>

class TppFileOutput {
public:
    // Opens the file the job writes into, for the target name (path variables already resolved);
    // EPrintError ("Unable to open file: <name>." and the reason) when it cannot be made.
    explicit TppFileOutput(const QString &aTarget);
    // Discards what was not committed.
    ~TppFileOutput();
    TppFileOutput(const TppFileOutput &) = delete;
    TppFileOutput &operator=(const TppFileOutput &) = delete;

    // The stream the job writes; random access, whatever the target is.
    QFile &Stream() { return FStream; }
    const QString &Target() const { return FTarget; }
    // Makes the output go to another name in the same folder when committed (the first file of
    // a report with group files is named after its group).
    void SetTarget(const QString &aTarget);

    // Puts everything written under the target; afterwards the output is closed. On failure the
    // temporary file goes, the target is as it was, and EPrintError tells why.
    void Commit();
    // Drops what was written: only the temporary file this output made goes. Idempotent.
    void Discard();

private:
    void examineTarget();
    void openTemporary(const QString &aFolder);
    void copyToTarget();
    void renameOverTarget();
    [[noreturn]] void fail(const QString &aWhat, int aErrno);
    // With the reason errno holds now (`aWhat` was made before the failing call).
    [[noreturn]] void failWithErrno(const QString &aWhat);

    QString FTarget;      // as given
    QString FFinal;       // the path that is replaced (a link's file)
    bool FPassThrough = false;
    bool FReplaces = false; // a regular file is there now
    unsigned FMode = 0;     // its permissions
    QString FTempName;      // the hidden file's name when the folder has no nameless files
    int FTargetHandle = -1; // a pass-through target, opened when the job starts
    QFile FStream;
    bool FDone = false;
};
