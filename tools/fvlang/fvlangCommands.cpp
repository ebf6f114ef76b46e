/*
 * Carries out the tool's commands on the string database. Each public command function opens a
 * plat::db::Connection, checks any language it is given against the stored languages, and hands
 * the work to a store, check, export or import routine. It then writes a summary to `out` and
 * diagnostics to `err`, and returns an exit code. Every command body runs inside guarded, which
 * turns a thrown error into one message line. Commands that change the database open it through
 * openDatabaseForChanges, so a read-only database is refused before anything is written.
 * printReport also chooses the report library's language, either a named one or the one that
 * matches the user's locale.
 */
#include "fvlangCommands.h"

#include "translator/stLanguageStore.h"
#include "translator/stPoFile.h"
#include "translator/stMemory.h"
#include "translator/stMemoryChecks.h"
#include "translator/stMemoryFiles.h"
#include "translator/stReportDef.h"
#include "translator/stSpelling.h"
#include "translator/stStringChecks.h"
#include "translator/stWordList.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/paths/ProgramFolders.h"
#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"
#include "platform/resources/RcText.h"
#include "report/base/ppLanguage.h"
#include "report/devices/ppFilDev.h"
#include "report/devices/ppPDFDevice.h"
#include "report/engine/ppReport.h"
#include "report/publish/ppDeviceRegistry.h"


#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <exception>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace fvlang {

