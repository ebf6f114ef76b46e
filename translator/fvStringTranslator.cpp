// The program: the application object, the main window, the message loop until it closes.

#include "platform/ui/Guard.h"
#include "translator/stStrDlg.h"

int main(int argc, char **argv)
{
    plat::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("fvStringTranslator"));
    TstStringTranslatorDialog window;
    window.show();
    return QApplication::exec();
}
