// The detail band's band engines: the detail band repeats once per record (BandsPerRecord times),
// so its engine also moves the data: it synchronises the record before the components generate,
// traverses to the next record after a complete instance printed, and ends the band's page when
// the data is exhausted, AutoStop stops the report, or PrintCount instances filled the page.
//
// The engine that runs a report gives every detail band a vertical engine when the run starts
// (columns filled top to bottom, or one column, where it behaves exactly as the detail engine).
#pragma once

#include "report/model/ppBandEngine.h"

class TppDetailBand;

class TppDetailBandEngine : public TppBandEngine {
public:
    explicit TppDetailBandEngine(TppDetailBand &band);

    TppDetailBand &DetailBand() const { return FDetailBand; }
    // How many times the current record has printed (1 to BandsPerRecord).
    int32_t GetBandsPerRecordCount() const { return FBandsPerRecordCount; }
    void SetBandsPerRecordCount(int32_t value) { FBandsPerRecordCount = value; }

    void Init() override;
    int32_t GetCachedCount() const override { return FBandsPerRecordCount; }
    void SetCachedCount(int32_t value) override { FBandsPerRecordCount = value; }

protected:
    void BeforePrint() override;
    void AdjustStartingPosition() override;
    void BeforeObjectGenerate() override;
    void AfterObjectGenerate() override;
    bool CountsForReport() const override;
    void AfterPrint() override;

private:
    TppDetailBand &FDetailBand;
    int32_t FBandsPerRecordCount = 1;
};

class TppVerticalBandEngine : public TppDetailBandEngine {
public:
    explicit TppVerticalBandEngine(TppDetailBand &band) : TppDetailBandEngine(band) {}
};
