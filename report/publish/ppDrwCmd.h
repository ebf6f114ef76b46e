// TppDrawCommand: the device-independent record of one thing drawn on a generated page. Components
// make commands while a page is generated, the page owns them in drawing order, and devices turn
// each one into pixels, printer output or file records. Commands are copied (Assign) into the
// publisher's and the devices' own pages, compared (EqualTo) to tell two runs of a report apart,
// and written to and read from streams by their stored properties.
//
// Geometry is in microns from the top-left corner of the paper (margins included). DrawLeft,
// DrawTop, DrawRight and DrawBottom are device pixels a device fills while drawing; they are zero
// in a fresh command and mean nothing to another device.
//
// Ownership: a command belongs to the page it is on (TppPage::AddDrawCommand); SetPage moves it
// to another page or hands it back. Band and Component are plain references to objects of the
// report that made the command: they are valid while that report is alive, and a report frees
// its pages before its bands and components. The owned sub-objects (border, font, lists, pen,
// brush, gradient, picture) are values and go with the command.
#pragma once

#include "report/data/ppDB.h"
#include "report/base/ppRelatv.h"
#include "report/publish/ppDrwCmdTypes.h"

#include <QVariant>
#include <functional>
#include <memory>

class QPicture;
class TppDrawCommand;
class TppPage;

// What a page and its commands ask of the device that renders them; TppDevice implements it.
class TppDrawDevice {
public:
    virtual ~TppDrawDevice() = default;
    // Renders one command; answers whether it drew.
    virtual bool Draw(TppDrawCommand *aDrawCommand) = 0;
    // Renders again a command whose text changed after the page was made.
    virtual bool DrawUpdateable(TppDrawCommand *aDrawCommand) = 0;
};

class TppDrawCommand : public TppRelative {
public:
    using TNotifyEvent = std::function<void(TppDrawCommand *sender)>;

    explicit TppDrawCommand(plat::Component *owner = nullptr);
    ~TppDrawCommand() override;

    // The value behind the command (a number, a date, a string); texts add their own rules.
    virtual QVariant GetValue() const { return FValue; }
    // A vector picture of the command, or none (none unless a class can make one).
    virtual std::unique_ptr<QPicture> AsMetaFile() const;
    // Asks the device to draw this command; answers what the device answers (false without one).
    virtual bool Draw(TppDrawDevice *aDevice);
    // Equal in box, display format, data type and value; descendants add their own fields (and
    // answer false for a command of another class).
    virtual bool EqualTo(const TppDrawCommand &aDrawCommand) const;
    // Whether the content can change after the page is made, and recomputing it (true when it
    // changed).
    virtual bool IsUpdateable() const { return false; }
    virtual bool Update() { return false; }
    // Whether a click on the command follows a link (a text with a hyperlink); asked for every
    // command a component prints.
    virtual bool HasHyperlink() const { return false; }
    // The data type a new command of the class starts with (graphics dtGraphic); the stored form
    // leaves out a data type that still holds it.
    virtual TppDataType InitialDataType() const { return dtString; }

    // Copies every field the class declares except Page, ClipRect, the device rectangle and
    // ComponentName; a descendant copies its own fields only from a source of its class. A source
    // that is no draw command raises plat::AssignError.
    virtual void Assign(const plat::Persistent &Source);

    // A command on a page moves to aPage (appended). With none it leaves its page and is handed
    // back to the caller. A command on no page is added with TppPage::AddDrawCommand instead
    // (EFolvaneError here, since nothing would own it).
    [[nodiscard]] std::unique_ptr<TppDrawCommand> SetPage(TppPage *aPage);
    TppPage *GetPage() const { return FPage; }
    // Moving to another parent is moving to another page.
    void SetParent(TppRelative *parent) override;

    void DoOnClick();
    TNotifyEvent OnClick;

    TppCommunicator *GetBand() const { return FBand; }
    void SetBand(TppCommunicator *band) { FBand = band; }
    TppBorder &Border() { return FBorder; }
    const TppBorder &Border() const { return FBorder; }
    void SetBorder(const TppBorder &border) { FBorder.Assign(border); }
    bool GetClickable() const { return FClickable; }
    void SetClickable(bool value) { FClickable = value; }
    const TppRect &GetClipRect() const { return FClipRect; }
    void SetClipRect(const TppRect &rect) { FClipRect = rect; }
    const QString &GetComponentName() const { return FComponentName; }
    void SetComponentName(const QString &name) { FComponentName = name; }
    TppDataType GetDataType() const { return FDataType; }
    void SetDataType(TppDataType type) { FDataType = type; }
    const QString &GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &format) { FDisplayFormat = format; }
    int32_t GetDrawLeft() const { return FDrawLeft; }
    void SetDrawLeft(int32_t value) { FDrawLeft = value; }
    int32_t GetDrawTop() const { return FDrawTop; }
    void SetDrawTop(int32_t value) { FDrawTop = value; }
    int32_t GetDrawRight() const { return FDrawRight; }
    void SetDrawRight(int32_t value) { FDrawRight = value; }
    int32_t GetDrawBottom() const { return FDrawBottom; }
    void SetDrawBottom(int32_t value) { FDrawBottom = value; }
    QRect GetDrawRect() const { return QRect(QPoint(FDrawLeft, FDrawTop), QPoint(FDrawRight, FDrawBottom)); }
    int32_t GetDrawWidth() const { return FDrawRight - FDrawLeft; }
    int32_t GetDrawHeight() const { return FDrawBottom - FDrawTop; }
    const QString &GetExpansionKey() const { return FExpansionKey; }
    void SetExpansionKey(const QString &key) { FExpansionKey = key; }
    int32_t GetLeft() const { return FLeft; }
    void SetLeft(int32_t value) { FLeft = value; }
    int32_t GetTop() const { return FTop; }
    void SetTop(int32_t value) { FTop = value; }
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t value) { FWidth = value; }
    int32_t GetHeight() const { return FHeight; }
    void SetHeight(int32_t value) { FHeight = value; }
    bool GetRedrawPage() const { return FRedrawPage; }
    void SetRedrawPage(bool value) { FRedrawPage = value; }
    // The value as stored (GetValue may substitute the text; the stored form writes this one).
    const QVariant &GetStoredValue() const { return FValue; }
    void SetValue(const QVariant &value) { FValue = value; }

protected:
    void Destroying() override;

private:
    friend class TppPage;

    TppCommunicator *FBand = nullptr;
    TppBorder FBorder;
    bool FClickable = false;
    TppRect FClipRect;
    QString FComponentName;
    TppDataType FDataType = dtString;
    QString FDisplayFormat;
    int32_t FDrawLeft = 0;
    int32_t FDrawRight = 0;
    int32_t FDrawTop = 0;
    int32_t FDrawBottom = 0;
    QString FExpansionKey;
    int32_t FLeft = 0;
    int32_t FHeight = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    TppPage *FPage = nullptr;
    bool FRedrawPage = false;
    QVariant FValue;
};

// The classes draw commands are created from by name (TppPage::Assign makes a new command of the
// source command's class).
using TppDrawCommandClass = const plat::ClassInfo *;

// Registers every draw command class and TppPage with the class registry (once).
void ppRegisterDrawCommandClasses();
