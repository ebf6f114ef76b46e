// The print dialog opening over the spooler the process is given (bench/print_dialog_bench.sh
// fills a private one with many queues): the time from creating the dialog for a report's printer
// to its window being shown with the printer list filled, beside a bare dialog holding a list of
// the same names (the floor of Qt's own widgets), in the same run; and the time until every
// printer's status has arrived (off the dialog's thread, it holds nothing). The printer list is
// read once before, as the report's printer setup has it when the Print button is pressed; that
// first read is timed too.
//
//   print_dialog_bench [opens]
#include "report/base/ppPrintr.h"
#include "report/preview/ppPrintDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void waitShown(QWidget &window)
{
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int statusesArrived(QComboBox &printers)
{
    int arrived = 0;
    for (int i = 0; i < printers.count(); ++i)
        arrived += printers.itemData(i, Qt::ToolTipRole).toString().isEmpty() ? 0 : 1;
    return arrived;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int opens = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QElapsedTimer clock;
    clock.start();
    const int queues = ppPrinters()->Count() - 2;
    const double listMs = clock.nsecsElapsed() / 1e6;

    std::vector<double> dialog, bare, statuses;
    for (int i = 0; i < opens; ++i) {
        {
            TppPrinter printer;
            clock.restart();
            TppPrintDialog d;
            d.Printer = &printer;
            d.Show();
            waitShown(d);
            dialog.push_back(clock.nsecsElapsed() / 1e6);
            auto *printers = d.findChild<QComboBox *>(QStringLiteral("cbxPrinters"));
            while (statusesArrived(*printers) < printers->count() && clock.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            statuses.push_back(clock.nsecsElapsed() / 1e6);
        }
        {
            clock.restart();
            QDialog d;
            auto *layout = new QVBoxLayout(&d);
            auto *list = new QComboBox(&d);
            for (const QString &name : ppPrinters()->PrinterNames())
                list->addItem(name);
            layout->addWidget(list);
            d.show();
            waitShown(d);
            bare.push_back(clock.nsecsElapsed() / 1e6);
        }
    }
    std::printf("queues: %d; first read of the printer list: %.1f ms\n", queues, listMs);
    std::printf("print dialog shown, first: %.1f ms, median of %d: %.1f ms (goal: 300 ms)\n", dialog.front(), opens,
                median(dialog));
    std::printf("bare dialog with the same list:   %.1f ms; ratio %.2f\n", median(bare), median(dialog) / median(bare));
    std::printf("every printer's status arrived:   %.1f ms\n", median(statuses));
    return 0;
}
