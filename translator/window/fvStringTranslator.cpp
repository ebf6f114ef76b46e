// The program: the application object, the report library's windows and printer device, the
// user's folders (an installed program's user starts on a copy of the bundled database), the
// main window, the message loop until it closes.

#include "platform/paths/ProgramFolders.h"
#include "platform/ui/Guard.h"
#include "report/devices/ppPrinterDevice.h"
#include "report/preview/ppCancelDialog.h"
#include "report/preview/ppPrintDialog.h"
#include "report/preview/ppPreviewSettings.h"
#include "report/preview/ppPrvDlg.h"
#include "translator/window/stStrDlg.h"

#include <QIcon>

#include <cstdio>
#include <cstring>

namespace {

// The manual page is made from this text, so the two never disagree.
const char *const helpText =
    "Usage: fvStringTranslator [options]\n"
    "\n"
    "Translate the user-interface strings of the Folvane report library in a window\n"
    "over the string database: string set by string set, with find, a filter for\n"
    "the strings still to do, marks, checks of placeholders and accelerators, the\n"
    "screenshots that show where a string appears, resource scripts for each\n"
    "language, PO and XLIFF files for translation tools out and back in, and the\n"
    "String Sets report with preview and printing.\n"
    "\n"
    "The database is Databases/fvLang.mdb beside the program when that folder is\n"
    "writable there; an installed program gives each user a copy of the bundled\n"
    "database, $XDG_DATA_HOME/folvane/fvLang.mdb, and keeps the window's settings in\n"
    "$XDG_CONFIG_HOME/folvane/fvLang.ini. A Connection= line in the settings'\n"
    "[Database] section names another file or a PostgreSQL server instead.\n"
    "\n"
    "Options:\n"
    "  -h, --help  Show this help and exit.\n";

} // namespace

int main(int argc, char **argv)
{
    // Help needs no display, so it is answered before the application connects to one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(helpText, stdout);
            return 0;
        }
    }
    plat::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fvStringTranslator"));
    // Ties the windows to the menu entry and its icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.folvane.StringTranslator"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.folvane.StringTranslator")));
    // The report finds its windows and the printer through the library's registries.
    ppRegisterPrintPreview();
    ppRegisterPrintDialog();
    ppRegisterCancelDialog();
    ppRegisterPrinterDevice();
    // A database that cannot be made is shown here; the window then says what it cannot open,
    // unless the settings name a server.
    const plat::ProgramFolders folders = plat::thisProgramFolders();
    plat::guardUi([&] { plat::prepareUserDatabase(folders); });
    // The preview keeps its zoom, page display and place in the file the main window keeps its
    // state in (beside the program, or in the user's configuration folder when installed).
    ppSetPreviewSettingsFile(folders.iniFile);
    TstStringTranslatorDialog window(folders);
    window.show();
    return QApplication::exec();
}
