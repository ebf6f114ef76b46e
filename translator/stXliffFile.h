#pragma once
// XLIFF 1.2 and 2.0 files, read and written with Qt's XML stream reader and writer: one <file>
// per string set (its name in `original`, and in `id` for 2.0), one unit per string (1.2
// <trans-unit>, 2.0 <unit>) whose id is the unit's key ("fvPrint:12") and whose resname (1.2) or
// name (2.0) is its IDNo, with <source>, <target> and the state, and the unit's notes as notes,
// the last of them "base-text <mark>" (the mark of the stored text the unit was made from).
//
// States written: 1.2 "translated" (with approved="yes"), "needs-review-translation",
// "needs-translation"; 2.0 "translated", and "initial" for the others (a text waiting for review
// keeps its target there). Read, a unit without a target text is untranslated; 1.2 "translated",
// "final" and "signed-off", or no state with approved="yes", and 2.0 "translated", "reviewed" and
// "final" are done; every other state is waiting for review.
//
// Texts keep every character: line breaks, tabs and blanks at either end (carriage returns are
// written as character references, which XML does not fold into line feeds). A character XML
// cannot hold at all (other control characters) is written as <cp hex="..."/> in 2.0; in 1.2 it
// cannot be written and the unit is refused by name. Read, 2.0 <cp> gives its character back,
// <mrk>, <g> and <pc> give their text, and other inline markup (placeholders of a tool) makes the
// unit one with a Problem rather than losing it silently.

#include "translator/stTranslationFile.h"

#include <QByteArray>

enum class TstXliffVersion { V12, V20 };

// The document for `files` (one <file> each; a file without language is a template without
// targets). Raises ETranslationFileError for a text the version cannot hold, naming the unit.
QByteArray stWriteXliff(const std::vector<TstTranslationFile> &files, TstXliffVersion version);
// Writes it to `path`, replacing an earlier file only once the new one is complete.
void stSaveXliffFile(const std::vector<TstTranslationFile> &files, TstXliffVersion version, const QString &path);

// Reads an XLIFF document of either version, named `fileName` in messages: one TstTranslationFile
// per <file> (Table from `original`, or 2.0 `id`; LanguageCode from the target language), its
// units in document order, wherever groups nest them, with the line each unit starts on. Bytes
// that are not well-formed XML, not XLIFF 1.2 or 2.0, or lack what a unit needs (an id, a
// source) raise ETranslationFileError as "<fileName>:<line>:<column>: what was wrong".
std::vector<TstTranslationFile> stReadXliff(const QByteArray &bytes, const QString &fileName);
std::vector<TstTranslationFile> stReadXliffFile(const QString &path);