namespace {

// Uses the message text of the program's own error types first, then the database error's message,
// and falls back to what() only for any other std::exception.
QString messageOf(const std::exception &error)
{
    if (const auto *folvane = dynamic_cast<const EFolvaneError *>(&error))
        return folvane->Message();
    if (const auto *db = dynamic_cast<const plat::db::DbError *>(&error))
        return db->message();
    return QString::fromStdString(error.what());
}

// A value named on the command line that the database does not hold (a misspelt language) or
// that would destroy it (an output that is the database): the command is refused as a command
// line it does not accept.
class RefusedValue : public std::runtime_error {
public:
    // The message is kept as the runtime_error's what() text, and that is what guarded prints for
    // a refusal.
    explicit RefusedValue(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Runs a command's work, turning a raised error into its message on `err` and `failed` (a command
// whose exit code 1 reports findings gives Usage for its errors).
int guarded(QTextStream &err, const std::function<int()> &work, int failed = Failed)
{
    // RefusedValue derives from std::runtime_error, so its handler must come before the
    // std::exception handler. In the other order every refusal would return `failed` instead of
    // Usage.
    try {
        return work();
    } catch (const RefusedValue &error) {
        err << "fvlang: " << error.what() << Qt::endl;
        return Usage;
    } catch (const std::exception &error) {
        err << "fvlang: " << messageOf(error) << Qt::endl;
        return failed;
    }
}

// Adds a prefix to the engine's message and keeps the original error code, so callers still see a
// DbError.
void openDatabase(plat::db::Connection &connection, const QString &database)
{
    try {
        connection.open(database);
    } catch (const plat::db::DbError &error) {
        // The engine's message names the database already.
        throw plat::db::DbError(QStringLiteral("cannot open the string database: %1").arg(error.message()),
                                error.code());
    }
}

// Opens the database for a command that changes it: a database that can only be read is refused
// before any work starts, saying why.
void openDatabaseForChanges(plat::db::Connection &connection, const QString &database)
{
    // The open comes first, because whether the connection is read-only is only known once it is
    // open. The thrown message ends with the connection's own reason.
    openDatabase(connection, database);
    if (connection.isReadOnly())
        throw plat::db::DbError(QStringLiteral("cannot change the string database %1: it is open read-only, %2")
                                    .arg(database, connection.readOnlyReason()));
}

QString notInDatabase(const QString &language)
{
    return QStringLiteral("Language ") + language + QStringLiteral(" is not in the string database.");
}

// The language as stored; a name the database does not hold is refused.
QString knownLanguage(plat::db::Connection &connection, const QString &language)
{
    // Callers that pass the result on use the stored spelling of the name rather than the command
    // line's. Callers that only need the check throw the result away.
    const std::optional<QString> stored = TstLanguageStore(connection).FindLanguage(language);
    if (!stored)
        throw RefusedValue(notInDatabase(language));
    return *stored;
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A stored text on one line: backslash, tab and line breaks written as escapes.
QString oneLine(const QString &text)
{
    // The backslash is replaced first. If it were replaced last, the backslashes added for tab and
    // line breaks would be doubled as well. In this order a literal backslash followed by t
    // becomes \\t, while a tab becomes \t, so the two stay distinct.
    QString line = text;
    line.replace(u'\\', QStringLiteral("\\\\"));
    line.replace(u'\t', QStringLiteral("\\t"));
    line.replace(u'\n', QStringLiteral("\\n"));
    line.replace(u'\r', QStringLiteral("\\r"));
    return line;
}

// The registered language a command line names, or the empty string.
QString registeredLanguage(const QString &given)
{
    // An exact name (ignoring case), the name ppConvertLanguage gives, or a matching language
    // extension wins at once. A match on the first word only counts if exactly one registered name
    // starts with that word.
    QList<std::pair<QString, const TppLanguage *>> languages;
    ppGetLanguageClasses(languages);
    const QString typeName = ppConvertLanguage(given);
    QStringList byFirstWord;
    for (const auto &[name, language] : languages) {
        if (name.compare(given, Qt::CaseInsensitive) == 0 || name == typeName
            || language->LanguageExt().compare(given, Qt::CaseInsensitive) == 0)
            return name;
        // section(' ', 0, 0) is the text before the first space, so given "Spanish" is tested
        // against the first word of each registered name.
        if (name.section(u' ', 0, 0).compare(given, Qt::CaseInsensitive) == 0)
            byFirstWord << name;
    }
    // If two registered names begin with the word that was given, the word is ambiguous and
    // matches neither.
    return byFirstWord.size() == 1 ? byFirstWord.first() : QString();
}

// The library language of the user's message language ("de_AT" -> "German (Germany)"); English
// when the library knows no translation of it.
QString systemLibraryLanguage()
{
    // The first of the user's preferred UI languages is used, and the system locale only when that
    // list is empty.
    const QStringList preferred = QLocale::system().uiLanguages();
    const QLocale locale = preferred.isEmpty() ? QLocale::system() : QLocale(preferred.first());
    switch (locale.language()) {
    case QLocale::Danish: return QStringLiteral("Danish (Denmark)");
    case QLocale::Dutch: return QStringLiteral("Dutch (Netherlands)");
    case QLocale::French: return QStringLiteral("French (France)");
    case QLocale::German: return QStringLiteral("German (Germany)");
    case QLocale::Italian: return QStringLiteral("Italian (Italy)");
    case QLocale::Portuguese:
        // Only the territory tells the Brazilian and Mexican tables apart; every other territory
        // gets the European table.
        return locale.territory() == QLocale::Brazil ? QStringLiteral("Portuguese (Brazil)") : QStringLiteral("Portuguese (Portugal)");
    case QLocale::Spanish:
        return locale.territory() == QLocale::Mexico ? QStringLiteral("Spanish (Mexico)") : QStringLiteral("Spanish (Spain)");
    case QLocale::Swedish: return QStringLiteral("Swedish (Sweden)");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return QStringLiteral("Norwegian (Norway)");
    // Any language not listed falls back to "Default", the name setLibraryLanguage also uses for
    // the English table.
    default: return QStringLiteral("Default");
    }
}

} // namespace

// True when the name resolves by the same rules setLibraryLanguage uses, so the check before a
// print and the print itself agree.
bool isLibraryLanguage(const QString &language)
{
    return !registeredLanguage(language).isEmpty();
}

// An empty language means the user's own language. If the library cannot take that, the report
// quietly falls back to Default. A named language that cannot be loaded is an error instead.
void setLibraryLanguage(TppReport &report, const QString &language)
{
    const QString name = language.isEmpty() ? systemLibraryLanguage() : registeredLanguage(language);
    // systemLibraryLanguage never returns an empty string, so this only happens for a named
    // language that nothing registered matches.
    if (name.isEmpty())
        throw EFolvaneError(QStringLiteral("the report library knows no language %1").arg(language));
    // English is the library's own table; no module of it ships.
    const QString extension = ppGetLanguageExtForName(name);
    // A name whose extension is "eng" is set as Default, because no module exists for it.
    const QString wanted = extension == QStringLiteral("eng") ? QStringLiteral("Default") : name;
    report.SetLanguageID(wanted);
    // The ID is read back to learn whether the library took it. A different value means the module
    // for that language was not loaded.
    if (report.GetLanguageID() == wanted)
        return;
    if (language.isEmpty()) {
        report.SetLanguageID(QStringLiteral("Default"));
        return;
    }
    // The message names the data folder and the module file, for example fvPrint.deu for the
    // extension deu, so the user knows what file to look for.
    throw EFolvaneError(QStringLiteral("no translation of the report library into %1 in %2 (%3)")
                            .arg(name, plat::thisProgramFolders().dataFolder, QStringLiteral("fvPrint.") + extension));
}

// Writes one tab-separated line per language: the name, the extension at the same index, and the
// name ppConvertLanguage gives. The database is only read.
int listLanguages(const QString &database, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        QStringList languages;
        QStringList extensions;
        TstLanguageStore(connection).UpdateLanguageList(languages, extensions);
        for (qsizetype i = 0; i < languages.size(); ++i)
            out << languages.at(i) << '\t' << extensions.at(i) << '\t' << ppConvertLanguage(languages.at(i)) << '\n';
        out.flush();
        return Done;
    });
}

int exportRc(const QString &database, const ExportOptions &options, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        // This is a check only: a misspelt language is refused as Usage before any folder is
        // created or any file is written.
        knownLanguage(connection, options.language);
        // An empty folder is not created here; it is passed to GenerateRCFiles as it is.
        if (!options.folder.isEmpty() && !QDir().mkpath(options.folder))
            throw ERCFileError(QStringLiteral("Cannot create the folder %1").arg(options.folder));
        // The ANSI flavour can lose characters, and the loop below reports which strings lost
        // them.
        const auto flavour = options.unicode ? plat::RcFlavour::Unicode : plat::RcFlavour::Ansi;
        const std::vector<TstRCFileWritten> written =
            GenerateRCFiles(connection, options.language, options.order, flavour, options.folder);
        bool lossy = false;
        for (const TstRCFileWritten &file : written) {
            out << "Wrote " << file.FileName << " (" << file.StringCount << " strings)\n";
            if (file.LossyIDNos.isEmpty())
                continue;
            lossy = true;
            QStringList ids;
            // Lists the IDs of the strings written with '?', one warning line per RC file.
            for (int32_t id : file.LossyIDNos)
                ids << QString::number(id);
            err << "fvlang: warning: " << fileNameOf(file.FileName)
                << ": the ANSI code page cannot hold every character of the strings " << ids.join(QStringLiteral(", "))
                << "; they were written with '?'\n";
        }
        // The hint is printed once, after all files, however many files were lossy.
        if (lossy)
            err << "fvlang: warning: use --unicode to keep every character\n";
        out.flush();
        err.flush();
        return Done;
    });
}

