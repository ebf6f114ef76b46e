/*
 * Folds text so that matching ignores letter case and accents, and offers the same folding to
 * SQLite as a one-argument scalar function. foldForSearch only lowercases text that is pure ASCII.
 * Other text is decomposed to NFD, its non-spacing, spacing-combining and enclosing marks are
 * dropped, and the rest is case-folded. searchFold is the engine's callback: NULL stays NULL, and
 * any other value is folded as its UTF-8 text. registerSearchFunctions installs it on each handle.
 */
#include "platform/db/dbSearch.h"

#include "platform/db/dbError.h"

#include <sqlite3.h>

namespace plat::db {

namespace {

bool isPlainAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

void searchFold(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // sqlite3_value_text comes before sqlite3_value_bytes, so the byte count describes the
    // converted text, even for a number or a blob argument.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    const int length = sqlite3_value_bytes(arguments[0]);
    const QByteArray folded = foldForSearch(QString::fromUtf8(text, length)).toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, because `folded` is freed when the
    // callback returns.
    sqlite3_result_text64(context, folded.constData(), static_cast<sqlite3_uint64>(folded.size()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

} // namespace

QString foldForSearch(QStringView text)
{
    // Most strings are plain ASCII: lower case is their whole folding.
    if (isPlainAscii(text))
        return text.toString().toLower();
    // For "Éte", NFD gives E, U+0301, t and e; the mark is dropped and case folding yields "ete".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            kept += c;
    }
    return kept.toCaseFolded();
}

void registerSearchFunctions(sqlite3 *handle)
{
    // SQLITE_DETERMINISTIC lets the engine treat equal inputs as giving equal results.
    if (sqlite3_create_function_v2(handle, searchFoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &searchFold, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_extended_errcode(handle));
}

} // namespace plat::db
