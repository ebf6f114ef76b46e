// The component base classes: TppComponent sits on one band (its structural parent), has a place
// in the band's drawing order, follows the band's size through its anchors and its ParentWidth /
// ParentHeight flags, and inherits the report's data pipeline; TppCustomComponent adds the print
// position the band engine asks for when it generates the component on a page.
//
// A band owns its components: create one and hand it to TppBand::AddObject; SetBand moves it to
// another band. Attaching and detaching run the band's rules (see TppBand).
#pragma once

#include "report/model/ppPrnabl.h"
#include "report/model/ppBandsTypes.h"

#include <memory>

class TppBand;
class TppDrawCommand;
class TppPage;

enum TppAnchorType : int32_t { atLeft = 0, atTop = 1, atRight = 2, atBottom = 3 };
// A set of TppAnchorType, bit n for value n.
using TppAnchors = uint32_t;
inline constexpr TppAnchors ppAnchor(TppAnchorType a) { return TppAnchors(1) << a; }
inline constexpr TppAnchors ppDefaultAnchors = ppAnchor(atLeft) | ppAnchor(atTop);

class TppComponent : public TppPrintable {
public:
    explicit TppComponent(plat::Component *owner = nullptr);
    ~TppComponent() override;

    // The band it sits on (its parent), or none; the band sets and clears it as it takes and
    // gives back the component, so asking costs no type test.
    TppBand *GetBand() const { return FBand; }
    // Moves the component from its band to another one (it must sit on a band already: a new
    // component is handed to TppBand::AddObject).
    void SetBand(TppBand *band);
    TppReportHost *GetReport() const override;
    // True while the main report is generating pages.
    bool Printing() const;

    TppAnchors GetAnchors() const { return FAnchors; }
    virtual void SetAnchors(TppAnchors anchors);
    // atBottom without atTop.
    bool GetShiftWithParent() const override;
    void SetShiftWithParent(bool value) override;

    // The kind of band it sits on; a stored value is used only while the component has no band.
    TppBandType GetBandType() const { return FBandType; }
    void SetBandType(TppBandType type);
    // The group number of its group band, -1 on other bands.
    int32_t GetGroupNo() const { return FGroupNo; }
    void SetGroupNo(int32_t groupNo);
    bool GetParentDataPipeline() const { return FParentDataPipeline; }
    virtual void SetParentDataPipeline(bool value);

    // A pipeline different from the report's, set outside loading, stops the inheritance.
    void SetDataPipeline(TppDataPipeline *pipeline) override;

    // Drawing order on the band (the first object is drawn first). Out-of-range indexes are ignored.
    void SetIndex(int index);
    void BringToFront();
    void SendToBack();
    void BringForward();
    void SendBackward();
    // The next object on the band, or none.
    TppComponent *GetNextSibling() const;

    // Box setters keep the rules of a component on a band: a value below 0 becomes 0; left is at
    // most the band width; outside loading, left and width are ignored while ParentWidth is set,
    // top and height while ParentHeight is set.
    void SetmmLeft(int32_t value) override;
    void SetmmTop(int32_t value) override;
    void SetmmWidth(int32_t value) override;
    void SetmmHeight(int32_t value) override;
    void SetParentWidth(bool value) override;
    void SetParentHeight(bool value) override;
    bool IsValidUserName(const QString &name) override;

    // Follows the band's resize through the anchors and the ParentWidth / ParentHeight flags
    // (nothing while loading or without a band).
    virtual void ParentBoundsChange();

    // Called by the band when the component has been attached to it (after it is in the band's
    // list) and before it is detached.
    virtual void BandAttached(TppBand *band);
    // The group band it sits on was given another group number (a group joined or left the
    // report, or the band was read before its group).
    void BandGroupNoChanged(int32_t groupNo) { FGroupNo = groupNo; }

private:
    friend class TppBand;
    void applyBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    TppBand *FBand = nullptr;
    TppAnchors FAnchors = ppDefaultAnchors;
    TppBandType FBandType = btDetail;
    int32_t FGroupNo = -1;
    bool FParentDataPipeline = true;
    bool FApplyingParentBounds = false;
};

class TppCustomComponent : public TppComponent {
public:
    explicit TppCustomComponent(plat::Component *owner = nullptr) : TppComponent(owner) {}

    // Computes the print rectangle and space used from the band's generation state; sets
    // OutOfSpace instead when the component does not fit a dynamic band's page.
    virtual void CalcPrintPosition();
    // Lets a component replace the space used by what it really needs; graphics keep their height.
    virtual void CalcSpaceUsed() {}

    // One band instance: the OnPrint handler, then the print position when the component is to
    // draw and visible. A component that does not fit is left incomplete and carried to the next
    // page; one that reprints on overflow draws again beside a continuing stretching component.
    virtual void Generate();
    // Makes the component's draw command on the page when it is to draw and visible: the
    // command the kind creates, then what every command gets (band, tag, click handling, the
    // page's printable rectangle), OnDrawCommandCreate, the page, and event 84 to the listeners
    // (the band lists its commands from it).
    virtual void Print(TppPage *page);
    // The command of the component's kind filled from its properties and print rectangle; none
    // for a kind that draws nothing.
    virtual std::unique_ptr<TppDrawCommand> CreateDrawCommand();
    // A click on one of the component's commands: OnDrawCommandClick, then event 85.
    void DoDrawCommandClick(TppDrawCommand *command);
};

// Registers the component base classes and those below them, once.
void ppRegisterComponentClasses();