// A file that does not exist is only reported as skipped. A file that exists but holds no entries
// makes the exit code Failed, while the other files are still loaded.
int importRc(const QString &database, const QString &language, const QString &folder, QTextStream &out,
             QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabaseForChanges(connection, database);
        // A language without rows would take nothing: a misspelt name is an error, not a no-op.
        knownLanguage(connection, language);
        int result = Done;
        // LoadRCFiles applies changes to the open database. The output only reports each file's
        // entry count and the number of rows it changed.
        for (const TstRCFileLoaded &file : LoadRCFiles(connection, language, folder)) {
            if (!file.Found) {
                out << "Skipped " << file.FileName << ": there is no such file\n";
                continue;
            }
            out << "Loaded " << file.FileName << " (" << plat::encodingName(file.Encoding) << "): " << file.EntryCount
                << " entries, " << file.RowsChanged << " strings changed\n";
            // An empty script is flagged even though loading it changed nothing, because it most
            // likely means a wrong or truncated file.
            if (file.EntryCount == 0) {
                err << "fvlang: warning: " << file.FileName << " holds no entries\n";
                result = Failed;
            }
        }
        out.flush();
        err.flush();
        return result;
    });
}

// There is no lookup here: the name is new, so how a name that already exists is handled is up to
// AddNewLanguage.
int addLanguage(const QString &database, const QString &name, const QString &extension, QTextStream &out,
                QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabaseForChanges(connection, database);
        const int64_t rows = TstLanguageStore(connection).AddNewLanguage(name, extension);
        out << "Added language " << name << " [" << extension << "]: " << rows << " strings\n";
        out.flush();
        return Done;
    });
}

