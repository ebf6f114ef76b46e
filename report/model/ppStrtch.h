// TppStretchable: the base of components whose height follows their content (memos, rich text,
// regions, subreports). With Stretch on, the band engine lets such a component grow down to the
// page bottom, places the components that shift with it below it, and, when its content does not
// end on the page, carries the rest to the next page (the band continues as an overflow there).
//
// A kind supplies its content through LayoutContent: given where it continues (a position in the
// kind's own units, 0 at the start) and the height available, it says how far it got and how
// high that part is. The position is part of the state cache record, so a page made again from
// the cache continues the content exactly where it did the first time. All lengths are microns.
#pragma once

#include "report/model/ppClass.h"

class TppStretchable : public TppCustomComponent {
public:
    explicit TppStretchable(plat::Component *owner = nullptr);
    ~TppStretchable() override;

    // Grows with the content (otherwise the content is cut to the design height).
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    // Space kept free below the content on every page, and added to a part that printed.
    int32_t GetmmBottomOffset() const { return FmmBottomOffset; }
    void SetmmBottomOffset(int32_t value);
    // Distance from the band's current position at which a continuation starts on a new page.
    int32_t GetmmOverFlowOffset() const { return FmmOverFlowOffset; }
    void SetmmOverFlowOffset(int32_t value);
    // The least space a printed part uses.
    int32_t GetmmMinHeight() const { return FmmMinHeight; }
    void SetmmMinHeight(int32_t value);
    // Where the content stops on a page, from the band's top (0: the page bottom); used when
    // above the page bottom.
    int32_t GetmmStopPosition() const { return FmmStopPosition; }
    void SetmmStopPosition(int32_t value);
    // The component this one is placed below, keeping the designed gap, once that one printed.
    TppStretchable *GetShiftRelativeTo() const { return FShiftRelativeTo; }
    void SetShiftRelativeTo(TppStretchable *value);

    bool IsStretchable() const override { return FStretch; }
    void Notify(TppCommunicator *sender, TppOperationType operation) override;

    void Init() override;
    // One band instance: the component completes only when its content ended; otherwise OverFlow
    // is set and it continues on the next page.
    void CalcPrintPosition() override;

    // The content's resume position, and that of the part printed in the current instance.
    int32_t GetContentPosition() const { return FContentPosition; }
    int32_t GetPrintedFrom() const { return FPrintedFrom; }
    int32_t GetPrintedTo() const { return FPrintedTo; }
    // The lowest position the content may reach in the current instance.
    int32_t GetPageBottom() const { return FPageBottom; }

    // The state cache record adds the content's resume position.
    void SaveToCache(int32_t aPageNo) override;
    void RestoreFromCache(int32_t aPageNo) override;

protected:
    // Lays out content from `from` into at most `available` microns: `to` becomes the position
    // after the last unit that fits (equal to `from` when none does) and `height` the height of
    // that part. Returns true when the content ends at `to`.
    virtual bool LayoutContent(int32_t from, int32_t available, int32_t &to, int32_t &height) = 0;

private:
    // Sets one of the distances below (never negative) and reports a change.
    void setDistance(int32_t &distance, int32_t value);

    bool FStretch = false;
    int32_t FmmBottomOffset = 0;
    int32_t FmmOverFlowOffset = 0;
    int32_t FmmMinHeight = 0;
    int32_t FmmStopPosition = 0;
    TppStretchable *FShiftRelativeTo = nullptr;

    int32_t FContentPosition = 0;
    int32_t FPrintedFrom = 0;
    int32_t FPrintedTo = 0;
    int32_t FPageBottom = 0;
};
