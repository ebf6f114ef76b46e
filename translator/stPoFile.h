#pragma once
// gettext PO files of one string set, read and written by gettext's own library (libgettextpo),
// so that escapes, multi-line strings, flags, comments and obsolete entries are handled exactly
// as every gettext tool handles them.
//
// A unit is one entry: msgctxt the unit's key ("fvPrint:12"), msgid the English text, msgstr the
// translation (empty while untranslated), the flag "fuzzy" for a text waiting for review, and
// extracted comments ("#.") with the unit's notes and a last line "base-text <mark>" that keeps
// the mark of the stored text the entry was made from. The header names the string set
// (Project-Id-Version and X-String-Set), the language (Language, and X-Language-Name with the
// stored name), the UTF-8 charset and the program (X-Generator). A template (.pot) has no
// language and empty translations.

#include "translator/stTranslationFile.h"

// Writes `file` to `path` (UTF-8), replacing an earlier file only once the new one is complete;
// `revisionDate` is written as the header's PO-Revision-Date (POT-Creation-Date for a template),
// e.g. "2026-12-14 08:00+0000". Raises ETranslationFileError naming the file and the cause.
void stWritePoFile(const TstTranslationFile &file, const QString &path, const QString &revisionDate);

// Reads the PO file at `path`: its header's string set and language, and every entry that is not
// obsolete as a unit (the header and obsolete entries give none; a unit's Key is its msgctxt, its
// Line 0 as the library does not tell it). Texts in another charset than UTF-8 are converted as
// the header's charset says. A file that cannot be opened, or that gettext's reader refuses, raises
// ETranslationFileError listing each of the reader's messages as "<path>:<line>:<column>: text"
// (line and column where the reader gives them). A plural entry becomes a unit with a Problem.
// Safe from any thread: the library's error channel is process-wide, so reads and writes run one
// at a time.
TstTranslationFile stReadPoFile(const QString &path);
