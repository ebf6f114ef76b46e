// A file reached through a handle that was opened elsewhere (a nameless temporary file, the
// hidden file of an output being written). A plain QFile on a handle loses both things a message
// needs: it has no name, and after a write the disk took only part of (a full disk) its reason
// reads "Unknown error". Here every write goes to the system at once and in whole, a failed one
// leaves the system's reason ("No space left on device") in errorString(), and fileName() is the
// name the caller gave for messages.
#pragma once

#include <QFile>
#include <QString>

namespace plat {

class HandleFile : public QFile {
public:
    explicit HandleFile(const QString &aName = {}) : FName(aName) {}

    // Takes the handle for reading and writing; the file closes it. False (and the handle still
    // the caller's) when Qt refuses it.
    bool OpenHandle(int aHandle);
    QString fileName() const override { return FName; }
    void SetName(const QString &aName) { FName = aName; }
    // The reason of the first write that failed, kept for writers that do not look at what a
    // write answers (the whole file is then unusable); empty while every write went through.
    const QString &WriteFailure() const { return FWriteFailure; }

protected:
    qint64 writeData(const char *aData, qint64 aCount) override;

private:
    QString FName;
    QString FWriteFailure;
};

} // namespace plat
