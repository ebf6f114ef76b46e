#pragma once
// Translation files from the window: exporting the target language for a translation tool and
// importing what comes back. The format is the file's extension: .po writes one PO file per
// string set into the chosen file's folder (fvPrint.<extension>.po ...), .pot the templates for
// a new language, .xlf one XLIFF 1.2 file (what most tools read), .xliff one XLIFF 2.0 file; an
// import reads any of them. Reading and writing are the translation-file units'; this controller
// asks for the file, reports progress and the result through its events, offers to import the
// rest when entries were refused and to replace strings changed since the export, and keeps the
// views in step (an import reopens them where they were).

#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"
#include "translator/stTranslationExchange.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TstTranslationFilesController {
public:
    TstTranslationFilesController(TstSession &session, TstSelectionController &selection);

    // Asks where to export the target language and in which format (by the name's extension),
    // writes, and tells what was written.
    void ExportForTranslationClickEvent();
    // Writes the target language to `path` in the format its extension names; answers the files
    // written. Raises ETranslationFileError for an extension that names no format.
    QStringList ExportForTranslation(const QString &path);

    // Asks for a translation file and whether to import it into the target language, imports,
    // and shows the result; then offers the rest when entries were refused, and replacing the
    // strings changed since the export when there were conflicts.
    void ImportTranslationClickEvent();
    // Imports `path` into the target language, all or nothing (or as `options` say); the views
    // are reopened where they were.
    TstImportResult ImportTranslation(const QString &path, const TstImportOptions &options);

    // Work done so far of all (`done` == `total` ends it), with what is being done.
    std::function<void(int64_t done, int64_t total, const QString &what)> OnProgress;
    // An import's result, for the result dialog.
    std::function<void(const TstImportResult &result)> OnImported;

private:
    void progress(int64_t done, int64_t total, const QString &what) const;

    TstSession &FSession;
    TstSelectionController &FSelection;
};
