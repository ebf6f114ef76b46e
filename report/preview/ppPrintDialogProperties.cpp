/*
 * Offers a printer's paper, orientation, two-sided printing, paper source and its own options,
 * starting from given device settings; Settings() returns those settings with the choices written
 * in. The free functions remember choices. The last confirmed printer and each printer's
 * two-sided, source and option values go to an ini file in the user's config folder. For the
 * running program only, a map keyed by the printer a report named gives the printer that was used.
 * An unreadable choices file gives no remembered value, and a failed write is dropped.
 */
#include "report/preview/ppPrintDialogProperties.h"

#include "platform/ini/IniFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHash>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <mutex>

namespace {

using DS = plat::DeviceSettings;

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Falls back to the first item when no item carries the data, so a remembered or default value the
// printer no longer offers still leaves a choice shown.
void select(QComboBox *box, const QVariant &data)
{
    const int index = box->findData(data);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

QString choicesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/folvane/print.ini");
}

const QString kLast = QStringLiteral("Last");

QString printerSection(const QString &printer)
{
    return QStringLiteral("Printer ") + printer;
}

// An IniError from opening the file becomes an empty result, and every caller then reads or writes
// nothing.
std::optional<plat::IniFile> readChoices()
{
    try {
        return plat::IniFile(choicesFile());
    } catch (const plat::IniError &) {
        return std::nullopt;
    }
}

void writeChoices(const plat::IniFile &ini)
{
    // The folder is created first so that the very first write into a fresh config location can
    // succeed.
    QDir().mkpath(QFileInfo(ini.fileName()).absolutePath());
    try {
        ini.updateFile();
    } catch (const plat::IniError &) {
        // Not remembered; the print run itself is not affected.
    }
}

} // namespace