int deleteLanguage(const QString &database, const QString &name, QTextStream &out, QTextStream &err)
{
    // The built-in check runs before the database is opened, so a built-in name is refused
    // whatever state the database is in. It ignores case, so "english" is refused just as
    // "English" is.
    return guarded(err, [&] {
        // The built-in languages belong to the library (English is the source of every new
        // language); only languages added by users are deleted, as in the window.
        if (TstLanguageStore::GetDefaultLanguageList().contains(name, Qt::CaseInsensitive))
            throw ELanguageError(name + QStringLiteral(" is a built-in language and cannot be deleted."));
        plat::db::Connection connection;
        openDatabaseForChanges(connection, database);
        // An unknown name is refused as Usage here, rather than deleting zero rows and reporting
        // success.
        knownLanguage(connection, name);
        const int64_t rows = TstLanguageStore(connection).DeleteLanguage(name);
        out << "Deleted language " << name << ": " << rows << " strings\n";
        out.flush();
        return Done;
    });
}

namespace {

// The unknown words of one language, or of every language the database holds, and their number
// on `err`; answers how many.
size_t listUnknownWords(plat::db::Connection &connection, const CheckOptions &options, QTextStream &out, QTextStream &err)
{
    // An explicit language is checked and used in its stored spelling. Otherwise every stored
    // language is checked, and removing duplicates keeps a name listed twice from being checked
    // and counted twice.
    QStringList languages;
    if (!options.language.isEmpty()) {
        languages << knownLanguage(connection, options.language);
    } else {
        QStringList extensions;
        TstLanguageStore(connection).UpdateLanguageList(languages, extensions);
        languages.removeDuplicates();
    }
    size_t unknown = 0;
    for (const QString &language : languages) {
        const TstSpellingResult result = CheckSpelling(connection, language, options.stringSet);
        // Languages that could not be checked are reported but add nothing to the count, so they
        // do not affect the exit code.
        if (!result.NotChecked.isEmpty())
            err << "fvlang: " << language << ": spelling not checked: " << result.NotChecked << '\n';
        for (const TstUnknownWord &word : result.Unknown)
            out << language << '\t' << ppStringSetName(word.StringSet) << '\t' << word.IDNo << '\t' << word.Word << '\t'
                << word.Suggestions.join(QStringLiteral(", ")) << '\n';
        // The total over all languages decides the caller's exit code: any unknown word makes it
        // nonzero.
        unknown += result.Unknown.size();
    }
    out.flush();
    if (unknown > 0)
        err << "fvlang: " << unknown << (unknown == 1 ? " unknown word" : " unknown words") << Qt::endl;
    return unknown;
}

} // namespace

