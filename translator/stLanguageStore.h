#pragma once
// The languages of the string database, with no window: the catalogue (the languages the
// database holds and their extensions), and adding and deleting a language. The main window and
// the command-line tool both work through this unit on their own connection; the window keeps
// only the orchestration of its controls (suspending them, the hourglass, the menu).
//
// Language names and extensions always travel as bound parameters, so any text (a single quote
// included) is stored and found as it is. Adding and deleting are each one transaction over the
// four string sets: either every set changes or none does.

#include "report/base/ppTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace plat::db {
class Connection;
}

// A language that cannot be added as asked (a name or extension already present, or empty).
// The message is the one shown to the user in an error box.
class ELanguageError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

class TstLanguageStore {
public:
    // The connection must be open and outlive the store.
    explicit TstLanguageStore(plat::db::Connection &connection);

    // The catalogue: the distinct pairs of language and extension of the IDE string set, by
    // name with ASCII letter case ignored (as the file's index orders them), then by extension
    // (a name stored with two extensions appears twice); the same order on every engine. Both
    // lists are cleared first; a null value gives the empty string.
    void UpdateLanguageList(QStringList &languageList, QStringList &extensionList) const;

    // The extension stored for the language (letter case of the name ignored, as the database
    // compares names); the empty string when there is none.
    QString GetLanguageExtForName(const QString &name) const;

    // The language's name as the catalogue spells it, found through the index (names compared
    // as the database compares them, letter case ignored); none when the catalogue lacks it.
    std::optional<QString> FindLanguage(const QString &name) const;

    // The name a language is shown by: the display name of a built-in language ("lgFrench" ->
    // "French"), any other name as it is.
    static QString DisplayName(const QString &name);

    // The fourteen built-in language names ("lgDefault" ... "lgCustom").
    static const QStringList &GetDefaultLanguageList();
    // Appends to `list` every name of `languageList` that is not a built-in name (letter case
    // ignored), in list order: the languages a user may delete.
    static void CreateCustomLanguageList(const QStringList &languageList, QStringList &list);

    // Why a name or an extension cannot be given to a new language, as shown to the user; none
    // when it can (the catalogue is not consulted). A name must not be empty, begin or end with
    // a blank, hold control characters (line breaks, tabs) or exceed the column's 40
    // characters; an extension is a plain file-name part: letters, digits, "_" and "-", at most
    // 255 characters.
    static std::optional<QString> NameProblem(const QString &name);
    static std::optional<QString> ExtensionProblem(const QString &extension);
    // Why the pair cannot be added to a catalogue of `languages` and `extensions`: the name's
    // problem first, then the extension's, then a name or extension already present (letter
    // case ignored).
    static std::optional<QString> AddProblem(const QString &name, const QString &extension,
                                             const QStringList &languages, const QStringList &extensions);

    // Copies every English row of the four string sets under the new name and extension
    // (String as in English, Translated false, ScreenShot empty), in one transaction.
    // Refused with ELanguageError, nothing changed, when NameProblem or ExtensionProblem
    // object, or the name or extension is already in the catalogue (letter case ignored); the
    // name is checked first. Two programs adding at the same moment run one after the other,
    // so the second is refused the same way. A database failure part-way rolls the whole copy
    // back and is raised as plat::db::DbError.
    // Answers the number of rows added over the four sets.
    int64_t AddNewLanguage(const QString &name, const QString &extension);

    // Deletes the language's rows from the four string sets (names compared as the database
    // compares them, letter case ignored) in one transaction; a failure rolls back every
    // delete and is raised. fvScreenShot has no language and is not touched. Answers the number
    // of rows deleted over the four sets (0 when the language has no rows).
    int64_t DeleteLanguage(const QString &name);

    // The source language every new language starts from.
    static constexpr const char *EnglishLanguage = "lgEnglish";

private:
    // Runs `work` in one transaction: committed when it returns, rolled back when it throws.
    template <typename Work>
    auto inTransaction(Work work);

    plat::db::Connection &FConnection;
};
