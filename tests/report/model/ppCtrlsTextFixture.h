// Fixtures of the text component tests: a report with a detail band whose print position a test
// sets, a run-information fake the report hands its texts while it is "printing", and an
// in-memory pipeline with one field "Value".
#pragma once

#include "platform/graphics/Screen.h"
#include "platform/streaming/ClassRegistry.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/model/ppVar.h"
#include "support/reportContainerFixture.h"

#include <QLocale>
#include <gtest/gtest.h>

class TextTestReport : public TppReport {
public:
    using TppReport::TppReport;
    ~TextTestReport() override { BeforeDestruction(); }
    using TppReport::SetPrinting;
};

// What the engine would tell texts: fixed numbers a test sets.
class FakeRun : public TppGenerationInfo {
public:
    int32_t GetAbsolutePageNo() const override { return absolutePage; }
    int32_t GetCurrentColumn() const override { return column; }
    int32_t GetPageNo() const override { return pageNo; }
    int32_t GetPageCount() const override { return pageCount; }
    QDateTime GetPrintDateTime() const override { return started; }
    QString GetSearchDescription() const override { return search; }
    int32_t GetReportBandCount() const override { return bandCount; }
    int32_t absolutePage = 1, column = 1, pageNo = 1, pageCount = 1, bandCount = 0;
    QDateTime started;
    QString search;
};

// Rows of one field "Value" of the given type; a null QVariant is a null value.
class MemoryPipeline : public TppDataPipeline {
public:
    MemoryPipeline(TppDataType type, QList<QVariant> rows) : FType(type), FRows(std::move(rows)) {}
    ~MemoryPipeline() override { BeforeDestruction(); }
    bool GetActive() const override { return FOpen; }
    QVariant GetFieldValue(const QString &name) override
    {
        if (name != QStringLiteral("Value"))
            throw EDataError(QStringLiteral("no field ") + name);
        return FRows.value(FPos);
    }
    bool GetFieldIsNull(const QString &name) override { return GetFieldValue(name).isNull(); }
    TppDataType GetFieldDataType(const QString &) override { return FType; }
    int GetFieldCount() override { return 1; }
    int IndexOfFieldName(const QString &name) override { return name == QStringLiteral("Value") ? 0 : -1; }

protected:
    void GotoFirstRecord() override
    {
        FPos = 0;
        TppDataPipeline::GotoFirstRecord();
    }
    bool CheckBOF() override { return FPos <= 0; }
    bool CheckEOF() override { return FPos >= FRows.size() - 1; }
    void OpenDataSet() override
    {
        FOpen = true;
        FPos = 0;
    }
    void CloseDataSet() override { FOpen = false; }
    int TraverseBy(int count) override
    {
        const qsizetype target = std::clamp<qsizetype>(FPos + count, 0, std::max<qsizetype>(0, FRows.size() - 1));
        const int moved = static_cast<int>(target - FPos);
        FPos = target;
        return moved;
    }

private:
    TppDataType FType;
    QList<QVariant> FRows;
    bool FOpen = false;
    qsizetype FPos = 0;
};

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ppRegisterReportClasses();
        ppRegisterVariableClasses();
        plat::ClassBuilder<TextTestReport>(QStringLiteral("TextTestReport"), QStringLiteral("TppReport")).Register();
        ppSetLetterPage(*report);
        // A header band: its components store band kind 0.
        band = report->AddBand(std::make_unique<TppHeaderBand>(&form));
        band->SetmmHeight(50000);
        ppSetGenerationInfoProvider([this](const TppReportHost *) { return &run; });
    }
    void TearDown() override
    {
        ppSetGenerationInfoProvider({});
        ppSetClock({});
        QLocale::setDefault(FSavedLocale);
        plat::SetScreenPixelsPerInch(0);
    }

    template <class T>
    T *add()
    {
        return band->AddObject(std::make_unique<T>(&form));
    }

    // Places the text as the band engine does for one band occurrence at the page's top.
    void place(TppCustomComponent &component)
    {
        component.BeforePrint();
        band->SetPrintPosRect(TppRect{0, 0, band->GetmmWidth(), 250000});
        band->SetPageBottom(270000);
        component.CalcPrintPosition();
    }

    plat::Component form;
    std::unique_ptr<TextTestReport> report = std::make_unique<TextTestReport>(&form);
    TppHeaderBand *band = nullptr;
    FakeRun run;
    QLocale FSavedLocale;
};