// Exit code 1 here means findings, so errors are given as Usage through guarded's third argument.
// Only problems and unknown words decide between Done and Failed; warnings never do.
int checkStrings(const QString &database, const CheckOptions &options, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        // Without a language only the spelling is asked for, of every language.
        if (options.language.isEmpty())
            return listUnknownWords(connection, options, out, err) == 0 ? Done : Failed;
        knownLanguage(connection, options.language);
        TstCheckOptions checks;
        // With unicode, the optional AnsiCodePage is emptied before the checks run. Otherwise the
        // value TstCheckOptions starts with stays.
        if (options.unicode)
            checks.AnsiCodePage.reset();
        const std::vector<TstStoredProblem> problems =
            CheckLanguage(connection, options.language, options.stringSet, checks);
        for (const TstStoredProblem &p : problems) {
            out << ppStringSetName(p.StringSet) << '\t' << p.IDNo << '\t' << stCheckName(p.Problem.Check) << ": "
                << p.Problem.Reason << '\t' << oneLine(p.English) << '\t' << oneLine(p.Translation) << '\n';
        }
        // Warnings: worth a look, yet no fault of the scripts, so they leave the exit code alone.
        const std::vector<TstMemoryFinding> warnings = CheckConsistency(connection, options.language, options.stringSet);
        for (const TstMemoryFinding &w : warnings) {
            out << ppStringSetName(w.StringSet) << '\t' << w.IDNo << '\t' << w.Check << ": " << oneLine(w.Reason) << '\t'
                << oneLine(w.English) << '\t' << oneLine(w.Translation) << '\n';
        }
        // listUnknownWords sees options.language, which is set on this path, so only this
        // language's spelling is checked.
        const size_t unknown = options.spelling ? listUnknownWords(connection, options, out, err) : 0;
        out.flush();
        if (!warnings.empty())
            err << "fvlang: " << options.language << ": " << warnings.size() << (warnings.size() == 1 ? " warning" : " warnings")
                << Qt::endl;
        // Problems are counted on err only when there are some. A run that fails on unknown words
        // alone has already printed its own count in listUnknownWords.
        if (problems.empty() && unknown == 0)
            return Done;
        if (!problems.empty())
            err << "fvlang: " << options.language << ": " << problems.size()
                << (problems.size() == 1 ? " problem" : " problems") << Qt::endl;
        return Failed;
    }, Usage);
}

int setDictionary(const QString &database, const QString &language, const QString &dictionary, QTextStream &out,
                  QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabaseForChanges(connection, database);
        // The dictionary is stored under the stored spelling of the language, not the one typed on
        // the command line.
        const QString stored = knownLanguage(connection, language);
        TstWordList(connection).SetDictionary(stored, dictionary);
        // An empty dictionary name turns the spelling check off for the language.
        if (dictionary.isEmpty()) {
            out << stored << " is not checked for spelling\n";
        } else {
            out << stored << " is checked with the spelling dictionary " << dictionary << '\n';
            // Another machine of the team may have it: stored all the same.
            try {
                // A dictionary that fails to load here only gives a warning. The setting is
                // already saved and the command still returns Done.
                TstSpellChecker::Load(dictionary);
            } catch (const EFolvaneError &error) {
                err << "fvlang: warning: " << error.Message() << '\n';
            }
        }
        out.flush();
        err.flush();
        return Done;
    });
}

// Needs no database: reads the script, compiles its strings and writes the module file. A format
// error is thrown again as an ERCFileError with the script name in front.
int compileRc(const QString &script, const QString &module, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        QList<plat::ResString> strings;
        try {
            strings = plat::compileRcStrings(plat::readWholeFile(script));
        } catch (const plat::RcFormatError &error) {
            throw ERCFileError(script + QStringLiteral(": ") + QString::fromStdString(error.what()));
        }
        // An empty module would replace a language's texts by the English ones without a word.
        if (strings.isEmpty()) {
            err << "fvlang: warning: " << script << " holds no entries; no module was written\n";
            err.flush();
            return Failed;
        }
        const QByteArray compiled = plat::writeStringListRes(strings);
        plat::saveFileSafely(module, compiled);
        out << "Compiled " << script << " to " << module << '\n';
        out.flush();
        return Done;
    });
}

