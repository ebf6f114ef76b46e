#pragma once
// Checks of a translation against its English text, with no window: the mistakes that would
// otherwise reach a resource module unnoticed. They warn and never refuse: a translation that
// fails a check is still stored. The window shows the problems of the current string beside the
// edit box and filters on them; fvlang check lists them for a whole language.
//
// An empty translation is not checked: it is a string still to be translated (the "Empty
// translation" filter finds those), not a faulty one.

#include "translator/stStringSet.h"

#include "platform/text/CodePage.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace plat::db {
class Connection;
}

// One kind of problem; each kind is reported at most once per string.
enum TstCheckKind {
    ckPlaceholders, // the <name> placeholders differ from the English ones
    ckAccelerator,  // the English has one & accelerator, the translation not exactly one
    ckBlanks,       // leading or trailing blanks differ from the English
    ckEnding,       // a trailing "..." or ":" of one text is missing in the other
    ckLineBreaks,   // a different number of line breaks
    ckLength,       // longer than the String column holds
    ckCodePage      // characters the Ansi code page cannot hold (they would be written as "?")
};

struct TstStringProblem {
    TstCheckKind Check;
    QString Reason; // for the translator, e.g. "<page> is missing"
};

struct TstCheckOptions {
    int32_t MaxLength = 150; // the String column's length, in UTF-16 code units
    // The code page of Ansi scripts; none when only Unicode scripts are written.
    std::optional<plat::CodePage> AnsiCodePage = plat::ansiCodePage();
};

// The short name of a check, as fvlang prints it ("placeholders", "accelerator", ...).
QString stCheckName(TstCheckKind check);

// The problems of `translation` measured against `english`, in the order of TstCheckKind.
QList<TstStringProblem> CheckTranslation(const QString &english, const QString &translation,
                                         const TstCheckOptions &options = {});

// One problem of a stored string.
struct TstStoredProblem {
    TppStringSetType StringSet;
    int32_t IDNo;
    QString English;
    QString Translation;
    TstStringProblem Problem;
};

// Checks every string of `language` in one set (or in all four, in set order), each set read
// with one query that pairs the translations with their English texts; strings in IDNo order.
// A string without an English row is checked against an empty English text.
std::vector<TstStoredProblem> CheckLanguage(plat::db::Connection &connection, const QString &language,
                                            std::optional<TppStringSetType> stringSet,
                                            const TstCheckOptions &options = {});
