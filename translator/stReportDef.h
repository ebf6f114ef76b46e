// The String Sets report as the translator prints it: the stored definition ("stReport.fvr"
// beside the program), the query that feeds it, the pipeline with its three fields, and the
// captions that follow the chosen string set and order. The print dialog and fvlang print both
// build their report here, so both list the same rows under the same captions.
#pragma once

#include "translator/stRCFiles.h"
#include "translator/stStringSet.h"

#include "platform/db/dbDataSource.h"
#include "platform/db/dbQuery.h"
#include "platform/streaming/Component.h"

#include <QString>
#include <memory>

class TppDBPipeline;
class TppReport;
class TppComponent;
class TppLabel;

namespace plat::db {
class Connection;
}

class TstStringSetsReport {
public:
    // Reads the definition; plat::StreamError naming the line when it is damaged, EFolvaneError
    // when the file cannot be read. The query reads the database of `connection` (which must
    // outlive this) ahead, through a read-only connection of its own on a thread of its own: a
    // preview generating on its worker thread walks the rows without the window's connection,
    // and the first page waits for the first rows only.
    TstStringSetsReport(plat::db::Connection &connection, const QString &definitionFile);
    ~TstStringSetsReport();
    TstStringSetsReport(const TstStringSetsReport &) = delete;
    TstStringSetsReport &operator=(const TstStringSetsReport &) = delete;

    // The definition file in the program's folder.
    static QString DefinitionFile(const QString &programFolder);

    // "from <table>" and the table name in header and footer.
    void SetStringSet(TppStringSetType aStringSet);
    // "order by 1" (by string, without regard to letter case) or "order by idno", and
    // "Ordered by String" / "Ordered by ID No." in header and footer.
    void SetOrder(TstStringOrder aOrder);
    // The language whose rows are listed (bound as a parameter, never pasted into the text) and
    // the caption that names it: "English Strings" for lgCustom (the bundled database keeps a copy
    // of the English texts there, which the dialog lists) and lgEnglish, "<name> Strings" else.
    void SetLanguage(const QString &aLanguage);
    const QString &Language() const { return FLanguage; }

    // The paper the list is printed on, in microns; the bars, the page numbers and the string
    // column follow the printable width, so nothing runs past the right margin.
    void SetPaper(const QString &aPaperName, int32_t aWidth, int32_t aHeight);
    // The default printer's paper when it is A4 or Letter, else the one of the user's locale.
    void UseDefaultPaper();

    TppReport &Report() { return *FReport; }
    TppDBPipeline &Pipeline() { return *FPipeline; }
    plat::db::Query &Query() { return FQuery; }

private:
    TppLabel *label(const char *name) const;
    TppComponent *component(const char *name) const;
    // The print job's name: the set and the order ("fvPrint - Ordered by String").
    void nameDocument();

    plat::Component FForm; // the naming scope of the definition's components
    plat::db::Query FQuery;
    plat::db::DataSource FSource;
    std::unique_ptr<TppDBPipeline> FPipeline;
    std::unique_ptr<TppReport> FReport;
    QString FLanguage = QStringLiteral("lgCustom");
};