namespace {

// With no string set chosen, every table of the schema is exported, in the schema's order.
// Otherwise only the table whose name matches the chosen set is exported.
std::vector<QString> exportedTables(const TranslationExportOptions &options)
{
    std::vector<QString> tables;
    for (const char *table : plat::db::fvlang::stringSetTables)
        if (!options.stringSet || ppStringSetTable(*options.stringSet) == QLatin1String(table))
            tables.push_back(QString::fromLatin1(table));
    return tables;
}

// An issue with an empty Where is printed without a location prefix. Each line of its Reason gets
// its own "fvlang: kind:" prefix.
void writeIssues(QTextStream &err, const char *kind, const std::vector<TstImportIssue> &issues)
{
    // A reader's message lists each problem of a file on a line of its own.
    for (const TstImportIssue &issue : issues)
        for (const QString &line : issue.Reason.split(u'\n'))
            err << "fvlang: " << kind << ": " << (issue.Where.isEmpty() ? QString() : issue.Where + QStringLiteral(": "))
                << line << '\n';
}

} // namespace

int exportPo(const QString &database, const TranslationExportOptions &options, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        // The language is optional. Without it, both language and extension stay empty and are
        // passed on that way to stExportUnits and stPoFileName.
        const QString language = options.language.isEmpty() ? QString() : knownLanguage(connection, options.language);
        const QString extension = language.isEmpty() ? QString() : TstLanguageStore(connection).GetLanguageExtForName(language);
        if (!options.out.isEmpty() && !QDir().mkpath(options.out))
            throw ETranslationFileError(QStringLiteral("Cannot create the folder %1").arg(options.out));
        // The time is taken in UTC once for the whole run, so the literal +0000 offset is correct
        // and every file written in one run has the same date.
        const QString date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm+0000"));
        for (const QString &table : exportedTables(options)) {
            const TstTranslationFile file = stExportUnits(connection, table, language);
            // Without --out the files go to the current folder, each named by stPoFileName from
            // the table and the extension.
            const QString path = QDir(options.out.isEmpty() ? QStringLiteral(".") : options.out).filePath(stPoFileName(table, extension));
            stWritePoFile(file, path, date);
            out << "Wrote " << path << " (" << file.Units.size() << " strings)\n";
        }
        out.flush();
        return Done;
    });
}

// Unlike exportPo, the language is required: an empty one is refused by knownLanguage as Usage.
// All tables go into the single file at options.out.
int exportXliff(const QString &database, const TranslationExportOptions &options, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        const QString language = knownLanguage(connection, options.language);
        const QString extension = TstLanguageStore(connection).GetLanguageExtForName(language);
        std::vector<TstTranslationFile> files;
        size_t strings = 0;
        for (const QString &table : exportedTables(options)) {
            files.push_back(stExportUnits(connection, table, language));
            // Every file gets the same language code, built with '-' as the separator. The string
            // count is added up across tables for the summary.
            files.back().LanguageCode = stLanguageCode(language, extension, u'-');
            strings += files.back().Units.size();
        }
        stSaveXliffFile(files, options.version, options.out);
        out << "Wrote " << options.out << " (" << strings << " strings)\n";
        out.flush();
        return Done;
    });
}

int importTranslations(const QString &database, const TranslationImportOptions &options, TstTranslationFormat format,
                       QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabaseForChanges(connection, database);
        const QString language = knownLanguage(connection, options.language);
        // Refusals and conflicts are written out first, so they show even when nothing was stored.
        const TstImportResult result =
            stImportTranslations(connection, language, options.files, format, options.import);
        writeIssues(err, "refused", result.Refused);
        writeIssues(err, "conflict", result.Conflicts);
        // When Stored is false nothing was written, and the message points to --partial.
        if (!result.Stored) {
            err << "fvlang: nothing was imported: " << result.Refused.size()
                << (result.Refused.size() == 1 ? " refusal" : " refusals") << " (--partial imports the rest)" << Qt::endl;
            return Failed;
        }
        out << "Imported into " << language << ": " << result.Changed.size() << " strings changed, " << result.Unchanged
            << " unchanged\n";
        out.flush();
        if (!result.Conflicts.empty())
            err << "fvlang: " << result.Conflicts.size()
                << " strings changed in the database since the export were left as they are (--overwrite replaces them)\n";
        err.flush();
        // Even a successful import returns Failed if any unit was refused or left alone because of
        // a conflict.
        return result.Refused.empty() && result.Conflicts.empty() ? Done : Failed;
    });
}

