// The program: the application object, the report library's windows and printer device, the main
// window, the message loop until it closes.

#include "platform/ui/Guard.h"
#include "report/devices/ppPrinterDevice.h"
#include "report/preview/ppCancelDialog.h"
#include "report/preview/ppPrintDialog.h"
#include "report/preview/ppPrvDlg.h"
#include "translator/window/stStrDlg.h"

int main(int argc, char **argv)
{
    plat::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fvStringTranslator"));
    // The report finds its windows and the printer through the library's registries.
    ppRegisterPrintPreview();
    ppRegisterPrintDialog();
    ppRegisterCancelDialog();
    ppRegisterPrinterDevice();
    TstStringTranslatorDialog window;
    window.show();
    return QApplication::exec();
}