// Every combo stores a code or keyword as item data rather than relying on its text, which is what
// Settings() reads back.
TppPrinterPropertiesDialog::TppPrinterPropertiesDialog(const plat::Capabilities &aCapabilities,
                                                       const plat::DeviceSettings &aSettings, QWidget *parent)
    : QDialog(parent), FCapabilities(aCapabilities), FSettings(aSettings)
{
    setObjectName(QStringLiteral("ppPrinterProperties"));
    setWindowTitle(aCapabilities.printer);
    auto *main = new QVBoxLayout(this);
    auto *job = new QFormLayout;
    main->addLayout(job);

    FPaper = combo(this, "cbxPaper");
    const plat::Paper *current = aSettings.has(DS::FieldPaperSize) ? aCapabilities.paperByCode(aSettings.paperSize) : nullptr;
    // A "Custom" entry is added when the settings name no paper, a code the printer lacks, or the
    // user size. Its label comes from the settings in tenths of a millimetre: 2100 x 2970 shows
    // "Custom 210 x 297 mm". The printer's own user-size entry is skipped below, so only one
    // custom entry exists.
    if (!current || current->code == plat::PaperUser)
        FPaper->addItem(QStringLiteral("Custom %1 x %2 mm").arg(aSettings.paperWidth / 10.0).arg(aSettings.paperLength / 10.0),
                        int(plat::PaperUser));
    for (const plat::Paper &paper : aCapabilities.papers)
        if (paper.code != plat::PaperUser)
            FPaper->addItem(paper.name, paper.code);
    select(FPaper, current && current->code != plat::PaperUser ? current->code : int(plat::PaperUser));
    job->addRow(QStringLiteral("&Paper:"), FPaper);

    FOrientation = combo(this, "cbxOrientation");
    FOrientation->addItem(QStringLiteral("Portrait"), int(DS::OrientPortrait));
    FOrientation->addItem(QStringLiteral("Landscape"), int(DS::OrientLandscape));
    select(FOrientation, int(aSettings.orientation));
    job->addRow(QStringLiteral("&Orientation:"), FOrientation);

    FDuplex = combo(this, "cbxDuplex");
    FDuplex->addItem(QStringLiteral("One-sided"), int(DS::DuplexSimplex));
    FDuplex->addItem(QStringLiteral("Two-sided, long edge"), int(DS::DuplexVertical));
    FDuplex->addItem(QStringLiteral("Two-sided, short edge"), int(DS::DuplexHorizontal));
    // A printer without two-sided printing shows one-sided, disabled, so Settings() writes simplex
    // for it.
    select(FDuplex, aCapabilities.duplex ? int(aSettings.duplex) : int(DS::DuplexSimplex));
    FDuplex->setEnabled(aCapabilities.duplex);
    job->addRow(QStringLiteral("T&wo-sided:"), FDuplex);

    FSource = combo(this, "cbxSource");
    for (const plat::Bin &bin : aCapabilities.bins)
        FSource->addItem(bin.name, bin.code);
    // With no bins there is a single disabled "Default" entry, and Settings() then leaves the
    // source untouched.
    if (FSource->count() == 0)
        FSource->addItem(QStringLiteral("Default"), int(plat::BinAuto));
    const plat::Bin *defaultBin = nullptr;
    // No break, so when several bins carry the default keyword the last one wins.
    for (const plat::Bin &bin : aCapabilities.bins)
        if (bin.keyword == aCapabilities.defaultBin)
            defaultBin = &bin;
    // The settings' own source counts only if the printer knows that code. Otherwise the printer's
    // default bin is used, otherwise automatic.
    select(FSource, aSettings.has(DS::FieldDefaultSource) && aCapabilities.binByCode(aSettings.defaultSource)
                        ? int(aSettings.defaultSource)
                        : defaultBin ? defaultBin->code : int(plat::BinAuto));
    FSource->setEnabled(!aCapabilities.bins.empty());
    job->addRow(QStringLiteral("Paper &source:"), FSource);

    // One combo per printer option, in capability order. FOptions[i] must stay paired with
    // options[i], because Settings() indexes both together.
    if (!aCapabilities.options.empty()) {
        auto *more = new QGroupBox(QStringLiteral("Printer options"), this);
        auto *form = new QFormLayout(more);
        for (const plat::PrinterOption &option : aCapabilities.options) {
            auto *box = combo(more, "cbxOption");
            box->setObjectName(QStringLiteral("cbxOption") + option.keyword);
            for (const plat::PrinterOption::Choice &choice : option.choices)
                box->addItem(choice.text, choice.value);
            QString value = option.defaultValue;
            // The last setting with this option's keyword overrides the printer's default; if
            // neither value is a choice, select() shows the first one.
            for (const auto &[name, chosen] : aSettings.options)
                if (name == option.keyword)
                    value = chosen;
            select(box, value);
            form->addRow(option.text + QLatin1Char(':'), box);
            FOptions.push_back(box);
        }
        main->addWidget(more);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);
}

plat::DeviceSettings TppPrinterPropertiesDialog::Settings() const
{
    // Starting from the settings passed in keeps every field this dialog does not show.
    DS s = FSettings;
    const int paper = FPaper->currentData().toInt();
    s.fields |= DS::FieldPaperSize | DS::FieldOrientation | DS::FieldDuplex;
    s.paperSize = int16_t(paper);
    // A listed paper takes its size from the printer. The custom entry keeps the width and length
    // the settings already had.
    if (const plat::Paper *p = FCapabilities.paperByCode(paper); p && paper != plat::PaperUser) {
        s.paperWidth = int16_t(p->size.width);
        s.paperLength = int16_t(p->size.height);
    }
    s.orientation = int16_t(FOrientation->currentData().toInt());
    s.duplex = int16_t(FDuplex->currentData().toInt());
    if (!FCapabilities.bins.empty()) {
        s.fields |= DS::FieldDefaultSource;
        s.defaultSource = int16_t(FSource->currentData().toInt());
    }
    // Only options that differ from the printer's default are stored, so a dialog left at all
    // defaults returns an empty option list.
    s.options.clear();
    for (size_t i = 0; i < FOptions.size(); ++i) {
        const QString value = FOptions[i]->currentData().toString();
        if (value != FCapabilities.options[i].defaultValue)
            s.options.emplace_back(FCapabilities.options[i].keyword, value);
    }
    return s;
}

