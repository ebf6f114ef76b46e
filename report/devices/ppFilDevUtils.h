// What every file device shares: the folders behind the path variables a file name may hold,
// the file device classes among the registered devices, the twip and pixel conversions of the
// formats that count in twips, opening a finished file with the program associated with it,
// writing lines and raw bytes, and zlib compression of a stream's content.
#pragma once

#include "platform/graphics/Font.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QIODevice;
class TppDrawCommand;
struct TppDeviceClass;

// The path variables a file name may hold and the folders they stand for on this system, in the
// order they are tested: "($LocalAppData)" the user's data folder, "($CommonAppData)" the
// machine's shared data folder, "($Temp)" the temporary folder, "($Application)" and
// "($MainApplication)" the running program's folder, "($System)" and "($WinSys)" the system's
// library folder, "($MyDocuments)" the user's documents, "($PublicDocuments)" the folder the user
// shares. Each folder ends with "/".
std::vector<std::pair<QString, QString>> ppPathVariables();
// The name with the first variable it holds (letter case ignored) replaced once by its folder;
// only one variable is resolved per name. A separator right after the variable is not doubled.
QString ppResolvePathVariables(const QString &aFileName);

class TppFileDeviceUtils {
public:
    // The registered file device classes with their descriptions, from the last registered to
    // the first.
    static std::vector<std::pair<QString, const TppDeviceClass *>> GetFileDeviceClasses();
    // The first file device class, in that same order, whose DeviceName or DeviceDescription
    // equals the name exactly; none otherwise.
    static const TppDeviceClass *GetFileDeviceClassForName(const QString &aName);
    // The class registered for the device name writes files.
    static bool IsFileDevice(const QString &aDeviceName);

    static constexpr int32_t TwipsPerInch = 1440;
    static constexpr double InchPerMicron = 0.0000393701;
    static int32_t MicronsToTwips(int32_t aMicrons);      // truncated
    static int32_t PixelsToTwips(int32_t aPixels, int32_t aPixelsPerInch); // rounded
    static int32_t TwipsToPixels(int32_t aTwips, int32_t aPixelsPerInch);  // truncated
    static double PixelsToPoints(int32_t aPixels, int32_t aPixelsPerInch);

    // Opens the file with the program the desktop associates with it; true when that started.
    static bool ShellExec(const QString &aFileName);
    // Starts a program with its parameters in a working folder; true when it started. The show
    // mode of a desktop without window states is not used.
    static bool ShellExec(const QString &aPath, const QStringList &aParameters, int aShowMode, const QString &aFolder);

    // The text's bytes followed by CR LF, and the bytes alone; StreamWriteError on a short write.
    static void WriteLine(QIODevice &aStream, const QByteArray &aText);
    static void WriteMem(QIODevice &aStream, const QByteArray &aText);

    // Replaces the stream's whole content by its zlib form (level 0 to 9, -1 the default) and
    // leaves the position at its end. The stream must be open for reading and writing and able
    // to seek.
    static void CompressStream(QIODevice &aStream, int aLevel);

    // One command as a picture, for formats that embed what they cannot draw themselves: a copy
    // of it drawn at the scale (percent) on a page as large as the command's right and bottom
    // edges plus a quarter inch, filled with the background colour, cut to the command's own
    // rectangle. The command itself is left where it is.
    static QImage DrawCommandToBitmap(const TppDrawCommand &aDrawCommand, int32_t aScalePercentage, plat::Color aBackgroundColor);
};
