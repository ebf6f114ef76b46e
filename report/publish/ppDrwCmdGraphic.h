// The graphic draw commands: TppDrawLine (a line along an edge or a diagonal of its box),
// TppDrawShape (a rectangle, rounded rectangle or ellipse filling its box, band backgrounds
// included) and TppDrawImage (a picture placed, scaled or stretched in its box). None of them
// changes after the page is made; their data type starts as dtGraphic.
#pragma once

#include "report/publish/ppDrwCmd.h"

#include <QImage>

class TppDrawLine : public TppDrawCommand {
public:
    explicit TppDrawLine(plat::Component *owner = nullptr);
    TppDataType InitialDataType() const override { return dtGraphic; }
    ~TppDrawLine() override;

    bool EqualTo(const TppDrawCommand &aDrawCommand) const override;
    void Assign(const plat::Persistent &Source) override;

    TppLinePositionType GetLinePosition() const { return FLinePosition; }
    void SetLinePosition(TppLinePositionType value) { FLinePosition = value; }
    TppLineStyleType GetLineStyle() const { return FLineStyle; }
    void SetLineStyle(TppLineStyleType value) { FLineStyle = value; }
    plat::Pen &Pen() { return FPen; }
    const plat::Pen &Pen() const { return FPen; }
    void SetPen(const plat::Pen &pen) { FPen = pen; }
    // Points, as the component gave it.
    float GetWeight() const { return FWeight; }
    void SetWeight(float value) { FWeight = value; }

private:
    TppLinePositionType FLinePosition = lpTop;
    TppLineStyleType FLineStyle = lsSingle;
    plat::Pen FPen;
    float FWeight = 0;
};

// Components hand over stRectangle, stRoundRect and stEllipse only: squares and circles are
// already fitted into the box.
class TppDrawShape : public TppDrawCommand {
public:
    explicit TppDrawShape(plat::Component *owner = nullptr);
    TppDataType InitialDataType() const override { return dtGraphic; }
    ~TppDrawShape() override;

    bool EqualTo(const TppDrawCommand &aDrawCommand) const override;
    void Assign(const plat::Persistent &Source) override;

    plat::Brush &Brush() { return FBrush; }
    const plat::Brush &Brush() const { return FBrush; }
    void SetBrush(const plat::Brush &brush) { FBrush = brush; }
    TppGradient &Gradient() { return FGradient; }
    const TppGradient &Gradient() const { return FGradient; }
    void SetGradient(const TppGradient &gradient) { FGradient.Assign(gradient); }
    bool GetOldStyle() const { return FOldStyle; }
    void SetOldStyle(bool value) { FOldStyle = value; }
    plat::Pen &Pen() { return FPen; }
    const plat::Pen &Pen() const { return FPen; }
    void SetPen(const plat::Pen &pen) { FPen = pen; }
    TShapeType GetShapeType() const { return FShapeType; }
    void SetShapeType(TShapeType value) { FShapeType = value; }
    int32_t GetXCornerRound() const { return FXCornerRound; }
    void SetXCornerRound(int32_t value) { FXCornerRound = value; }
    int32_t GetYCornerRound() const { return FYCornerRound; }
    void SetYCornerRound(int32_t value) { FYCornerRound = value; }

private:
    plat::Brush FBrush;
    TppGradient FGradient;
    bool FOldStyle = true;
    plat::Pen FPen;
    TShapeType FShapeType = stRectangle;
    int32_t FXCornerRound = 0;
    int32_t FYCornerRound = 0;
};

// The picture is held as a device-independent image. Stored (while StoreImage) as PNG bytes;
// reading accepts PNG only, and refuses a picture whose pixels would take more memory than
// ppMaxStoredImageBytes.
inline constexpr qint64 ppMaxStoredImageBytes = 256LL * 1024 * 1024;

class TppDrawImage : public TppDrawCommand {
public:
    explicit TppDrawImage(plat::Component *owner = nullptr);
    TppDataType InitialDataType() const override { return dtGraphic; }
    ~TppDrawImage() override;

    void Assign(const plat::Persistent &Source) override;

    // The picture as a bitmap for devices that need one; none when there is no picture.
    const QImage *AsBitmap() const { return FPicture.isNull() ? nullptr : &FPicture; }
    bool GetCenter() const { return FAlignHorizontal == ahCenter && FAlignVertical == avCenter; }
    // True centres both ways, false puts the picture at the left and top (older definitions).
    void SetCenter(bool value);

    TppAlignHorizontalType GetAlignHorizontal() const { return FAlignHorizontal; }
    void SetAlignHorizontal(TppAlignHorizontalType value) { FAlignHorizontal = value; }
    TppAlignVerticalType GetAlignVertical() const { return FAlignVertical; }
    void SetAlignVertical(TppAlignVerticalType value) { FAlignVertical = value; }
    bool GetMaintainAspectRatio() const { return FMaintainAspectRatio; }
    void SetMaintainAspectRatio(bool value) { FMaintainAspectRatio = value; }
    const QImage &GetPicture() const { return FPicture; }
    // Copies the picture, converted to 32-bit pixels when it had a palette or another layout.
    void SetPicture(const QImage &picture);
    bool GetScale() const { return FScale; }
    void SetScale(bool value) { FScale = value; }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value) { FStretch = value; }
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value) { FTransparent = value; }
    bool GetDirectDraw() const { return FDirectDraw; }
    void SetDirectDraw(bool value) { FDirectDraw = value; }
    const QString &GetImageName() const { return FImageName; }
    void SetImageName(const QString &value) { FImageName = value; }
    bool GetStoreImage() const { return FStoreImage; }
    void SetStoreImage(bool value) { FStoreImage = value; }

    // The stored form of the picture (empty without one), and reading it back; a picture that
    // is no readable PNG raises plat::StreamValueError.
    QByteArray GetPictureData() const;
    void SetPictureData(const QByteArray &data);

private:
    TppAlignHorizontalType FAlignHorizontal = ahLeft;
    TppAlignVerticalType FAlignVertical = avTop;
    bool FMaintainAspectRatio = false;
    QImage FPicture;
    bool FScale = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FDirectDraw = false;
    QString FImageName;
    bool FStoreImage = true;
};