QString ppLastPrinterChoice()
{
    const std::optional<plat::IniFile> ini = readChoices();
    // Empty when the file cannot be read or holds no last printer.
    return ini ? ini->readString(kLast, QStringLiteral("Printer"), {}) : QString();
}

void ppRememberPrinterChoice(const QString &aPrinter)
{
    std::optional<plat::IniFile> ini = readChoices();
    // An empty printer name is never written, so it cannot overwrite a real earlier choice.
    if (!ini || aPrinter.isEmpty())
        return;
    ini->writeString(kLast, QStringLiteral("Printer"), aPrinter);
    writeChoices(*ini);
}

namespace {

// Lives for the whole run and is never written to disk. The lock serialises every read and insert.
struct SessionChoices {
    std::mutex lock;
    QHash<QString, QString> printers; // by the printer the report's setup named
};

SessionChoices &sessionChoices()
{
    static SessionChoices choices;
    return choices;
}

} // namespace

QString ppSessionPrinterChoice(const QString &aReportPrinter)
{
    SessionChoices &choices = sessionChoices();
    std::lock_guard lock(choices.lock);
    // An empty string when no report naming this printer has been printed yet in this run.
    return choices.printers.value(aReportPrinter);
}

void ppRememberSessionPrinterChoice(const QString &aReportPrinter, const QString &aPrinter)
{
    SessionChoices &choices = sessionChoices();
    std::lock_guard lock(choices.lock);
    choices.printers.insert(aReportPrinter, aPrinter);
}

// Mirrors ppRememberProperties. Two-sided is kept only within the simplex to short-edge range, and
// a source of 0 (written for an unset field), a negative one or one beyond int16 is left unset.
std::optional<plat::DeviceSettings> ppRememberedProperties(const QString &aPrinter)
{
    const std::optional<plat::IniFile> ini = readChoices();
    const QString section = printerSection(aPrinter);
    if (!ini || !ini->sectionExists(section))
        return std::nullopt;
    DS s;
    s.printerName = aPrinter;
    const int duplex = ini->readInteger(section, QStringLiteral("Duplex"), 0);
    if (duplex >= DS::DuplexSimplex && duplex <= DS::DuplexHorizontal) {
        s.fields |= DS::FieldDuplex;
        s.duplex = int16_t(duplex);
    }
    const int source = ini->readInteger(section, QStringLiteral("Source"), 0);
    if (source > 0 && source <= INT16_MAX) {
        s.fields |= DS::FieldDefaultSource;
        s.defaultSource = int16_t(source);
    }
    const QString options = ini->readString(section, QStringLiteral("Options"), {});
    // Options are stored as "name=value" pairs joined by ';'. A pair without '=' or starting with
    // it is dropped, and only the first '=' splits, so "a=b=c" gives name a and value b=c.
    for (const QString &option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        if (eq > 0)
            s.options.emplace_back(option.left(eq), option.mid(eq + 1));
    }
    return s;
}

void ppRememberProperties(const QString &aPrinter, const plat::DeviceSettings &aSettings)
{
    std::optional<plat::IniFile> ini = readChoices();
    if (!ini || aPrinter.isEmpty())
        return;
    const QString section = printerSection(aPrinter);
    // A field the settings lack is written as 0.
    ini->writeInteger(section, QStringLiteral("Duplex"), aSettings.has(DS::FieldDuplex) ? aSettings.duplex : 0);
    ini->writeInteger(section, QStringLiteral("Source"), aSettings.has(DS::FieldDefaultSource) ? aSettings.defaultSource : 0);
    QStringList options;
    for (const auto &[name, value] : aSettings.options)
        options << name + QLatin1Char('=') + value;
    ini->writeString(section, QStringLiteral("Options"), options.join(QLatin1Char(';')));
    writeChoices(*ini);
}
