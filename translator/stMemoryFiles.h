#pragma once
// Translation memory to and from files: importing TMX, PO and MO files into the memory and
// exporting one language's units as TMX, with the language tags (BCP 47, as those files write
// them) of the database's languages.
//
// A built-in language has its tag ("lgGerman" is de-DE, "lgPortugueseBrazil" pt-BR); a language
// a user added is tagged with its extension. TMX files hold many languages: the import takes the
// asked one's. PO and MO files hold one, named in their header, which picks the database's
// language unless the caller names it; their access keys marked with "_" come in marked with
// "&", as the string sets mark them (see stImportMemoryFile).

#include "translator/stMemory.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace plat::db {
class Connection;
}

// The tags under which `language` (stored with `extension`) is written and recognised; the
// first is the one written.
QStringList stMemoryLanguageTags(const QString &language, const QString &extension);

enum TstMemoryFileFormat { mfTmx, mfPo, mfMo };

// The format of a file: MO by its magic number, TMX by the name's .tmx ending or a first
// character '<', PO otherwise.
TstMemoryFileFormat stMemoryFileFormat(const QString &fileName);
QString stMemoryFileFormatName(TstMemoryFileFormat format);

struct TstMemoryFileImport {
    TstMemoryFileFormat Format = mfTmx;
    QString Language; // the database's language the units went to
    TstMemoryImport Count;
};

// Imports one file into `memory` in one transaction (all its units or none). A PO or MO
// message whose English marks one access key with "_" at the start of a word, and whose
// translation marks one with "_" too (neither holding "&"), comes in with both marks as "&". `language` is the
// database's language name as stored; empty, a PO or MO file's header picks it, and a TMX file
// or a header that names no language of the database (or several, "pt" for two Portuguese)
// raises EMemoryError saying to name one.
TstMemoryFileImport stImportMemoryFile(TstTranslationMemory &memory, plat::db::Connection &connection,
                                       const QString &fileName, const QString &language);

struct TstTmxExport {
    int64_t Written = 0;
    int64_t LeftOut = 0; // units with a character XML cannot carry (see TstTmxWriter::Add)
};

// Writes every unit of `language` as TMX 1.4 (English en-US to the language's first tag). The
// file is replaced only once complete.
TstTmxExport stExportTmx(const TstTranslationMemory &memory, plat::db::Connection &connection, const QString &language,
                    const QString &fileName);
