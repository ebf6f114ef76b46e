/*
 * Builds the Save As dialog and turns its choices into a TppSaveRequest. The kind box is filled
 * from the SaveKinds table; each item keeps its device name as item data and its extension under
 * Qt::UserRole + 1. extension() reads the extension, and kindChanged swaps the file name's suffix
 * and enables either the page edit or the resolution box. accept refuses an empty name or a
 * folder, and asks before replacing a file. Request resolves the typed name to an absolute path.
 */
#include "report/preview/ppPreviewSaveDialog.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "report/devices/ppFilDev.h"
#include "report/devices/ppPDFDevice.h"
#include "report/publish/ppDeviceRegistry.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// One row of the kinds table. Device is either a registered device name or ppPictureDeviceName.
struct TppSaveKind {
    const char *Caption;
    const char *Device;
    const char *Extension;
};

// The kinds offered, in this order; a file device not registered is left out.
constexpr TppSaveKind SaveKinds[] = {
    {"PDF document", "PDF", "pdf"},
    {"Report archive", "ArchiveFile", "raf"},
    {"Text file", "TextFile", "txt"},
    {"Report text file", "ReportTextFile", "txt"},
    {"PNG picture of the page shown", "PNG", "png"},
};

// The resolution proposed for a picture, inside the 96 to 600 range the spin box allows.
constexpr int32_t DefaultPictureDpi = 150;

} // namespace

TppPreviewSaveDialog::TppPreviewSaveDialog(QWidget *aParent, const QString &aBaseName, int32_t aPageNo)
    : QDialog(aParent), FPageNo(aPageNo)
{
    // Registering first lets ppDeviceClassForName find these devices. The PNG row is not a device,
    // so it is kept whether or not anything is registered.
    ppRegisterFileDevices();
    ppRegisterPDFDevice();
    setWindowTitle(QStringLiteral("Save As"));
    auto *form = new QFormLayout(this);
    FKind = new QComboBox(this);
    FKind->setObjectName(QStringLiteral("SaveKind"));
    for (const TppSaveKind &kind : SaveKinds) {
        const QString device = QString::fromLatin1(kind.Device);
        if (device != ppPictureDeviceName && !ppDeviceClassForName(device))
            continue;
        // The text shows a filter-style suffix, for example "PDF document (*.pdf)", and browse
        // passes that same text to the file dialog as its filter.
        FKind->addItem(QStringLiteral("%1 (*.%2)").arg(QLatin1String(kind.Caption), QLatin1String(kind.Extension)), device);
        // The extension sits under its own role, apart from the device name held under the default
        // user role.
        FKind->setItemData(FKind->count() - 1, QString::fromLatin1(kind.Extension), Qt::UserRole + 1);
    }
    form->addRow(QStringLiteral("Save &as:"), FKind);

    auto *fileRow = new QHBoxLayout;
    FFile = new QLineEdit(this);
    FFile->setObjectName(QStringLiteral("SaveFile"));
    // Wide enough for about 40 'x' characters of the edit's font.
    FFile->setMinimumWidth(FFile->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    // The name proposed carries the first listed kind's extension: "Report" becomes "Report.pdf"
    // when PDF is registered.
    FFile->setText(aBaseName + QLatin1Char('.') + extension());
    auto *browseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    fileRow->addWidget(FFile, 1);
    fileRow->addWidget(browseButton);
    form->addRow(QStringLiteral("&File:"), fileRow);

    FPages = new QLineEdit(this);
    FPages->setObjectName(QStringLiteral("SavePages"));
    FPages->setPlaceholderText(QStringLiteral("All pages, or e.g. 1,3,5-12"));
    form->addRow(QStringLiteral("&Pages:"), FPages);

    FDpi = new QSpinBox(this);
    FDpi->setObjectName(QStringLiteral("SaveDpi"));
    FDpi->setRange(ppMinPictureDpi, ppMaxPictureDpi);
    FDpi->setValue(DefaultPictureDpi);
    FDpi->setSuffix(QStringLiteral(" dpi"));
    form->addRow(QStringLiteral("&Resolution:"), FDpi);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(browseButton, &QPushButton::clicked, this, plat::guarded([this](bool) { browse(); }));
    QObject::connect(FKind, &QComboBox::currentIndexChanged, this, [this](int) { kindChanged(); });
    // Run once, so the enabled states match the first kind before the dialog shows.
    kindChanged();
}

QString TppPreviewSaveDialog::extension() const
{
    return FKind->currentData(Qt::UserRole + 1).toString();
}

void TppPreviewSaveDialog::kindChanged()
{
    // currentData() without a role reads the device name stored by addItem.
    const bool picture = FKind->currentData().toString() == ppPictureDeviceName;
    FPages->setEnabled(!picture);
    FDpi->setEnabled(picture);
    // The name follows the kind: its extension becomes the kind's.
    const QString name = FFile->text();
    const QFileInfo info(name);
    // Only a name that already has a suffix is changed, and the dot is kept: "out.pdf" becomes
    // "out.png". A name with no dot stays as typed, and for "a.tar.gz" only "gz" is replaced.
    if (!name.isEmpty() && !info.suffix().isEmpty())
        FFile->setText(name.left(name.size() - info.suffix().size()) + extension());
}

void TppPreviewSaveDialog::browse()
{
    // The dialog opens at the current name, with the chosen kind's filter and then an all-files
    // filter.
    const QString chosen = plat::dialogs().saveFileName(QStringLiteral("Save As"), FFile->text(),
                                                        FKind->currentText() + QStringLiteral(";;All files (*)"));
    if (!chosen.isEmpty())
        FFile->setText(chosen);
}

TppSaveRequest TppPreviewSaveDialog::Request() const
{
    TppSaveRequest request;
    request.DeviceName = FKind->currentData().toString();
    // A relative name becomes absolute against the process's current directory.
    request.FileName = QFileInfo(FFile->text().trimmed()).absoluteFilePath();
    // The disabled page edit of a picture gives an empty range. Dpi is set for every kind but used
    // only by PNG.
    request.PageRange = FPages->isEnabled() ? FPages->text() : QString();
    request.Dpi = FDpi->value();
    request.PageNo = FPageNo;
    return request;
}

void TppPreviewSaveDialog::accept()
{
    // Returning without QDialog::accept keeps the dialog open for correction.
    if (FFile->text().trimmed().isEmpty()) {
        plat::dialogs().showError(QStringLiteral("Enter the name of the file to save."));
        return;
    }
    // The checks run on the same absolute path that Request hands on.
    const QFileInfo target(Request().FileName);
    if (target.isDir()) {
        plat::dialogs().showError(QStringLiteral("%1 is a folder: enter a file name.").arg(target.filePath()));
        return;
    }
    // Declining the replacement leaves the dialog open.
    if (target.exists() && !plat::dialogs().askYesNo(QStringLiteral("%1 already exists. Replace it?").arg(target.filePath())))
        return;
    QDialog::accept();
}
