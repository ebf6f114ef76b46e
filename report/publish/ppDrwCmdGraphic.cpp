/*
 * Construction, comparison, copying and picture storage for the line, shape and image commands.
 * Each constructor resets the data type to its class's initial one. Each Assign lets the base copy
 * the shared fields, and the base refuses any source that is not a draw command. A command then
 * takes its own fields only from a source of its own class. Pictures are kept as 32-bit images and
 * stored as PNG bytes. When a PNG is read back, its size is checked before any pixel is decoded.
 */
#include "report/publish/ppDrwCmdGraphic.h"

#include "platform/streaming/ClassRegistry.h"

#include <QBuffer>
#include <QImageReader>

// --- TppDrawLine ---

TppDrawLine::TppDrawLine(plat::Component *owner) : TppDrawCommand(owner)
{
    // The base constructor set dtString, since a virtual call made there cannot reach this
    // override, so the class's own initial type is set here.
    SetDataType(InitialDataType());
}

TppDrawLine::~TppDrawLine()
{
    BeforeDestruction();
}

bool TppDrawLine::EqualTo(const TppDrawCommand &aDrawCommand) const
{
    // A command of another class fails the cast, so it answers false before any field is compared.
    const auto *other = dynamic_cast<const TppDrawLine *>(&aDrawCommand);
    return other && TppDrawCommand::EqualTo(aDrawCommand) && FLinePosition == other->FLinePosition
        && FLineStyle == other->FLineStyle && FPen.color == other->FPen.color && FPen.style == other->FPen.style
        && FPen.width == other->FPen.width;
}

void TppDrawLine::Assign(const plat::Persistent &Source)
{
    TppDrawCommand::Assign(Source);
    // A draw command of another class keeps its own line fields and takes only the shared ones.
    if (const auto *source = dynamic_cast<const TppDrawLine *>(&Source)) {
        FLinePosition = source->FLinePosition;
        FLineStyle = source->FLineStyle;
        FPen = source->FPen;
        FWeight = source->FWeight;
    }
}

// --- TppDrawShape ---

TppDrawShape::TppDrawShape(plat::Component *owner) : TppDrawCommand(owner)
{
    SetDataType(InitialDataType());
}

TppDrawShape::~TppDrawShape()
{
    BeforeDestruction();
}

bool TppDrawShape::EqualTo(const TppDrawCommand &aDrawCommand) const
{
    const auto *other = dynamic_cast<const TppDrawShape *>(&aDrawCommand);
    return other && TppDrawCommand::EqualTo(aDrawCommand) && FBrush.color == other->FBrush.color
        && FBrush.style == other->FBrush.style && FPen.color == other->FPen.color && FPen.style == other->FPen.style
        && FPen.width == other->FPen.width && FGradient == other->FGradient && FShapeType == other->FShapeType
        && FXCornerRound == other->FXCornerRound && FYCornerRound == other->FYCornerRound;
}

void TppDrawShape::Assign(const plat::Persistent &Source)
{
    TppDrawCommand::Assign(Source);
    if (const auto *source = dynamic_cast<const TppDrawShape *>(&Source)) {
        FBrush = source->FBrush;
        FGradient.Assign(source->FGradient);
        FOldStyle = source->FOldStyle;
        FPen = source->FPen;
        FShapeType = source->FShapeType;
        FXCornerRound = source->FXCornerRound;
        FYCornerRound = source->FYCornerRound;
    }
}

// --- TppDrawImage ---

TppDrawImage::TppDrawImage(plat::Component *owner) : TppDrawCommand(owner)
{
    SetDataType(InitialDataType());
}

TppDrawImage::~TppDrawImage()
{
    BeforeDestruction();
}

void TppDrawImage::Assign(const plat::Persistent &Source)
{
    TppDrawCommand::Assign(Source);
    if (const auto *source = dynamic_cast<const TppDrawImage *>(&Source)) {
        FAlignHorizontal = source->FAlignHorizontal;
        FAlignVertical = source->FAlignVertical;
        FMaintainAspectRatio = source->FMaintainAspectRatio;
        FPicture = source->FPicture;
        FScale = source->FScale;
        FStretch = source->FStretch;
        FTransparent = source->FTransparent;
        FDirectDraw = source->FDirectDraw;
        FImageName = source->FImageName;
        FStoreImage = source->FStoreImage;
    }
}

void TppDrawImage::SetCenter(bool value)
{
    // False gives left and top alignment, so GetCenter answers true only when both axes are
    // centred.
    FAlignHorizontal = value ? ahCenter : ahLeft;
    FAlignVertical = value ? avCenter : avTop;
}

void TppDrawImage::SetPicture(const QImage &picture)
{
    // Images that are already ARGB32 or RGB32, and a null image, are kept as they are; any other
    // layout, such as an indexed 8-bit image, is converted to ARGB32.
    const bool direct = picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
    FPicture = direct || picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32);
}

QByteArray TppDrawImage::GetPictureData() const
{
    if (FPicture.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The image is written through a QBuffer into the byte array, so PNG is the only stored form.
    FPicture.save(&buffer, "PNG");
    return data;
}

void TppDrawImage::SetPictureData(const QByteArray &data)
{
    // Empty data clears the picture, which is the reverse of GetPictureData's empty result for no
    // picture.
    if (data.isEmpty()) {
        FPicture = QImage();
        return;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Only PNG is written, so only PNG is read: a stored stream picks no other decoder.
    QImageReader reader(&buffer, "PNG");
    reader.setDecideFormatFromContent(false);
    // The size is read from the header before decoding. The product is taken in qint64 so that
    // large dimensions cannot overflow int. For example, 8192 × 8192 × 4 = 268,435,456 bytes,
    // which equals the limit and is accepted, while 8193 × 8192 is refused. An unreadable header
    // gives an invalid size and is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > ppMaxStoredImageBytes)
        throw plat::StreamValueError(QStringLiteral("a PNG picture of at most %1 bytes was expected").arg(ppMaxStoredImageBytes));
    QImage picture;
    if (!reader.read(&picture))
        throw plat::StreamValueError(QStringLiteral("a readable PNG picture was expected (%1)").arg(reader.errorString()));
    // SetPicture brings a decoded paletted or other-layout PNG to 32-bit pixels, as with any
    // picture that is set.
    SetPicture(picture);
}
