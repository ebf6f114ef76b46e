// fvlang: the string database and its resource scripts from the command line, for build
// pipelines and machines without a display.
//
//   fvlang [--database PATH|SERVER] COMMAND [options]
//
// Commands: languages, export-rc, import-rc, export-po, export-xliff, import-po, import-xliff, add-language,
// delete-language, check, set-dictionary, copy-database, compile-rc, print, import-memory, import-tmx,
// export-tmx, suggest, pretranslate; each takes --help. The database is Databases/fvLang.mdb beside the
// program (an installed program: the user's own copy, $XDG_DATA_HOME/folvane/fvLang.mdb, made
// from the bundled one on first use) unless --database names another file or a PostgreSQL server
// (postgresql://user@host:port/dbname or "host=... dbname=..."; the password comes from
// ~/.pgpass or PGPASSWORD). Results go to standard output, errors to standard error; the exit code is 0
// when the command did its work, 1 when it failed and 2 for a command line it does not accept
// (a language the database does not hold among them). check answers 1 for findings, so its
// failures answer 2.
#include "fvlangCommands.h"

#include "platform/paths/ProgramFolders.h"
#include "translator/stMemoryScore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <functional>
#include <map>

namespace {

// Each entry of the command table below pairs a name with its summary, its options and its work.
// run() finds the entry by the first positional argument, builds a parser from it and then calls
// run. Entries are written as positional aggregates in the field order here, so the trailing true
// of import-po and import-xliff lands in moreFiles.
struct Command {
    const char *summary;
    QStringList positional;      // names shown in the usage line, all required
    // False keeps --database out of the command's own parser, and keeps run() from preparing the
    // user's copy of the database. copy-database and compile-rc ignore the database path they are
    // handed.
    bool usesDatabase = true;
    // May be empty (nullptr in the table): run() calls it only when set. Such a command then knows
    // only --help and, if it uses one, --database.
    std::function<void(QCommandLineParser &)> addOptions;
    // Answers the process exit code (fvlang::Done, Failed and the like from the command
    // functions). Throws UsageError for a bad option value, which main turns into the usage exit
    // code.
    std::function<int(const QCommandLineParser &, const QStringList &args, const QString &database, QTextStream &out,
                      QTextStream &err)>
        run;
    // Further arguments are more files of the command's --from (so that --from *.po works).
    bool moreFiles = false;
};

// Added to the global parser and again to each database command's parser, so --database may stand
// before or after the command name. The one after it wins in run().
const QCommandLineOption databaseOption({QStringLiteral("database")},
                                        QStringLiteral("The string database: a file (default: Databases/fvLang.mdb beside "
                                                       "the program; installed: the user's own copy, "
                                                       "$XDG_DATA_HOME/folvane/fvLang.mdb) or a PostgreSQL server (postgresql://user@host:port/dbname "
                                                       "or \"host=... dbname=...\"; the password comes from ~/.pgpass or PGPASSWORD)."),
                                        QStringLiteral("PATH|SERVER"));
const QCommandLineOption languageOption({QStringLiteral("language")}, QStringLiteral("The language, as stored (e.g. lgFrench)."),
                                        QStringLiteral("NAME"));
// Shares the name --unicode with checkUnicodeOption below, and --from, --out, --set, --order and
// --language also appear more than once. No command adds two options of one name to its parser, so
// each parser sees one meaning.
const QCommandLineOption unicodeOption({QStringLiteral("unicode")},
                                       QStringLiteral("Write UTF-16 scripts instead of the ANSI code page."));
// The default "id" makes p.value(orderOption) answer "id" when --order is absent. export-rc
// therefore always has a value to check.
const QCommandLineOption orderOption({QStringLiteral("order")},
                                     QStringLiteral("Order of the strings: id (default) or string (by text, letter case ignored)."),
                                     QStringLiteral("id|string"), QStringLiteral("id"));
const QCommandLineOption outOption({QStringLiteral("out")}, QStringLiteral("Folder for the scripts (default: the current folder)."),
                                   QStringLiteral("DIR"));
const QCommandLineOption fromOption({QStringLiteral("from")},
                                    QStringLiteral("Folder holding fvPrint.rc ... fvScript.rc (default: the current folder)."),
                                    QStringLiteral("DIR"));
const QCommandLineOption setOption({QStringLiteral("set")},
                                   QStringLiteral("Only this string set: Print, IDE, Query or Script, or its table's name fvPrint, "
                                                  "fvIDE, fvQuery or fvScript (letter case ignored)."),
                                   QStringLiteral("SET"));
const QCommandLineOption checkUnicodeOption({QStringLiteral("unicode")},
                                            QStringLiteral("The scripts will be written as UTF-16: skip the ANSI code-page check."));
const QCommandLineOption spellingOption({QStringLiteral("spelling")},
                                        QStringLiteral("Also list the words the language's spelling dictionary does not know, one per "
                                                       "line: language, set, IDNo, word, corrections. Without --language: the "
                                                       "spelling of every language, and nothing else."));
// copy-database's own --from and --to: both are required and are read instead of --database.
const QCommandLineOption copyFromOption({QStringLiteral("from")}, QStringLiteral("The database to copy (a file or a server)."),
                                        QStringLiteral("SRC"));
const QCommandLineOption copyToOption({QStringLiteral("to")},
                                      QStringLiteral("The new database: a file that does not exist, or a server database "
                                                     "without tables."),
                                      QStringLiteral("DST"));
const QCommandLineOption printSetOption({QStringLiteral("set")},
                                        QStringLiteral("The string set: Print, IDE, Query or Script, or its table's name fvPrint, "
                                                       "fvIDE, fvQuery or fvScript (letter case ignored)."),
                                        QStringLiteral("SET"));
// The print command orders by text unless told otherwise, the reverse of export-rc's default.
const QCommandLineOption printOrderOption({QStringLiteral("order")}, QStringLiteral("string (default: by text, letter case ignored) or id."),
                                          QStringLiteral("string|id"), QStringLiteral("string"));
const QCommandLineOption deviceOption({QStringLiteral("device")}, QStringLiteral("ArchiveFile, TextFile, ReportTextFile, PDF or Printer (letter case ignored)."),
                                      QStringLiteral("DEVICE"));
// With the default, p.value answers lgCustom when --language is not given, so print never needs
// it.
const QCommandLineOption printLanguageOption({QStringLiteral("language")},
                                             QStringLiteral("The language listed, as stored (default: lgCustom, as the print dialog)."),
                                             QStringLiteral("NAME"), QStringLiteral("lgCustom"));
const QCommandLineOption printLibraryLanguageOption(
    {QStringLiteral("library-language")},
    QStringLiteral("The language of the report library's own texts (page position, messages): German, \"German (Germany)\", "
                   "lgGerman or deu (default: the system's language when its module ships, else English)."),
    QStringLiteral("NAME"));
const QCommandLineOption printOutOption({QStringLiteral("out")},
                                        QStringLiteral("The file to write (default: the set's name with the device's extension)."),
                                        QStringLiteral("FILE"));
const QCommandLineOption printerOption({QStringLiteral("printer")},
                                       QStringLiteral("With --device Printer: the queue (default: the spooler's default printer)."),
                                       QStringLiteral("QUEUE"));
// A text default; the print command parses it with toInt only when the device is Printer.
const QCommandLineOption copiesOption({QStringLiteral("copies")}, QStringLiteral("With --device Printer: copies, 1 to 999."),
                                      QStringLiteral("N"), QStringLiteral("1"));
const QCommandLineOption pagesOption({QStringLiteral("pages")},
                                     QStringLiteral("With --device Printer: the pages, e.g. 1,3,5-12 (default: all)."),
                                     QStringLiteral("LIST"));
// A one-letter name, so Qt's parser takes it as -o MODULE.
const QCommandLineOption moduleOption({QStringLiteral("o")}, QStringLiteral("The module to write (e.g. fvPrint.fra)."),
                                      QStringLiteral("MODULE"));

const QCommandLineOption templateOption({QStringLiteral("template")},
                                        QStringLiteral("Write templates for a new language (fvPrint.pot ...): the English texts, no "
                                                       "translations; --language is not needed."));
const QCommandLineOption poOutOption({QStringLiteral("out")},
                                     QStringLiteral("Folder for the files, one per set: fvPrint.<extension>.po ... (default: the "
                                                    "current folder)."),
                                     QStringLiteral("DIR"));
const QCommandLineOption xliffOutOption({QStringLiteral("out")}, QStringLiteral("The XLIFF file to write, one <file> per set."),
                                        QStringLiteral("FILE"));
const QCommandLineOption xliffVersionOption({QStringLiteral("version")}, QStringLiteral("XLIFF 1.2 (default) or 2.0."),
                                            QStringLiteral("1.2|2.0"), QStringLiteral("1.2"));
// Paired with moreFiles in the import-po and import-xliff entries. Repeated --from values and
// loose arguments after the options both end up in the list of files.
const QCommandLineOption translationFromOption({QStringLiteral("from")},
                                               QStringLiteral("A file to import; give it again, or list more files after "
                                                              "the options, for several."),
                                               QStringLiteral("FILE"));
const QCommandLineOption partialOption({QStringLiteral("partial")},
                                       QStringLiteral("Import what can be imported when entries are refused (by default a "
                                                      "refusal imports nothing)."));
const QCommandLineOption overwriteOption({QStringLiteral("overwrite")},
                                         QStringLiteral("Replace strings changed in the database since the export (by default "
                                                        "they are reported and left as they are)."));
// Repeatable: import-memory reads every value with p.values.
const QCommandLineOption memoryFromOption({QStringLiteral("from")},
                                          QStringLiteral("A TMX, PO or MO file to import; give --from once per file."),
                                          QStringLiteral("FILE"));
const QCommandLineOption tmxFromOption({QStringLiteral("from")}, QStringLiteral("The TMX file to import."), QStringLiteral("FILE"));
const QCommandLineOption memoryLanguageOption(
    {QStringLiteral("language")},
    QStringLiteral("The language the units are for, as stored (e.g. lgGerman); for PO and MO files the default is the "
                   "language their header names."),
    QStringLiteral("NAME"));
const QCommandLineOption tmxOutOption({QStringLiteral("out")}, QStringLiteral("The TMX file to write."), QStringLiteral("FILE"));
const QCommandLineOption textOption({QStringLiteral("text")}, QStringLiteral("The English text to find translations for."),
                                    QStringLiteral("TEXT"));
// The default "100" means only exact matches fill strings unless --min lowers the bar.
const QCommandLineOption minOption({QStringLiteral("min")},
                                   QStringLiteral("The lowest score of a match that fills a string, 70 to 100 (default 100)."),
                                   QStringLiteral("SCORE"), QStringLiteral("100"));
const QCommandLineOption dryRunOption({QStringLiteral("dry-run")},
                                      QStringLiteral("List the strings that would be filled (set, IDNo, score, English, "
                                                     "translation, origin) and change nothing."));

// Thrown anywhere from parsing to a command's option checks; main catches it. The QString message
// is converted with toStdString so what() can return it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Answers the option's value or throws. The message uses the option's first name, e.g. "--language
// is required" for languageOption.
QString requiredValue(const QCommandLineParser &parser, const QCommandLineOption &option)
{
    // isSet is true even for an option given with an empty value, so "--language=" passes here and
    // yields an empty string.
    if (!parser.isSet(option))
        throw UsageError(QStringLiteral("--%1 is required").arg(option.names().constFirst()));
    return parser.value(option);
}

// A string set by its name or its table's name, letter case ignored: every command takes both.
TppStringSetType stringSetNamed(const QString &name)
{
    // Walks the sets as the integers 0 to ppStringSetCount-1 and compares each set's name and
    // table name. For example "query" and "FVQUERY" both answer the Query set. A name matching
    // neither throws, which ends the run with the usage exit code.
    for (int i = 0; i < ppStringSetCount; ++i) {
        const auto set = static_cast<TppStringSetType>(i);
        if (ppStringSetName(set).compare(name, Qt::CaseInsensitive) == 0 || ppStringSetTable(set).compare(name, Qt::CaseInsensitive) == 0)
            return set;
    }
    throw UsageError(QStringLiteral("--set must be Print, IDE, Query or Script (or fvPrint, fvIDE, fvQuery, fvScript), not %1").arg(name));
}

// A device by its name, letter case ignored as for sets; answers the name as the library knows it.
QString deviceNamed(const QString &name)
{
    // Compares against the five device names and answers the stored spelling, e.g. "pdf" answers
    // "PDF". The print command then tests the device with an exact comparison against "Printer".
    for (const QString &device : {QStringLiteral("ArchiveFile"), QStringLiteral("TextFile"), QStringLiteral("ReportTextFile"),
                                  QStringLiteral("PDF"), QStringLiteral("Printer")})
        if (device.compare(name, Qt::CaseInsensitive) == 0)
            return device;
    throw UsageError(QStringLiteral("--device must be ArchiveFile, TextFile, ReportTextFile, PDF or Printer, not %1").arg(name));
}

// Shared by export-po and export-xliff. --set is optional and narrows the export to one set.
// --template and --language exclude each other, and without --template a language is required.
fvlang::TranslationExportOptions translationExportOptions(const QCommandLineParser &p)
{
    fvlang::TranslationExportOptions options;
    if (p.isSet(setOption))
        options.stringSet = stringSetNamed(p.value(setOption));
    // optionNames lists only the options found on the command line. That lets this test run for
    // export-xliff too, whose parser never adds --template.
    if (p.optionNames().contains(templateOption.names().constFirst())) {
        if (p.isSet(languageOption))
            throw UsageError(QStringLiteral("--template writes no language: leave out --language"));
    } else {
        options.language = requiredValue(p, languageOption);
    }
    return options;
}

// Shared by import-po and import-xliff; only the file format differs.
int importCommand(const QCommandLineParser &p, const QStringList &args, const QString &database, TstTranslationFormat format,
                  QTextStream &out, QTextStream &err)
{
    fvlang::TranslationImportOptions options;
    options.language = requiredValue(p, languageOption);
    // A shell glob expands "--from *.po" to "--from a.po b.po c.po". a.po is the option's value
    // and b.po and c.po are positional, so joining both lists gives all three files.
    options.files = p.values(translationFromOption) + args;
    // Checked after joining, so files given only as loose arguments are enough without any --from.
    if (options.files.isEmpty())
        throw UsageError(QStringLiteral("--from is required"));
    options.import.Partial = p.isSet(partialOption);
    options.import.Overwrite = p.isSet(overwriteOption);
    return fvlang::importTranslations(database, options, format, out, err);
}

const std::map<QString, Command> &commands()
{
    // Built once on the first call and shared by run() and globalHelp(). std::map keeps the keys
    // sorted, so the help lists the commands in name order, not in the order written here.
    static const std::map<QString, Command> table = {
        {QStringLiteral("languages"),
         {"List the languages of the database: name, extension and display name, one per line.", {}, true, nullptr,
          [](const QCommandLineParser &, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              return fvlang::listLanguages(database, out, err);
          }}},
        {QStringLiteral("export-rc"),
         {"Write the language's resource scripts fvPrint.rc, fvIDE.rc, fvQuery.rc and fvScript.rc.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, unicodeOption, orderOption, outOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              // A missing --language or a bad --order throws before anything is exported.
              fvlang::ExportOptions options;
              options.language = requiredValue(p, languageOption);
              options.unicode = p.isSet(unicodeOption);
              const QString order = p.value(orderOption);
              // Only the two spellings are accepted, with letter case kept. For example "ID" is
              // refused.
              if (order != QStringLiteral("id") && order != QStringLiteral("string"))
                  throw UsageError(QStringLiteral("--order must be id or string, not %1").arg(order));
              options.order = order == QStringLiteral("string") ? soString : soIDNo;
              options.folder = p.value(outOption);
              return fvlang::exportRc(database, options, out, err);
          }}},
        {QStringLiteral("import-rc"),
         {"Load the texts of the language's resource scripts into the database (existing strings only).", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, fromOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              // --from is optional here; its empty value goes to importRc as it is.
              return fvlang::importRc(database, requiredValue(p, languageOption), p.value(fromOption), out, err);
          }}},
        {QStringLiteral("export-po"),
         {"Write the language's strings as gettext PO files for translation tools, one per set (or templates).", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, setOption, templateOption, poOutOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              fvlang::TranslationExportOptions options = translationExportOptions(p);
              options.out = p.value(poOutOption);
              return fvlang::exportPo(database, options, out, err);
          }}},
        {QStringLiteral("export-xliff"),
         {"Write the language's strings as one XLIFF file for translation tools.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, setOption, xliffVersionOption, xliffOutOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              fvlang::TranslationExportOptions options = translationExportOptions(p);
              // Unlike export-po, which writes one file per set into a folder, XLIFF goes to one
              // file and needs its name.
              options.out = requiredValue(p, xliffOutOption);
              const QString version = p.value(xliffVersionOption);
              if (version != QStringLiteral("1.2") && version != QStringLiteral("2.0"))
                  throw UsageError(QStringLiteral("--version must be 1.2 or 2.0, not %1").arg(version));
              // Version strings are matched exactly: "2" or "2.00" throw above.
              options.version = version == QStringLiteral("2.0") ? TstXliffVersion::V20 : TstXliffVersion::V12;
              return fvlang::exportXliff(database, options, out, err);
          }}},
        {QStringLiteral("import-po"),
         {"Import translated PO files into the language: all of them in one transaction, or nothing when an entry is refused.",
          {}, true, [](QCommandLineParser &p) { p.addOptions({languageOption, translationFromOption, partialOption, overwriteOption}); },
          [](const QCommandLineParser &p, const QStringList &args, const QString &database, QTextStream &out, QTextStream &err) {
              return importCommand(p, args, database, TstTranslationFormat::Po, out, err);
          }, true}},
        {QStringLiteral("import-xliff"),
         {"Import translated XLIFF files (1.2 or 2.0) into the language: all in one transaction, or nothing when a unit is refused.",
          {}, true, [](QCommandLineParser &p) { p.addOptions({languageOption, translationFromOption, partialOption, overwriteOption}); },
          [](const QCommandLineParser &p, const QStringList &args, const QString &database, QTextStream &out, QTextStream &err) {
              return importCommand(p, args, database, TstTranslationFormat::Xliff, out, err);
          }, true}},
        {QStringLiteral("add-language"),
         {"Add a language: every English string is copied under NAME and EXT, unmarked.",
          {QStringLiteral("NAME"), QStringLiteral("EXT")}, true, nullptr,
          [](const QCommandLineParser &, const QStringList &args, const QString &database, QTextStream &out, QTextStream &err) {
              // at(0) and at(1) exist because run() refuses any other number of arguments than the
              // two names in positional.
              return fvlang::addLanguage(database, args.at(0), args.at(1), out, err);
          }}},
        {QStringLiteral("delete-language"),
         {"Delete a language added by a user from every string set.", {QStringLiteral("NAME")}, true, nullptr,
          [](const QCommandLineParser &, const QStringList &args, const QString &database, QTextStream &out, QTextStream &err) {
              return fvlang::deleteLanguage(database, args.at(0), out, err);
          }}},
        {QStringLiteral("check"),
         {"List the problems of a language's translations (placeholders, accelerators, blanks, endings, line "
          "breaks, length, code page), one per line: set, IDNo, check, English, translation; then the warnings "
          "(inconsistent: one English text translated two ways; memory match: a translation other than the memory's "
          "exact match), which leave the exit code alone.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, setOption, checkUnicodeOption, spellingOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              fvlang::CheckOptions options;
              options.spelling = p.isSet(spellingOption);
              // With --spelling, --language may be left out. p.value then answers an empty string,
              // which checkStrings receives. Without --spelling it is required.
              options.language = options.spelling ? p.value(languageOption) : requiredValue(p, languageOption);
              options.unicode = p.isSet(checkUnicodeOption);
              if (p.isSet(setOption))
                  options.stringSet = stringSetNamed(p.value(setOption));
              return fvlang::checkStrings(database, options, out, err);
          }}},
        {QStringLiteral("set-dictionary"),
         {"Name the spelling dictionary a language is checked with (such as de_DE; \"\" for none).",
          {QStringLiteral("NAME"), QStringLiteral("DICTIONARY")}, true, nullptr,
          [](const QCommandLineParser &, const QStringList &args, const QString &database, QTextStream &out, QTextStream &err) {
              return fvlang::setDictionary(database, args.at(0), args.at(1), out, err);
          }}},
        {QStringLiteral("copy-database"),
         {"Copy a whole string database into a new one, between a file and a server, in one transaction.", {}, false,
          [](QCommandLineParser &p) { p.addOptions({copyFromOption, copyToOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &, QTextStream &out, QTextStream &err) {
              // Reads both databases from its own options; the database path run() hands over goes
              // unused.
              return fvlang::copyDatabase(requiredValue(p, copyFromOption), requiredValue(p, copyToOption), out, err);
          }}},
        {QStringLiteral("compile-rc"),
         {"Compile a resource script into a string-table module (.res format) for the report library.",
          {QStringLiteral("SCRIPT")}, false, [](QCommandLineParser &p) { p.addOption(moduleOption); },
          [](const QCommandLineParser &p, const QStringList &args, const QString &, QTextStream &out, QTextStream &err) {
              // The script and module are files, with no database involved, so usesDatabase is
              // false for this entry.
              return fvlang::compileRc(args.at(0), requiredValue(p, moduleOption), out, err);
          }}},
        {QStringLiteral("import-memory"),
         {"Import translation memory from TMX, PO or MO files (one transaction per file).", {}, true,
          [](QCommandLineParser &p) { p.addOptions({memoryFromOption, memoryLanguageOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              // The answer is discarded: the call only throws when no --from was given. The next
              // line then collects every --from.
              requiredValue(p, memoryFromOption);
              return fvlang::importMemory(database, p.values(memoryFromOption), p.value(memoryLanguageOption), out, err);
          }}},
        {QStringLiteral("import-tmx"),
         {"Import the units of one language from a TMX file into the translation memory.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({tmxFromOption, languageOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              // The single-file form of import-memory, with a language that must be given.
              return fvlang::importMemory(database, {requiredValue(p, tmxFromOption)}, requiredValue(p, languageOption), out, err);
          }}},
        {QStringLiteral("export-tmx"),
         {"Write the translation memory of one language (its strings and imported units) as a TMX file.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, tmxOutOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              return fvlang::exportTmx(database, requiredValue(p, languageOption), requiredValue(p, tmxOutOption), out, err);
          }}},
        {QStringLiteral("suggest"),
         {"The translation memory's best matches for an English text, one per line: score, translation, origin.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, textOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              return fvlang::suggest(database, requiredValue(p, languageOption), requiredValue(p, textOption), out, err);
          }}},
        {QStringLiteral("pretranslate"),
         {"Fill the strings still to translate from the translation memory, leaving them unmarked for review.", {}, true,
          [](QCommandLineParser &p) { p.addOptions({languageOption, setOption, minOption, dryRunOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              fvlang::PretranslateOptions options;
              options.language = requiredValue(p, languageOption);
              if (p.isSet(setOption))
                  options.stringSet = stringSetNamed(p.value(setOption));
              bool number = false;
              // toInt reports through number whether the whole text was a number. "abc" and "85%"
              // both leave number false and throw below.
              options.minScore = p.value(minOption).toInt(&number);
              // The lower bound comes from TstMemoryMinScore and the upper from 100. A score
              // outside the range is refused rather than clamped.
              if (!number || options.minScore < TstMemoryMinScore || options.minScore > 100)
                  throw UsageError(QStringLiteral("--min must be a score from %1 to 100, not %2").arg(TstMemoryMinScore).arg(p.value(minOption)));
              options.dryRun = p.isSet(dryRunOption);
              return fvlang::pretranslate(database, options, out, err);
          }}},
        {QStringLiteral("print"),
         {"Print the String Sets report of a set to a file device (a report archive, a data export or a page picture) or a printer.",
          {}, true, [](QCommandLineParser &p) { p.addOptions({printSetOption, printOrderOption, deviceOption, printLanguageOption, printOutOption, printLibraryLanguageOption});
                             // The printer options are added as well, even though only the Printer
                             // device reads them.
                             p.addOptions({printerOption, copiesOption, pagesOption}); },
          [](const QCommandLineParser &p, const QStringList &, const QString &database, QTextStream &out, QTextStream &err) {
              fvlang::PrintOptions options;
              // --set is required for print, whereas the export and check commands treat it as
              // optional.
              options.stringSet = stringSetNamed(requiredValue(p, printSetOption));
              const QString order = p.value(printOrderOption);
              if (order != QStringLiteral("id") && order != QStringLiteral("string"))
                  throw UsageError(QStringLiteral("--order must be string or id, not %1").arg(order));
              // Any accepted value other than "id" means string, matching the option's default.
              options.order = order == QStringLiteral("id") ? soIDNo : soString;
              options.device = deviceNamed(requiredValue(p, deviceOption));
              options.language = p.value(printLanguageOption);
              options.file = p.value(printOutOption);
              options.libraryLanguage = p.value(printLibraryLanguageOption);
              // Checked only when given. When absent, libraryLanguage is the empty string and
              // isLibraryLanguage is not asked.
              if (p.isSet(printLibraryLanguageOption) && !fvlang::isLibraryLanguage(options.libraryLanguage))
                  throw UsageError(QStringLiteral("--library-language must name a language of the report library (a name "
                                                  "such as German, a type such as lgGerman or an extension such as deu), not %1")
                                       .arg(options.libraryLanguage));
              // Progress belongs on a terminal; a pipe or a log gets only the result.
              options.progress = isatty(fileno(stderr)) != 0;
              // The exact comparison works because deviceNamed answered the library's spelling.
              if (options.device == QStringLiteral("Printer")) {
                  options.printer = p.value(printerOption);
                  bool number = false;
                  // Only the Printer branch parses --copies and only checks that it is a number,
                  // e.g. "2x" throws. Its range is left to printReportToPrinter.
                  options.copies = p.value(copiesOption).toInt(&number);
                  if (!number)
                      throw UsageError(QStringLiteral("--copies must be a number, not %1").arg(p.value(copiesOption)));
                  options.pages = p.value(pagesOption);
                  return fvlang::printReportToPrinter(database, options, out, err);
              }
              // Every other device writes a file, named by --out or left empty for printReport to
              // choose.
              return fvlang::printReport(database, options, out, err);
          }}},
    };
    return table;
}

QString globalHelp()
{
    // Written by hand: no single parser knows every command. The command's own --help uses its
    // parser's text instead.
    QString text = QStringLiteral("Usage: fvlang [--database PATH|SERVER] COMMAND [options]\n\n"
                                  "The string database and its resource scripts.\n\nCommands:\n");
    for (const auto &[name, command] : commands())
        text += QStringLiteral("  %1%2\n").arg(name, -17).arg(QString::fromUtf8(command.summary));
    text += QStringLiteral("\nOptions:\n  --database PATH|SERVER  %1\n  -h, --help              Show this help; COMMAND --help shows "
                           "a command's.\n")
                .arg(databaseOption.description());
    return text;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    // The global part: options up to the command; everything after it belongs to the command.
    QCommandLineParser global;
    // After the first positional argument everything counts as positional. "fvlang --database
    // x.mdb export-rc --language lgFrench" gives rest = export-rc, --language, lgFrench, which
    // this parser does not try to read as its own options.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show help."));
    global.addOption(helpOption);
    global.addOption(databaseOption);
    // Fails for an option before the command that only a command knows, e.g. "fvlang --language
    // lgFrench export-rc".
    if (!global.parse(arguments))
        throw UsageError(global.errorText());
    const QStringList rest = global.positionalArguments();
    if (rest.isEmpty()) {
        // "fvlang --help" alone prints the list of commands. With a command after it, help is
        // shown for that command further down.
        if (global.isSet(helpOption)) {
            out << globalHelp();
            return fvlang::Done;
        }
        throw UsageError(QStringLiteral("no command given"));
    }
    // Command names are matched exactly, with letter case kept.
    const auto found = commands().find(rest.first());
    if (found == commands().end())
        throw UsageError(QStringLiteral("unknown command '%1'").arg(rest.first()));
    const Command &command = found->second;

    QCommandLineParser parser;
    // Each command gets a fresh parser that holds only its own options. An option of another
    // command after the name fails in parse().
    parser.setApplicationDescription(QString::fromUtf8(command.summary));
    parser.addOption(helpOption);
    if (command.usesDatabase)
        parser.addOption(databaseOption);
    if (command.addOptions)
        command.addOptions(parser);
    // QCommandLineParser treats the first entry as the program's name, so the program name goes in
    // front. The command name then stays the first positional argument, which mid(1) below drops.
    if (!parser.parse(QStringList{arguments.first()} + rest))
        throw UsageError(parser.errorText());
    // Either placement works: "fvlang --help export-rc" and "fvlang export-rc --help" both print
    // export-rc's help.
    if (parser.isSet(helpOption) || global.isSet(helpOption)) {
        // Qt's usage line names the program's path and no command: ours replaces it.
        const QString help = parser.helpText();
        out << "Usage: fvlang " << found->first << " [options]";
        for (const QString &name : command.positional)
            out << ' ' << name;
        // Drops Qt's first line, its usage line, up to the first newline and keeps the rest of its
        // help text. The usage line written above stands in its place.
        out << help.mid(help.indexOf(u'\n'));
        return fvlang::Done;
    }
    const QStringList args = parser.positionalArguments().mid(1);
    // The count must match positional exactly unless moreFiles is set. For import-po, positional
    // is empty and moreFiles lets any number of files through.
    if (args.size() != command.positional.size() && !command.moreFiles)
        throw UsageError(QStringLiteral("%1 takes %2 argument(s): %3")
                             .arg(found->first)
                             .arg(command.positional.size())
                             .arg(command.positional.isEmpty() ? QStringLiteral("none") : command.positional.join(u' ')));

    // folders.databaseFile is the default. It is replaced when --database is given, and only then
    // is the user's copy left unprepared.
    const plat::ProgramFolders folders = plat::thisProgramFolders();
    QString database = folders.databaseFile;
    // The command's own --database is checked first. In "fvlang --database a export-rc --database
    // b" the database is b.
    if (command.usesDatabase && parser.isSet(databaseOption)) {
        database = parser.value(databaseOption);
    } else if (global.isSet(databaseOption)) {
        // Also reached for commands that use no database; their run ignores the path.
        database = global.value(databaseOption);
    } else if (command.usesDatabase) {
        // An installed program's user works on a copy of the bundled database of their own.
        try {
            // Only on the default path: a database named on the command line is opened as given. A
            // failure here ends the run with Failed and the error's text on standard error.
            plat::prepareUserDatabase(folders);
        } catch (const plat::ProgramFolderError &error) {
            err << "fvlang: " << error.what() << Qt::endl;
            return fvlang::Failed;
        }
    }
    // The command's result becomes the process exit code through main. Any UsageError it throws
    // goes to main's handler.
    return command.run(parser, args, database, out, err);
}

// The handler that was installed before toolMessages; every message toolMessages keeps goes on to
// it.
QtMessageHandler qtMessages = nullptr;

// Qt notes on standard error that the desktop session's runtime folder is not set, as it is not
// under cron or in a container. The tool keeps nothing there, so the note tells its user nothing
// and would read as a problem of the run; every other message of Qt's gets through.
void toolMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Matched by the start of the text, and only at warning level. Any other message, even with
    // this wording at another level, passes through.
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    // Passed on only when there was a previous handler to pass it to.
    if (qtMessages)
        qtMessages(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // Installed before the application object exists, so messages Qt writes while starting up are
    // filtered too.
    qtMessages = qInstallMessageHandler(toolMessages);
    // Printing lays text out with fonts, which needs the GUI side of Qt; without a display it
    // runs on the offscreen platform. The other commands need neither.
    bool printing = false;
    // Any argument that reads exactly print, in any position, chooses the GUI application below.
    for (int i = 1; i < argc; ++i)
        printing = printing || std::strcmp(argv[i], "print") == 0;
    // An explicitly set QT_QPA_PLATFORM is left alone; only an empty or unset one is set to
    // offscreen.
    if (printing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication derives from QCoreApplication, so one pointer holds either. It must exist
    // before the application name is set and before QCoreApplication::arguments is read.
    std::unique_ptr<QCoreApplication> application =
        printing ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fvlang"));
    // Both streams flush when they are destroyed at the end of main, after run's result has been
    // taken as the return value.
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // QCoreApplication::arguments answers the arguments as Qt read them, with the program name
        // first. That is the form both parsers in run() expect.
        return run(QCoreApplication::arguments(), out, err);
    } catch (const UsageError &error) {
        // The message is followed by a pointer to the global help, for both a bad command line and
        // a refused option value.
        err << "fvlang: " << error.what() << "\nSee fvlang --help.\n";
        // Only UsageError is caught here. Commands report their own failures through the exit code
        // they return.
        return fvlang::Usage;
    }
}
