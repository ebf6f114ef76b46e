// The file one job of a file device writes: the platform's file output (an earlier file stays
// whole until the new one is complete, nothing but the job's own file is ever removed, a pipe or
// an inherited descriptor is written through), with its failures told as the report library's
// print errors: "Unable to open file: <name>. <reason>." when it cannot be made, "Cannot write
// <name>: <reason>." when it cannot be completed.
#pragma once

#include "platform/streaming/FileOutput.h"

#include <QFile>
#include <QString>

#include <optional>

class TppFileOutput {
public:
    // Opens the file the job writes into, for the target name (path variables already resolved);
    // EPrintError when it cannot be made.
    explicit TppFileOutput(const QString &aTarget);

    // The stream the job writes; random access, whatever the target is; named after the target.
    QFile &Stream() { return FOutput->Stream(); }
    const QString &Target() const { return FOutput->Target(); }
    // Makes the output go to another name in the same folder when committed (the first file of
    // a report with group files is named after its group).
    void SetTarget(const QString &aTarget);

    // Puts everything written under the target; afterwards the output is closed. On failure the
    // temporary file goes, the target is as it was, and EPrintError tells why.
    void Commit();
    // Drops what was written: only the temporary file this output made goes. Idempotent.
    void Discard() { FOutput->Discard(); }

private:
    std::optional<plat::FileOutput> FOutput;
};