int copyDatabase(const QString &from, const QString &to, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection source;
        openDatabase(source, from);
        // Only the source is opened here; the target path goes to copyDatabase as a path.
        const int64_t rows = plat::db::fvlang::copyDatabase(source, to);
        out << "Copied " << rows << " rows from " << from << " to " << to << '.' << Qt::endl;
        return Done;
    });
}

int printReport(const QString &database, const PrintOptions &options, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        // The device is chosen and checked before the database is opened, so a wrong device name
        // fails without touching the database.
        ppRegisterFileDevices();
        ppRegisterPDFDevice();
        const TppDeviceClass *deviceClass = ppDeviceClassForName(options.device);
        std::unique_ptr<TppDevice> made = deviceClass ? deviceClass->Create(nullptr) : nullptr;
        auto *device = dynamic_cast<TppFileDevice *>(made.get());
        if (!device)
            throw EFolvaneError(QStringLiteral("%1 is not a file device (ArchiveFile, TextFile, ReportTextFile or PDF)").arg(options.device));

        // Without --out the file is named after the string set's table plus the device's default
        // extension, and it is made absolute before the checks below.
        const QString file = options.file.isEmpty() ? ppStringSetTable(options.stringSet) + QLatin1Char('.') + device->DefaultExt()
                                                    : options.file;
        device->SetFileName(QFileInfo(file).absoluteFilePath());
        // The checks compare device and inode numbers rather than paths, so a link or a relative
        // path to the same file is still caught.
        struct stat target {}, standardOutput {}, databaseFile {};
        // If the target does not exist, it can be neither the database nor standard output, and
        // both checks are skipped.
        const bool targetExists = ::stat(QFile::encodeName(device->GetFileName()).constData(), &target) == 0;
        // The report would replace the very file it is being read from.
        if (targetExists && ::stat(QFile::encodeName(database).constData(), &databaseFile) == 0
            && target.st_dev == databaseFile.st_dev && target.st_ino == databaseFile.st_ino)
            throw RefusedValue(QStringLiteral("--out %1 is the string database being read").arg(file));
        // True when --out names the same file standard output already writes to, for example a
        // redirect target or /dev/stdout.
        const bool writesStandardOutput = targetExists && ::fstat(STDOUT_FILENO, &standardOutput) == 0
            && target.st_dev == standardOutput.st_dev && target.st_ino == standardOutput.st_ino;

        plat::db::Connection connection;
        openDatabase(connection, database);
        const QString language = knownLanguage(connection, options.language);
        TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(plat::thisProgramFolders().dataFolder));
        report.SetStringSet(options.stringSet);
        report.SetOrder(options.order);
        report.SetLanguage(language);
        setLibraryLanguage(report.Report(), options.libraryLanguage);

        // As the report's own print flow does: a text export writes fields as the definition says.
        device->SetTextExport(report.Report().GetTextFileType(), report.Report().OnSaveText);
        int32_t pages = 0;
        // Counts only requested pages that are not message pages. The leading \r redraws the
        // progress text on a single line.
        device->OnPageReceive = [&](TppDevice *sender, TppPage *) {
            if (!sender->GetIsRequestedPage() || sender->GetIsMessagePage())
                return;
            ++pages;
            if (options.progress)
                err << "\rpages done: " << pages << Qt::flush;
        };
        // The report is declared after the device, so it is destroyed first. The publisher pointer
        // is cleared on both the normal path and the exception path before the report goes out of
        // scope.
        device->SetPublisher(&report.Report().Publisher());
        try {
            report.Report().PrintToDevices();
        } catch (...) {
            device->SetPublisher(nullptr);
            throw;
        }
        device->SetPublisher(nullptr);
        // Ends the line the \r progress text left open.
        if (options.progress && pages > 0)
            err << Qt::endl;
        // A report without rows makes no page: the device's job was cancelled and nothing written.
        if (pages == 0) {
            err << "fvlang: " << ppStringSetTable(options.stringSet) << " holds no strings of " << language << "; "
                << device->GetFileName() << " was not written" << Qt::endl;
            return Failed;
        }
        // A report written to standard output is the output: its name there would end up in it.
        if (!writesStandardOutput)
            out << device->GetFileName() << Qt::endl;
        return Done;
    });
}

