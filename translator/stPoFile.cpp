/*
 * Reads and writes PO files through libgettextpo, turning the units of a TstTranslationFile into
 * messages and back. Both entry points run their library work inside withLibrary, which takes a
 * process-wide mutex and points `running` at a PoDiagnostics so the plain C error handlers can
 * append located messages; the errors are raised only once the library has returned. Writing
 * builds a header message and one message per unit, lets the library write a temporary file, then
 * copies its bytes to the target. Reading takes the charset from the header's Content-Type,
 * converts every text through one Charset, and turns the messages of every domain into units.
 */
#include "translator/stPoFile.h"

#include "platform/resources/RcFile.h"

#include <QFile>
#include <QTemporaryFile>

#include <gettext-po.h>
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// libgettextpo reports through handlers it keeps in process-wide variables, so one read or
// write at a time; the handlers add to the diagnostics of the call that runs.
std::mutex poLibrary;

// The call's own path stands in for the file name whenever the library reports without one.
struct PoDiagnostics {
    QString path;
    QStringList errors;
};
// Points at the diagnostics of the running call only while withLibrary holds the mutex; it is null
// otherwise, and the handlers then drop what they are given.
PoDiagnostics *running = nullptr;

QString located(const char *filename, size_t line, size_t column, const char *text)
{
    QString where = filename && *filename ? QFile::decodeName(filename) : running->path;
    if (line != size_t(-1) && line != 0) {
        where += QLatin1Char(':') + QString::number(line);
        if (column != size_t(-1))
            where += QLatin1Char(':') + QString::number(column);
    }
    return where + QStringLiteral(": ") + QString::fromUtf8(text).trimmed();
}

// Errors are collected and raised once the library has returned: an exception must not unwind
// through its C frames, which would leave its file open. Its reader reports every problem as an
// error and then, as "fatal", only the count of them before it returns the catalog it read; the
// count adds nothing to the list. Warnings (a header without charset) do not stop the work.
void onError(int severity, po_message_t, const char *filename, size_t line, size_t column, int, const char *text)
{
    if (severity == PO_SEVERITY_WARNING || !running)
        return;
    // A fatal report that names a file, or one that comes with no earlier error, is kept, so a
    // read that fails some other way still reports something.
    if (severity == PO_SEVERITY_FATAL_ERROR && !running->errors.isEmpty() && !filename)
        return;
    running->errors << located(filename, line, column, text);
}

// A report about two places becomes one entry, with the second place in parentheses; fatal reports
// are not filtered here.
void onError2(int severity, po_message_t, const char *filename1, size_t line1, size_t column1, int, const char *text1,
              po_message_t, const char *filename2, size_t line2, size_t column2, int, const char *text2)
{
    if (severity == PO_SEVERITY_WARNING || !running)
        return;
    running->errors << located(filename1, line1, column1, text1) + QStringLiteral(" (")
                           + located(filename2, line2, column2, text2) + QLatin1Char(')');
}

// Passed to both po_file_read and po_file_write, so every report from either reaches onError or
// onError2.
const po_xerror_handler handler{onError, onError2};

// Runs `work` with the library's handlers reporting into `diagnostics`.
template <typename Work>
auto withLibrary(PoDiagnostics &diagnostics, Work work)
{
    // The lock is taken before `running` is set. Reset is declared after it, so it is destroyed
    // first: `running` is cleared while the lock is still held, on a normal return and when `work`
    // throws alike.
    const std::lock_guard lock(poLibrary);
    running = &diagnostics;
    struct Reset {
        ~Reset() { running = nullptr; }
    } reset;
    return work();
}

