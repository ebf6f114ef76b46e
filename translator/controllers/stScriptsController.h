#pragma once
// The resource-script commands: generating the four scripts of the target language (Ansi or
// Unicode) and loading scripts back into it. Writing and reading are the script unit's; this
// controller asks, reports in message boxes, and keeps the views in step (a load reopens them
// where they were).

#include "translator/controllers/stSelectionController.h"
#include "translator/stRCFiles.h"
#include "translator/stSession.h"

#include "platform/text/TextEncoding.h"

#include <QString>
#include <vector>

class TstScriptsController {
public:
    TstScriptsController(TstSession &session, TstSelectionController &selection);

    // Asks whether to generate the target language's scripts in `encoding`'s flavour into the
    // scripts folder, generates them and reports what was written (and which strings lost
    // characters to the Ansi code page).
    void GenerateRCFilesClickEvent(plat::Encoding encoding);
    // Writes the four scripts of the target language in FEncoding's flavour into `folder`;
    // answers what each script holds (and which strings lost characters to the Ansi code page).
    std::vector<TstRCFileWritten> GenerateRCFiles(const QString &folder);
    // Asks for a script, then whether to load the scripts of its folder; loads and reports.
    void LoadRCFilesClickEvent();
    // Reads the scripts of `folder` into the target language, all or nothing; answers what each
    // script did (absent ones skipped).
    std::vector<TstRCFileLoaded> LoadRCFiles(const QString &folder);
    // Where the scripts are generated: the program folder, or, when it holds "/APP" (exact
    // letter case), the part before the first occurrence with its '/'.
    static QString RCFilesFolder(const QString &programFolder);

    // The encoding of the last script written or read.
    plat::Encoding FEncoding = plat::Encoding::Ansi;

private:
    TstSession &FSession;
    TstSelectionController &FSelection;
};
