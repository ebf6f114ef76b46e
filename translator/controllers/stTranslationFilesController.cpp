/*
 * Exports the target language to PO, POT or XLIFF files and imports translation files into it.
 * ExportForTranslation chooses the format by the path's extension and exports every string-set
 * table. It writes one PO file per table beside the chosen file, or collects the tables into a
 * single XLIFF file, reporting progress per table. ImportTranslation posts the pending edit,
 * remembers the place, disables the tables and runs stImportTranslations, then always puts the
 * views back, through ResumeAfterFailure when the import throws. ImportTranslationClickEvent
 * repeats the import with Partial and then Overwrite set when the user agrees.
 */
#include "translator/controllers/stTranslationFilesController.h"

#include "translator/stLanguageStore.h"
#include "translator/stPoFile.h"
#include "translator/stXliffFile.h"

#include "platform/db/fvLangSchema.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

// Each entry's pattern gives the extension ExportForTranslation reads to pick the format.
const QString fileFilter = QStringLiteral(
    "PO files (*.po);;PO templates for a new language (*.pot);;XLIFF 1.2 (*.xlf);;XLIFF 2.0 (*.xliff)");
const QString importFilter = QStringLiteral("Translation files (*.po *.pot *.xlf *.xliff)");

} // namespace

TstTranslationFilesController::TstTranslationFilesController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

void TstTranslationFilesController::progress(int64_t done, int64_t total, const QString &what) const
{
    if (OnProgress)
        OnProgress(done, total, what);
}

void TstTranslationFilesController::ExportForTranslationClickEvent()
{
    const QString path =
        plat::dialogs().saveFileName(QStringLiteral("Export for Translation"), FSession.FPath, fileFilter);
    if (path.isEmpty())
        return;
    // One path per string set for PO and POT, or the chosen path alone for XLIFF; errors pass on
    // to the caller.
    const QStringList written = ExportForTranslation(path);
    plat::dialogs().inform(FSelection.Language() + QStringLiteral(" exported for translation to:\r\n\r\n")
                           + written.join(QStringLiteral("\r\n")));
}

QStringList TstTranslationFilesController::ExportForTranslation(const QString &path)
{
    // Lower-cased, so "Strings.PO" counts as PO.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool po = suffix == QLatin1String("po");
    const bool pot = suffix == QLatin1String("pot");
    const bool xlf = suffix == QLatin1String("xlf");
    const bool xliff = suffix == QLatin1String("xliff");
    if (!po && !pot && !xlf && !xliff)
        throw ETranslationFileError(
            QStringLiteral("%1: the name must end in .po, .pot, .xlf or .xliff, which tells the format").arg(path));
    // The files hold what the screen shows: a typed translation is stored first.
    FSession.PostPendingEdit();
    const plat::WaitCursor hourglass;
    plat::db::Connection &connection = *FSession.ADOConnection1;
    // A .pot export passes an empty language to stExportUnits and an empty extension to
    // stPoFileName.
    const QString language = pot ? QString() : FSelection.Language();
    // The extension is looked up for the selected language in every format; PO names and XLIFF
    // language codes use it.
    const QString extension = TstLanguageStore(connection).GetLanguageExtForName(FSelection.Language());
    const int64_t sets = static_cast<int64_t>(plat::db::fvlang::stringSetTables.size());
    const QString what = QStringLiteral("Exporting %1...").arg(FSelection.Language());
    std::vector<TstTranslationFile> files;
    QStringList written;
    const QDir folder = QFileInfo(path).absoluteDir();
    // One UTC time stamp is shared by all PO files of this export.
    const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm+0000"));
    int64_t done = 0;
    try {
        for (const char *name : plat::db::fvlang::stringSetTables) {
            // Progress is reported before each table: with three tables the calls are 0/3, 1/3,
            // 2/3, and then 3/3 after the loop.
            progress(done++, sets, what);
            const QString table = QString::fromLatin1(name);
            TstTranslationFile file = stExportUnits(connection, table, language);
            if (po || pot) {
                const QString target = folder.filePath(stPoFileName(table, pot ? QString() : extension));
                stWritePoFile(file, target, date);
                written << target;
            } else {
                // Each XLIFF table gets the code stLanguageCode makes from the language and
                // extension, with '-' as its separator argument.
                file.LanguageCode = stLanguageCode(language, extension, u'-');
                files.push_back(std::move(file));
            }
        }
        if (xlf || xliff) {
            stSaveXliffFile(files, xlf ? TstXliffVersion::V12 : TstXliffVersion::V20, path);
            written << path;
        }
    } catch (...) {
        // The closing progress call runs on failure too, so the progress display ends before the
        // error passes on.
        progress(sets, sets, what);
        throw;
    }
    progress(sets, sets, what);
    return written;
}

void TstTranslationFilesController::ImportTranslationClickEvent()
{
    const QString path = plat::dialogs().openFileName(QStringLiteral("Import Translation"), FSession.FPath, importFilter);
    if (path.isEmpty())
        return;
    const QString language = FSelection.Language();
    if (!plat::dialogs().askYesNo(QStringLiteral("Import ") + language + QStringLiteral(" translations from: ") + path
                                  + QStringLiteral("?")))
        return;
    TstImportOptions options;
    // The first attempt uses the default options.
    TstImportResult result = ImportTranslation(path, options);
    if (OnImported)
        OnImported(result);
    // Refused entries kept the first attempt from storing anything; the retry sets Partial to
    // store the rest.
    if (!result.Stored && !result.Refused.empty()) {
        if (!plat::dialogs().askYesNo(QStringLiteral("%1 of the file's entries were refused, so nothing was imported.\r\n\r\n"
                                                     "Import the entries that were not refused?")
                                          .arg(result.Refused.size())))
            return;
        options.Partial = true;
        result = ImportTranslation(path, options);
        if (OnImported)
            OnImported(result);
    }
    // Checked after either attempt; the Overwrite retry keeps Partial when it was set.
    if (result.Stored && !result.Conflicts.empty()) {
        if (!plat::dialogs().askYesNo(QStringLiteral("%1 strings were changed in the database since the export and were "
                                                     "kept.\r\n\r\nReplace them with the file's texts?")
                                          .arg(result.Conflicts.size())))
            return;
        options.Overwrite = true;
        result = ImportTranslation(path, options);
        if (OnImported)
            OnImported(result);
    }
}

TstImportResult TstTranslationFilesController::ImportTranslation(const QString &path, const TstImportOptions &options)
{
    FSession.PostPendingEdit();
    // The place is taken before DisableTables, while the current translation row can still be
    // read.
    const TstSelectionController::TstPlace place = FSelection.RememberPlace();
    const plat::WaitCursor hourglass;
    const QString what = QStringLiteral("Importing %1...").arg(QFileInfo(path).fileName());
    // The tables stay disabled until ResumeAt or ResumeAfterFailure reopens the views.
    FSession.DisableTables();
    TstImportResult result;
    try {
        result = stImportTranslations(*FSession.ADOConnection1, FSelection.Language(), {path}, std::nullopt, options,
                                      [&](int64_t done, int64_t total) { progress(done, total, what); });
    } catch (...) {
        // Nothing was stored; the window goes back to where it was.
        progress(1, 1, what);
        // The noexcept variant lets the import's own exception be the one rethrown.
        FSelection.ResumeAfterFailure(place);
        throw;
    }
    // 1 of 1 ends the progress whatever totals the import reported.
    progress(1, 1, what);
    FSelection.ResumeAt(place);
    return result;
}
