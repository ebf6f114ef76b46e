/*
 * Helpers shared by the file devices: folder variables such as ($Temp) in file names, the file
 * device classes in the device registry, conversions between microns, twips, pixels and points,
 * opening a file or program through the desktop, writing and compressing streams, and drawing one
 * draw command to an image. The functions keep no state between calls; ppResolvePathVariables
 * reads the table that ppPathVariables builds anew on each call.
 */
#include "report/devices/ppFilDevUtils.h"

#include "platform/streaming/StreamWrite.h"
#include "report/base/ppLanguage.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/devices/ppFilDev.h"
#include "report/devices/ppPageRender.h"
#include "platform/graphics/Screen.h"
#include "platform/streaming/ClassRegistry.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cmath>

namespace {

// Every folder ends in a slash, so ppResolvePathVariables can append the rest of the name
// directly.
QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString programFolder()
{
    // applicationDirPath needs a QCoreApplication; without one, the current folder is used.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// The machine-wide data folder: the first shared entry of the data search path.
QString commonDataFolder()
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // Falls back to /usr/local/share when the search path has no second entry.
    return folders.size() > 1 ? folders.at(1) : QStringLiteral("/usr/local/share");
}

} // namespace

std::vector<std::pair<QString, QString>> ppPathVariables()
{
    const QString home = QDir::homePath();
    // Table order decides which variable is replaced when a name holds several.
    return {
        {QStringLiteral("($LocalAppData)"), withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))},
        {QStringLiteral("($CommonAppData)"), withSlash(commonDataFolder())},
        {QStringLiteral("($Temp)"), withSlash(QDir::tempPath())},
        {QStringLiteral("($Application)"), withSlash(programFolder())},
        {QStringLiteral("($MainApplication)"), withSlash(programFolder())},
        {QStringLiteral("($System)"), QStringLiteral("/usr/lib/")},
        {QStringLiteral("($WinSys)"), QStringLiteral("/usr/lib/")},
        {QStringLiteral("($MyDocuments)"), withSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))},
        {QStringLiteral("($PublicDocuments)"), withSlash(home + QStringLiteral("/Public"))},
    };
}

