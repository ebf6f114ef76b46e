/*
 * Runs the resource-script commands for the target language. The click handlers ask for
 * confirmation, call GenerateRCFiles or LoadRCFiles, and turn their per-file results into message
 * boxes. Both workers post a typed translation first and show the hourglass. Loading also disables
 * the bound tables and remembers the set, order and row, then puts them back afterwards or on
 * failure. FEncoding carries the flavour chosen for generating and the encoding of the last found
 * script that was loaded.
 */
#include "translator/controllers/stScriptsController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace {

// Separates the paragraphs of the message boxes with a blank line.
const QString twoLineBreaks = QStringLiteral("\r\n\r\n");

} // namespace

TstScriptsController::TstScriptsController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

QString TstScriptsController::RCFilesFolder(const QString &programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // Example: "/opt/x/APP/bin" gets its '/' appended, "/APP" is found at 6, and truncating to 7
    // leaves "/opt/x/"; a folder without "/APP" is kept with its trailing slash.
    const qsizetype app = folder.indexOf(QStringLiteral("/APP"), 0, Qt::CaseSensitive);
    if (app >= 0)
        folder.truncate(app + 1);
    return folder;
}

void TstScriptsController::GenerateRCFilesClickEvent(plat::Encoding encoding)
{
    // The chosen encoding is kept even when the question is declined, because GenerateRCFiles
    // reads its flavour from here.
    FEncoding = encoding;
    const QString language = FSelection.Language();
    const QString folder = RCFilesFolder(FSession.FPath);
    if (!plat::dialogs().askYesNo(QStringLiteral("Generate ") + language + QStringLiteral(" RC files to: ") + folder
                                  + QStringLiteral("?")))
        return;
    const std::vector<TstRCFileWritten> written = GenerateRCFiles(folder);
    // The strings that lost characters, named by set and number: the first few, then how many more.
    constexpr qsizetype named = 5;
    QStringList lossy;
    // The position in `written` is taken as the string set, so the results must come in string-set
    // order.
    for (size_t set = 0; set < written.size(); ++set) {
        for (int32_t idNo : written[set].LossyIDNos)
            lossy << ppStringSetName(static_cast<TppStringSetType>(set)) + u' ' + QString::number(idNo);
    }
    QString result = language + QStringLiteral(" RC files generated to: ") + twoLineBreaks + folder;
    // With seven lossy strings the box names the first five and adds " and 2 more".
    if (!lossy.isEmpty()) {
        result += twoLineBreaks + QString::number(lossy.size())
            + (lossy.size() == 1 ? QStringLiteral(" string lost characters") : QStringLiteral(" strings lost characters"))
            + QStringLiteral(" that the Ansi code page cannot hold (written as \"?\"): ") + lossy.mid(0, named).join(QStringLiteral(", "))
            + (lossy.size() > named ? QStringLiteral(" and %1 more").arg(lossy.size() - named) : QString())
            + QStringLiteral(". Generate RC Files - Unicode keeps every character.");
    }
    plat::dialogs().inform(result);
}

std::vector<TstRCFileWritten> TstScriptsController::GenerateRCFiles(const QString &folder)
{
    // The scripts hold what the screen shows: a typed translation is stored first. The script
    // unit reads the rows itself, so the views do not move and the window stays where it is.
    FSession.PostPendingEdit();
    const plat::WaitCursor hourglass;
    // Any encoding other than Ansi gives the Unicode flavour.
    const plat::RcFlavour flavour =
        FEncoding == plat::Encoding::Ansi ? plat::RcFlavour::Ansi : plat::RcFlavour::Unicode;
    // Order 0 writes the strings by number, and any other order writes them by their text.
    const TstStringOrder order = FSelection.Order() == 0 ? soIDNo : soString;
    return ::GenerateRCFiles(*FSession.ADOConnection1, FSelection.Language(), order, flavour, folder);
}

void TstScriptsController::LoadRCFilesClickEvent()
{
    const QString fileName = plat::dialogs().openFileName(QStringLiteral("Load RC Files"), FSession.FPath,
                                                          QStringLiteral("RC files (*.rc *.RC)"));
    // Cancelling the dialog ends the command (rather than loading from the current directory).
    if (fileName.isEmpty())
        return;
    // Only the folder of the chosen file is passed on, not the file itself.
    QString folder = QFileInfo(fileName).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString language = FSelection.Language();
    if (!plat::dialogs().askYesNo(QStringLiteral("Load ") + language + QStringLiteral(" RC files from: ") + folder
                                  + QStringLiteral("?")))
        return;
    const std::vector<TstRCFileLoaded> loaded = LoadRCFiles(folder);
    QStringList changed;
    QStringList skipped;
    QStringList empty;
    for (const TstRCFileLoaded &file : loaded) {
        const QString name = QFileInfo(file.FileName).fileName();
        // Each file goes into exactly one list: not found, found without entries, or changed with
        // its row count.
        if (!file.Found)
            skipped << name;
        else if (file.EntryCount == 0)
            empty << name;
        else // "fvPrint.rc" -> "Print 12"
            changed << QFileInfo(file.FileName).completeBaseName().mid(2) + u' ' + QString::number(file.RowsChanged);
    }
    QString report = language + QStringLiteral(" RC files were loaded from: ") + twoLineBreaks + folder;
    if (!changed.isEmpty())
        report += twoLineBreaks + QStringLiteral("Strings changed: ") + changed.join(QStringLiteral(", ")) + u'.';
    if (!skipped.isEmpty())
        report += twoLineBreaks + QStringLiteral("Not found, skipped: ") + skipped.join(QStringLiteral(", "));
    plat::dialogs().inform(report);
    // Empty scripts are warned about in a separate box after the report.
    if (!empty.isEmpty())
        plat::dialogs().warn(empty.join(QStringLiteral(", "))
                             + (empty.size() == 1 ? QStringLiteral(" holds no entries: nothing of it was loaded.")
                                                  : QStringLiteral(" hold no entries: nothing of them was loaded.")));
}

std::vector<TstRCFileLoaded> TstScriptsController::LoadRCFiles(const QString &folder)
{
    FSession.PostPendingEdit();
    const TstSelectionController::TstPlace place = FSelection.RememberPlace();
    const plat::WaitCursor hourglass;
    // The bound controls stay disabled until ResumeAt or ResumeAfterFailure enables them again.
    FSession.DisableTables();
    std::vector<TstRCFileLoaded> loaded;
    try {
        loaded = ::LoadRCFiles(*FSession.ADOConnection1, FSelection.Language(), folder);
    } catch (...) {
        // Nothing was stored; the window goes back to where it was.
        FSelection.ResumeAfterFailure(place);
        throw;
    }
    // When several scripts were found, the last one's encoding wins; if none was found, FEncoding
    // stays unchanged.
    for (const TstRCFileLoaded &file : loaded) {
        if (file.Found)
            FEncoding = file.Encoding;
    }
    // The views reopen on the remembered set, order and string, so the grid reads the loaded rows.
    FSelection.ResumeAt(place);
    return loaded;
}
