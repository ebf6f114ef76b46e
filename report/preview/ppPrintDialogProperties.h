// The printer's own settings for one job, behind the print dialog's Properties button: paper,
// orientation, two-sided printing, paper source and the further choices the printer's
// description offers (resolution, colour model ...). It edits the device settings of one
// printer, as the spooler describes it; the print dialog hands them to the printer setup once
// the user confirms.
//
// The last choices a user made are kept for the next run, in the user's configuration folder
// ($XDG_CONFIG_HOME/folvane/print.ini): the printer printed to, and per printer its two-sided
// printing, paper source and further choices. Paper and orientation belong to the report's
// layout, and copies to one run, so they are not carried over.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "platform/printing/DeviceSettings.h"
#include "platform/printing/Printers.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;

class TppPrinterPropertiesDialog : public QDialog {
public:
    TppPrinterPropertiesDialog(const plat::Capabilities &aCapabilities, const plat::DeviceSettings &aSettings,
                               QWidget *parent = nullptr);

    // The settings as the controls show them: the given ones with paper, orientation, duplex,
    // source and the further choices replaced. A further choice left at the printer's default
    // is not passed to the job.
    plat::DeviceSettings Settings() const;

private:
    plat::Capabilities FCapabilities;
    plat::DeviceSettings FSettings;
    QComboBox *FPaper = nullptr, *FOrientation = nullptr, *FDuplex = nullptr, *FSource = nullptr;
    std::vector<QComboBox *> FOptions; // aligned with FCapabilities.options
};

// The user's last choices, read from and written to the configuration file. Reading a missing
// or unreadable file gives nothing; a file that cannot be written is left as it was (a choice
// not remembered is no reason to stop printing).
QString ppLastPrinterChoice();
void ppRememberPrinterChoice(const QString &aPrinter);
// While the program runs: the printer last printed to from a report whose setup named
// `aReportPrinter` (empty when none was), so the dialog opens there again even for a report that
// names its own printer (or one that is not installed, which the setup replaces by the default).
QString ppSessionPrinterChoice(const QString &aReportPrinter);
void ppRememberSessionPrinterChoice(const QString &aReportPrinter, const QString &aPrinter);
// Two-sided printing, paper source and further choices of `aPrinter` (printerName and only
// those fields set); none when nothing was kept for it.
std::optional<plat::DeviceSettings> ppRememberedProperties(const QString &aPrinter);
void ppRememberProperties(const QString &aPrinter, const plat::DeviceSettings &aSettings);
