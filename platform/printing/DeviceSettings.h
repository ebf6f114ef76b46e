#pragma once
// The device-settings block: the job settings one printer receives (orientation, paper,
// copies, paper source, duplex, collation, colour, extra spooler options), as an opaque,
// portable byte block that report layouts store and that may come from another machine.
//
// Block format, version 1 (all integers little-endian):
//   offset  size  field
//        0     4  magic "FVDS"
//        4     2  format version (1)
//        6     2  zero
//        8     4  total length of the block in bytes, these 8 header bytes included
//       12     4  field mask: which of the values below are set (Field* bits)
//       16     2  orientation: 1 portrait, 2 landscape
//       18     2  paper code (PaperCodes.h)
//       20     2  paper length, tenths of a millimetre (portrait height)
//       22     2  paper width, tenths of a millimetre (portrait width)
//       24     2  copies
//       26     2  paper source: bin code (PaperCodes.h)
//       28     2  colour: 1 monochrome, 2 colour
//       30     2  duplex: 1 simplex, 2 long edge ("vertical"), 3 short edge ("horizontal")
//       32     2  collate: 0 no, 1 yes
//       34     2  zero
//       36        printer name: 2-byte length n, then n bytes UTF-8
//                 form name: 2-byte length n, then n bytes UTF-8
//                 extra options: 2-byte count, then per option name and value, each as
//                 2-byte length + UTF-8 (spooler options passed to the job unchanged)
// Values are signed 16-bit except the lengths. Readers reject a block whose magic, version,
// length or string lengths do not fit, whose reserved bytes are not zero or whose texts are not
// well-formed UTF-8; writers produce exactly this layout, so encoding a
// decoded version-1 block gives back the same bytes.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace plat {

struct DeviceSettings
{
    enum Field : uint32_t {
        FieldOrientation = 0x1,
        FieldPaperSize = 0x2,
        FieldPaperLength = 0x4,
        FieldPaperWidth = 0x8,
        FieldCopies = 0x100,
        FieldDefaultSource = 0x200,
        FieldColor = 0x800,
        FieldDuplex = 0x1000,
        FieldCollate = 0x8000,
        FieldFormName = 0x10000,
    };
    enum : int16_t { OrientPortrait = 1, OrientLandscape = 2 };
    enum : int16_t { DuplexSimplex = 1, DuplexVertical = 2, DuplexHorizontal = 3 };
    enum : int16_t { ColorMonochrome = 1, ColorColor = 2 };

    static constexpr uint16_t kVersion = 1;

    uint32_t fields = 0;
    int16_t orientation = OrientPortrait;
    int16_t paperSize = 0;
    int16_t paperLength = 0;
    int16_t paperWidth = 0;
    int16_t copies = 1;
    int16_t defaultSource = 0;
    int16_t color = ColorColor;
    int16_t duplex = DuplexSimplex;
    int16_t collate = 0;
    QString printerName;
    QString formName;
    std::vector<std::pair<QString, QString>> options;

    bool has(Field f) const { return (fields & f) != 0; }

    QByteArray encode() const;
    /// Raises PrintError saying what does not fit, and where.
    static DeviceSettings decode(const QByteArray &block);

    bool operator==(const DeviceSettings &) const = default;
};

} // namespace plat