// These deleters let unique_ptr free the library's file and iterator on every exit path, including
// exceptions thrown inside the work lambdas.
struct FileFree {
    void operator()(po_file_t file) const { po_file_free(file); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, FileFree>;
struct IteratorFree {
    void operator()(po_message_iterator_t iterator) const { po_message_iterator_free(iterator); }
};
using PoIterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorFree>;

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// An empty Language marks a template: it gets POT-Creation-Date instead of PO-Revision-Date and no
// X-Language-Name. The string set's name goes into both Project-Id-Version and X-String-Set.
QString headerText(const TstTranslationFile &file, const QString &revisionDate)
{
    const bool templateFile = file.Language.isEmpty();
    QString header;
    header += QStringLiteral("Project-Id-Version: Folvane report library %1\n").arg(file.Table);
    header += (templateFile ? QStringLiteral("POT-Creation-Date: ") : QStringLiteral("PO-Revision-Date: ")) + revisionDate
              + QLatin1Char('\n');
    // The translation tools fill in who translated; gettext's checks want the fields present.
    header += QStringLiteral("Last-Translator: \nLanguage-Team: \n");
    header += QStringLiteral("Language: %1\n").arg(file.LanguageCode);
    header += QStringLiteral("MIME-Version: 1.0\n"
                             "Content-Type: text/plain; charset=UTF-8\n"
                             "Content-Transfer-Encoding: 8bit\n"
                             "X-Generator: Folvane String Translator\n");
    // X-String-Set, X-Language-Name and Language are the fields stReadPoFile reads back into
    // Table, Language and LanguageCode.
    header += QStringLiteral("X-String-Set: %1\n").arg(file.Table);
    if (!templateFile)
        header += QStringLiteral("X-Language-Name: %1\n").arg(file.Language);
    return header;
}

// Converts the library's texts, which keep the file's charset, to QString.
class Charset {
public:
    // Names are compared after toUpper, so "utf-8" also needs no converter; FConverter then stays
    // iconv_t(-1) and text() decodes the bytes as UTF-8 directly. Any other name opens an iconv
    // converter to UTF-8, and a name iconv does not know raises ETranslationFileError.
    Charset(const QString &name, const QString &path)
    {
        const QString upper = name.toUpper();
        // "CHARSET" is the placeholder of a template nobody filled in: ASCII, which UTF-8 reads.
        if (upper.isEmpty() || upper == QLatin1String("UTF-8") || upper == QLatin1String("CHARSET")
            || upper == QLatin1String("ASCII") || upper == QLatin1String("US-ASCII"))
            return;
        FConverter = iconv_open("UTF-8", name.toLatin1().constData());
        if (FConverter == iconv_t(-1))
            throw ETranslationFileError(QStringLiteral("%1: the charset %2 of its header is not known").arg(path, name));
    }
    ~Charset()
    {
        if (FConverter != iconv_t(-1))
            iconv_close(FConverter);
    }
    // Copying is deleted so that the iconv handle is closed exactly once.
    Charset(const Charset &) = delete;
    Charset &operator=(const Charset &) = delete;

    // A null pointer, such as a message without msgctxt, gives an empty string.
    QString text(const char *bytes, const QString &path) const
    {
        if (!bytes)
            return {};
        if (FConverter == iconv_t(-1))
            return QString::fromUtf8(bytes);
        size_t left = std::strlen(bytes);
        // This leaves room for four UTF-8 bytes per input byte plus four spare; for example, 10
        // input bytes get 44.
        QByteArray out(qsizetype(left * 4 + 4), Qt::Uninitialized);
        char *in = const_cast<char *>(bytes);
        char *to = out.data();
        size_t room = size_t(out.size());
        // Resets the converter's shift state, because one Charset converts many texts in turn.
        iconv(FConverter, nullptr, nullptr, nullptr, nullptr);
        // An invalid or incomplete sequence anywhere in the text raises, with the cause taken from
        // errno.
        if (iconv(FConverter, &in, &left, &to, &room) == size_t(-1))
            throw ETranslationFileError(QStringLiteral("%1: a text cannot be converted from the header's charset: %2")
                                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        // `to` has advanced past the written bytes, so truncating drops the room that was not
        // used.
        out.truncate(qsizetype(to - out.data()));
        return QString::fromUtf8(out);
    }

private:
    iconv_t FConverter = iconv_t(-1);
};

// po_header_field returns a malloc'd copy, or null when the field is missing; the copy is freed
// only after conversion, and a missing field gives an empty string.
QString headerField(const char *header, const char *field, const Charset &charset, const QString &path)
{
    if (!header)
        return {};
    char *value = po_header_field(header, field);
    const QString text = charset.text(value, path).trimmed();
    std::free(value);
    return text;
}

// For "text/plain; charset=ISO-8859-1" this gives "ISO-8859-1": 8 is the length of "charset=", and
// section stops at the next ';'. The value is read as Latin-1 because the charset is not yet
// known. A missing field or charset gives an empty name, which Charset reads as UTF-8.
QString charsetOf(const char *header)
{
    if (!header)
        return {};
    char *type = po_header_field(header, "Content-Type");
    const QString contentType = QString::fromLatin1(type);
    std::free(type);
    const qsizetype at = contentType.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : contentType.mid(at + 8).section(u';', 0, 0).trimmed();
}

} // namespace

void stWritePoFile(const TstTranslationFile &file, const QString &path, const QString &revisionDate)
{
    // The library writes to a path of its own choosing only; it writes a temporary file, whose
    // bytes then replace the target at once.
    QTemporaryFile scratch;
    // Opening creates the file and fixes its name. Closing lets the library open it by path, while
    // QTemporaryFile still removes it when `scratch` goes out of scope.
    if (!scratch.open())
        throw ETranslationFileError(QStringLiteral("Cannot write %1: no temporary file: %2").arg(path, scratch.errorString()));
    scratch.close();

    PoDiagnostics diagnostics{path, {}};
    withLibrary(diagnostics, [&] {
        const PoFile po(po_file_create());
        {
            const PoIterator iterator(po_message_iterator(po.get(), nullptr));
            // The header is the entry with an empty msgid, which is how stReadPoFile recognises
            // and skips it.
            po_message_t header = po_message_create();
            po_message_set_msgid(header, "");
            po_message_set_msgstr(header, utf8(headerText(file, revisionDate)).constData());
            po_message_insert(iterator.get(), header);
            for (const TstTranslationUnit &unit : file.Units) {
                po_message_t message = po_message_create();
                // msgctxt carries the key stUnitKey builds from Table and IDNo; stParseUnitKey
                // takes it apart again on read.
                po_message_set_msgctxt(message, utf8(stUnitKey(unit.Table, unit.IDNo)).constData());
                po_message_set_msgid(message, utf8(unit.Source).constData());
                // An Untranslated unit writes an empty msgstr whatever its Target holds. On read,
                // an empty target gives Untranslated again.
                po_message_set_msgstr(message, utf8(unit.State == TstUnitState::Untranslated ? QString() : unit.Target).constData());
                po_message_set_fuzzy(message, unit.State == TstUnitState::NeedsReview);
                // Notes come first and the base-mark line last, joined by newlines; stTakeComments
                // receives them split again on read.
                QStringList comments = unit.Notes;
                if (!unit.BaseMark.isEmpty())
                    comments << stBaseMarkNote(unit.BaseMark);
                if (!comments.isEmpty())
                    po_message_set_extracted_comments(message, utf8(comments.join(u'\n')).constData());
                po_message_insert(iterator.get(), message);
            }
        }
        // The result of po_file_write is not checked; its failures arrive through `handler` in
        // diagnostics.errors.
        po_file_write(po.get(), QFile::encodeName(scratch.fileName()).constData(), &handler);
    });
    // The target is untouched at this point, since the scratch bytes are copied to it only
    // afterwards.
    if (!diagnostics.errors.isEmpty())
        throw ETranslationFileError(QStringLiteral("Cannot write %1: %2").arg(path, diagnostics.errors.join(QStringLiteral("; "))));
    try {
        plat::saveFileSafely(path, plat::readWholeFile(scratch.fileName()));
    } catch (const plat::RcFileError &error) {
        throw ETranslationFileError(QString::fromStdString(error.what()));
    }
}

TstTranslationFile stReadPoFile(const QString &path)
{
    TstTranslationFile file;
    file.FileName = path;
    PoDiagnostics diagnostics{path, {}};
    withLibrary(diagnostics, [&] {
        // Cleared so that strerror describes what the open left behind rather than an earlier
        // errno.
        errno = 0;
        const PoFile po(po_file_read(QFile::encodeName(path).constData(), &handler));
        // This throws inside the lambda; Reset clears `running` and the lock is released as the
        // exception leaves withLibrary.
        if (!po)
            throw ETranslationFileError(
                QStringLiteral("Cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        // When the reader has reported errors, the catalog is not walked; the errors are raised
        // after withLibrary returns.
        if (!diagnostics.errors.isEmpty())
            return;
        // The header of the default domain; null when the file has none, which charsetOf and
        // headerField accept.
        const char *header = po_file_domain_header(po.get(), nullptr);
        const Charset charset(charsetOf(header), path);
        file.Table = headerField(header, "X-String-Set", charset, path);
        file.Language = headerField(header, "X-Language-Name", charset, path);
        file.LanguageCode = headerField(header, "Language", charset, path);
        // The units of every domain go into one list, in the reader's order.
        for (const char *const *domain = po_file_domains(po.get()); domain && *domain; ++domain) {
            const PoIterator iterator(po_message_iterator(po.get(), *domain));
            while (po_message_t message = po_next_message(iterator.get())) {
                const char *context = po_message_msgctxt(message);
                // An entry with an empty msgid is dropped only when it also has no context, so a
                // keyed entry with an empty English text still becomes a unit.
                if (po_message_is_obsolete(message) || (!context && !*po_message_msgid(message)))
                    continue;
                TstTranslationUnit unit;
                unit.Key = charset.text(context, path);
                // A key that does not parse leaves Table and IDNo at their defaults, while Key
                // keeps the text.
                if (const std::optional<TstUnitKey> key = stParseUnitKey(unit.Key)) {
                    unit.Table = key->Table;
                    unit.IDNo = key->IDNo;
                }
                unit.Source = charset.text(po_message_msgid(message), path);
                unit.Target = charset.text(po_message_msgstr(message), path);
                if (po_message_msgid_plural(message))
                    unit.Problem = QStringLiteral("it has plural forms, which a string of the database cannot hold");
                // An empty target is Untranslated even when the entry is fuzzy; a non-empty fuzzy
                // one is NeedsReview.
                unit.State = unit.Target.isEmpty()        ? TstUnitState::Untranslated
                             : po_message_is_fuzzy(message) ? TstUnitState::NeedsReview
                                                            : TstUnitState::Translated;
                // An entry without extracted comments gives a list holding one empty string.
                stTakeComments(unit, charset.text(po_message_extracted_comments(message), path).split(u'\n'));
                file.Units.push_back(std::move(unit));
            }
        }
    });
    if (!diagnostics.errors.isEmpty())
        throw ETranslationFileError(diagnostics.errors.join(u'\n'));
    return file;
}