QString ppResolvePathVariables(const QString &aFileName)
{
    for (const auto &[variable, folder] : ppPathVariables()) {
        // Matching ignores case, and only the first variable in table order is replaced, once:
        // "($temp)\out.txt" becomes the temp folder followed by "out.txt", with the backslash
        // dropped because the folder already ends in a slash. A name without a variable comes back
        // unchanged.
        const qsizetype at = aFileName.indexOf(variable, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        QString rest = aFileName.mid(at + variable.size());
        while (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\')))
            rest.remove(0, 1);
        return aFileName.left(at) + folder + rest;
    }
    return aFileName;
}

std::vector<std::pair<QString, const TppDeviceClass *>> TppFileDeviceUtils::GetFileDeviceClasses()
{
    std::vector<std::pair<QString, const TppDeviceClass *>> result;
    const std::vector<const TppDeviceClass *> classes = ppGetDeviceClassList();
    // Walks the registry list from its end, keeping only file devices, each paired with its
    // description.
    for (auto it = classes.rbegin(); it != classes.rend(); ++it)
        if ((*it)->IsFileDevice)
            result.emplace_back(TppFileDevice::DeviceDescriptionFor(*it), *it);
    return result;
}

const TppDeviceClass *TppFileDeviceUtils::GetFileDeviceClassForName(const QString &aName)
{
    // Matches the device name or the description, case-sensitively; nullptr when neither matches.
    for (const auto &[description, deviceClass] : GetFileDeviceClasses())
        if (deviceClass->DeviceName == aName || description == aName)
            return deviceClass;
    return nullptr;
}

bool TppFileDeviceUtils::IsFileDevice(const QString &aDeviceName)
{
    const TppDeviceClass *deviceClass = ppDeviceClassForName(aDeviceName);
    return deviceClass && deviceClass->IsFileDevice;
}

int32_t TppFileDeviceUtils::MicronsToTwips(int32_t aMicrons)
{
    // Truncates toward zero; PixelsToTwips rounds to the nearest twip, and TwipsToPixels
    // truncates.
    return static_cast<int32_t>(std::trunc(aMicrons * InchPerMicron * TwipsPerInch));
}

int32_t TppFileDeviceUtils::PixelsToTwips(int32_t aPixels, int32_t aPixelsPerInch)
{
    // aPixelsPerInch must be nonzero here and in the two pixel conversions below.
    return static_cast<int32_t>(std::lround(double(TwipsPerInch) * aPixels / aPixelsPerInch));
}

int32_t TppFileDeviceUtils::TwipsToPixels(int32_t aTwips, int32_t aPixelsPerInch)
{
    return static_cast<int32_t>(std::trunc(double(aTwips) / TwipsPerInch * aPixelsPerInch));
}

double TppFileDeviceUtils::PixelsToPoints(int32_t aPixels, int32_t aPixelsPerInch)
{
    // There are 72 points to the inch: 96 pixels at 96 pixels per inch give 72 points.
    return double(aPixels) / aPixelsPerInch * 72.0;
}

bool TppFileDeviceUtils::ShellExec(const QString &aFileName)
{
    // Opens the file with the desktop's handler for it; a relative name is first made absolute
    // against the current folder.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(aFileName).absoluteFilePath()));
}

bool TppFileDeviceUtils::ShellExec(const QString &aPath, const QStringList &aParameters, int aShowMode, const QString &aFolder)
{
    (void)aShowMode;
    // The show mode has no effect; the program starts without being waited for, and the result
    // only tells whether it started.
    return QProcess::startDetached(aPath, aParameters, aFolder);
}

void TppFileDeviceUtils::WriteLine(QIODevice &aStream, const QByteArray &aText)
{
    plat::WriteBuffer(aStream, aText + QByteArrayLiteral("\r\n"));
}

void TppFileDeviceUtils::WriteMem(QIODevice &aStream, const QByteArray &aText)
{
    plat::WriteBuffer(aStream, aText);
}

void TppFileDeviceUtils::CompressStream(QIODevice &aStream, int aLevel)
{
    // Compresses the whole stream from its start, then rewrites it from the start; a QFile or
    // QBuffer is emptied first, so no old bytes remain past the shorter compressed data.
    aStream.seek(0);
    const QByteArray content = aStream.readAll();
    // qCompress puts the uncompressed size in four bytes before the zlib stream.
    const QByteArray compressed = qCompress(content, aLevel).mid(4);
    if (auto *file = qobject_cast<QFile *>(&aStream))
        file->resize(0);
    else if (auto *buffer = qobject_cast<QBuffer *>(&aStream))
        buffer->buffer().clear();
    aStream.seek(0);
    plat::WriteBuffer(aStream, compressed);
}

QImage TppFileDeviceUtils::DrawCommandToBitmap(const TppDrawCommand &aDrawCommand, int32_t aScalePercentage, plat::Color aBackgroundColor)
{
    // A quarter inch in thousandths of a millimetre, left as room beyond the command's right and
    // bottom edges on a paper with no margins.
    constexpr int32_t quarterInch = 6350;
    TppPage page;
    page.PrinterSetup().SetmmMarginLeft(0);
    page.PrinterSetup().SetmmMarginTop(0);
    page.PrinterSetup().SetmmMarginRight(0);
    page.PrinterSetup().SetmmMarginBottom(0);
    page.PrinterSetup().SetmmPaperWidth(aDrawCommand.GetLeft() + aDrawCommand.GetWidth() + quarterInch);
    page.PrinterSetup().SetmmPaperHeight(aDrawCommand.GetTop() + aDrawCommand.GetHeight() + quarterInch);
    const plat::ClassInfo *info = aDrawCommand.GetClassInfo();
    if (!info || !info->CanCreate())
        return {};
    // The page gets a copy made through the command's class info, so aDrawCommand itself is not
    // changed; a class that cannot be created, or one that is not a draw command, gives an empty
    // image.
    std::unique_ptr<plat::Component> made = info->Create(nullptr);
    auto *copy = dynamic_cast<TppDrawCommand *>(made.get());
    if (!copy)
        return {};
    copy->Assign(aDrawCommand);
    (void)made.release();
    TppDrawCommand *drawn = page.AddDrawCommand(std::unique_ptr<TppDrawCommand>(copy));

    const int ppi = plat::ScreenPixelsPerInch();
    const QSize size(page.GetScaledWidth(aScalePercentage, utScreenPixels), page.GetScaledHeight(aScalePercentage, utScreenPixels));
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32);
    {
        plat::Canvas canvas(&image, ppi, ppi);
        TppPageRender render(canvas, TppPageRender::frScreenHeight);
        render.SetScale(aScalePercentage / 100.0);
        render.SetPageColor(aBackgroundColor);
        render.FillPaper(page);
        render.Draw(drawn);
    }
    // Crops the page image to the drawn copy's draw rectangle.
    return image.copy(drawn->GetDrawRect());
}