int importMemory(const QString &database, const QStringList &files, const QString &language, QTextStream &out,
                 QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabaseForChanges(connection, database);
        // An empty language is passed on as empty; each file's language comes back in
        // done.Language and is printed.
        const QString stored = language.isEmpty() ? QString() : knownLanguage(connection, language);
        TstTranslationMemory memory(connection);
        int result = Done;
        for (const QString &file : files) {
            try {
                // Only EFolvaneError is caught for each file. Any other error ends the loop and
                // reaches guarded.
                const TstMemoryFileImport done = stImportMemoryFile(memory, connection, file, stored);
                out << "Imported " << file << " (" << stMemoryFileFormatName(done.Format) << ", " << done.Language
                    << "): " << done.Count.Added << " units added, " << done.Count.Known << " known already";
                if (done.Count.Skipped > 0)
                    out << ", " << done.Count.Skipped << " empty or longer than " << TstTranslationMemory::MaxTextLength
                        << " characters left out";
                out << '\n';
            } catch (const EFolvaneError &error) {
                // The file's transaction was rolled back; the other files still come in.
                err << "fvlang: " << error.Message() << Qt::endl;
                result = Failed;
            }
        }
        out.flush();
        return result;
    });
}

// The file is written even when units are left out, but leaving any out makes the exit code
// Failed.
int exportTmx(const QString &database, const QString &language, const QString &file, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        const QString stored = knownLanguage(connection, language);
        const TstTranslationMemory memory(connection);
        const TstTmxExport units = stExportTmx(memory, connection, stored, file);
        out << "Wrote " << file << " (" << units.Written << " units)" << Qt::endl;
        if (units.LeftOut == 0)
            return Done;
        err << "fvlang: warning: " << units.LeftOut << " units hold control characters TMX cannot carry and were left out"
            << Qt::endl;
        return Failed;
    });
}

// Prints one tab-separated line per match: its score, target and origin. No matches means no
// output, and the result is still Done.
int suggest(const QString &database, const QString &language, const QString &text, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        openDatabase(connection, database);
        const QString stored = knownLanguage(connection, language);
        const TstTranslationMemory memory(connection);
        for (const TstMemoryMatch &match : memory.Suggest(text, stored))
            out << match.Score.Score << '\t' << oneLine(match.Unit.Target) << '\t' << oneLine(stMemoryOrigin(match.Unit)) << '\n';
        out.flush();
        return Done;
    });
}

int pretranslate(const QString &database, const PretranslateOptions &options, QTextStream &out, QTextStream &err)
{
    return guarded(err, [&] {
        plat::db::Connection connection;
        // A dry run only reads, so it works on a read-only database. A real run is refused on one
        // before Pretranslate starts.
        if (options.dryRun)
            openDatabase(connection, database);
        else
            openDatabaseForChanges(connection, database);
        const QString stored = knownLanguage(connection, options.language);
        const std::vector<TstPretranslated> filled =
            Pretranslate(connection, stored, options.stringSet, options.minScore, options.dryRun);
        // The dry run lists each string that would be filled, with its score, English text,
        // proposed target and origin. Both cases end with a count and return Done.
        if (options.dryRun) {
            for (const TstPretranslated &f : filled)
                out << ppStringSetName(f.StringSet) << '\t' << f.IDNo << '\t' << f.Match.Score.Score << '\t'
                    << oneLine(f.English) << '\t' << oneLine(f.Match.Unit.Target) << '\t' << oneLine(stMemoryOrigin(f.Match.Unit))
                    << '\n';
            out << "Would fill " << filled.size() << (filled.size() == 1 ? " string" : " strings") << " of " << stored
                << ", left unmarked for review" << Qt::endl;
        } else {
            out << "Filled " << filled.size() << (filled.size() == 1 ? " string" : " strings") << " of " << stored
                << ", left unmarked for review" << Qt::endl;
        }
        return Done;
    });
}

} // namespace fvlang
