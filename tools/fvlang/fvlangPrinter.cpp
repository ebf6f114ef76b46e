// fvlang print --device Printer: the String Sets report sent to a queue of the print spooler.
// Done only once the spooler accepted the job; its number is printed.
#include "fvlangCommands.h"

#include "translator/stLanguageStore.h"
#include "translator/stReportDef.h"

#include "platform/db/dbConnection.h"
#include "platform/paths/ProgramFolders.h"
#include "report/base/ppPrintrList.h"
#include "report/devices/ppPrinterDevice.h"
#include "report/engine/ppReport.h"
#include "report/preview/ppTextToPageList.h"


#include <optional>

namespace fvlang {

int printReportToPrinter(const QString &database, const PrintOptions &options, QTextStream &out, QTextStream &err)
{
    try {
        QStringList pages;
        int32_t pagesFrom = 0;
        if (!options.pages.isEmpty() && !ppTextToPageList(options.pages, pages, true, pagesFrom))
            throw EFolvaneError(QStringLiteral("--pages %1 selects no page (page numbers go from 1 to %2)")
                                    .arg(options.pages)
                                    .arg(ppMaxSelectablePage));
        if (options.copies < 1 || options.copies > 999)
            throw EFolvaneError(QStringLiteral("--copies must be from 1 to 999, not %1").arg(options.copies));

        plat::db::Connection connection;
        try {
            connection.open(database);
        } catch (const plat::db::DbError &error) {
            throw EFolvaneError(QStringLiteral("cannot open the string database: %1").arg(error.message()));
        }
        // A language the database does not hold is a command line the tool does not accept, as
        // for the file devices: nothing is printed.
        const std::optional<QString> language = TstLanguageStore(connection).FindLanguage(options.language);
        if (!language) {
            err << "fvlang: Language " << options.language << " is not in the string database." << Qt::endl;
            return Usage;
        }
        TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(plat::thisProgramFolders().dataFolder));
        report.SetStringSet(options.stringSet);
        report.SetOrder(options.order);
        report.SetLanguage(*language);
        setLibraryLanguage(report.Report(), options.libraryLanguage);

        TppPrinterDevice device;
        TppPrinterSetup setup;
        setup.Assign(report.Report().PrinterSetup());
        // The report's own printer unless one is named ("Default" is the spooler's default). A
        // setup takes an unknown name for the default printer; a named queue must exist.
        if (!options.printer.isEmpty()) {
            if (options.printer != QStringLiteral("Default") && !ppPrinters()->PrinterInfo(options.printer))
                throw EPrintError(QStringLiteral("Printer \"%1\" is not known to the print spooler").arg(options.printer));
            setup.SetPrinterName(options.printer);
        }
        setup.SetCopies(options.copies);
        device.GetPrinter()->SetPrinterSetup(setup);
        if (!options.pages.isEmpty()) {
            device.SetPageSetting(psPageList);
            device.SetPageList(pages);
            device.PageRequest().SetPagesFrom(pagesFrom);
        }
        device.SetPublisher(&report.Report().Publisher());
        try {
            report.Report().PrintToDevices();
        } catch (...) {
            device.SetPublisher(nullptr);
            throw;
        }
        device.SetPublisher(nullptr);
        if (device.GetJobId() <= 0)
            throw EPrintError(QStringLiteral("No page of the report was selected: printer \"%1\" was sent no job").arg(device.GetPrinter()->PrinterDescription()));
        out << device.GetPrinter()->PrinterDescription() << '-' << device.GetJobId() << Qt::endl;
        return Done;
    } catch (const EFolvaneError &error) {
        err << "fvlang: " << error.Message() << Qt::endl;
    } catch (const plat::db::DbError &error) {
        err << "fvlang: " << error.message() << Qt::endl;
    } catch (const std::exception &error) {
        err << "fvlang: " << error.what() << Qt::endl;
    }
    return Failed;
}

} // namespace fvlang
