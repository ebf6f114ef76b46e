// Calculated components on their own: data-aware counts, sums, averages and extremes, resets by
// group, and the registrations of a variable whose moments come from one object.
#include "ppCtrlsTextFixture.h"

#include "report/model/ppGroup.h"
#include "report/model/ppVarCalc.h"

namespace {

class Calcs : public TextFixture {
protected:
    // Takes every record of the pipeline into the calculation, as the engine's compute event does.
    void takeAll(TppDBCalc &calc, MemoryPipeline &pipe, int records)
    {
        pipe.First();
        for (int i = 0; i < records; ++i, pipe.Next())
            calc.Compute();
    }
};

TEST_F(Calcs, EveryCalculationOverThreeNullAndFour)
{
    MemoryPipeline pipe(dtInteger, {3, QVariant(), 4});
    pipe.Open();
    report->SetPrinting(true);
    struct Case {
        TppDBCalcType type;
        double value;
    };
    const Case cases[] = {{dcSum, 7}, {dcCount, 3}, {dcAverage, 7.0 / 3.0}, {dcMinimum, 0}, {dcMaximum, 4}};
    for (const Case &c : cases) {
        auto *calc = add<TppDBCalc>();
        calc->SetDataPipeline(&pipe);
        calc->SetDataField(QStringLiteral("Value"));
        calc->SetDBCalcType(c.type);
        calc->Init();
        takeAll(*calc, pipe, 3);
        const double shown = c.type == dcAverage ? calc->GetValue() / calc->GetDivisor() : calc->GetValue();
        EXPECT_DOUBLE_EQ(shown, c.value) << c.type;
        EXPECT_EQ(calc->GetDivisor(), 3) << c.type;
    }
    report->SetPrinting(false);
}

// After its group's break a minimum starts from the next value, not from 0.
TEST_F(Calcs, AResetGroupStartsTheCalculationAgain)
{
    MemoryPipeline first(dtInteger, {5, 9});
    MemoryPipeline second(dtInteger, {7, 8});
    TppGroup *group = report->AddGroup(std::make_unique<TppGroup>(&form));
    auto *minimum = add<TppDBCalc>();
    minimum->SetDBCalcType(dcMinimum);
    minimum->SetDataField(QStringLiteral("Value"));
    minimum->SetResetGroup(group);
    report->SetPrinting(true);
    first.Open();
    minimum->SetDataPipeline(&first);
    minimum->Init();
    takeAll(*minimum, first, 2);
    EXPECT_EQ(minimum->GetValue(), 5);
    group->DoAfterGroupBreak(); // the group footer printed
    EXPECT_EQ(minimum->GetValue(), 0);
    second.Open();
    minimum->SetDataPipeline(&second);
    takeAll(*minimum, second, 2);
    EXPECT_EQ(minimum->GetValue(), 7);
    report->SetPrinting(false);
}

// A variable that calculates and resets on the same group: moving either role to another group
// leaves the registration the other role needs, so the variable keeps counting (and resetting).
TEST_F(Calcs, AVariableKeepsTheEventsOfTheRoleThatStays)
{
    TppGroup *customers = report->AddGroup(std::make_unique<TppGroup>(&form));
    TppGroup *regions = report->AddGroup(std::make_unique<TppGroup>(&form));
    auto *count = add<TppVariable>();
    count->SetDataType(dtInteger);
    count->OnCalc = [](TppVariable *, QVariant &value) { value = value.toInt() + 1; };
    count->SetCalcType(veGroupStart);
    count->SetResetType(veGroupEnd);
    count->SetCalcComponent(customers);
    count->SetResetComponent(customers);
    report->SetPrinting(true);

    count->SetResetComponent(regions);
    customers->DoBeforeGroupBreak();
    customers->DoBeforeGroupBreak();
    EXPECT_EQ(count->GetAsInteger(), 2);
    customers->DoAfterGroupBreak(); // no longer the reset moment
    EXPECT_EQ(count->GetAsInteger(), 2);
    regions->DoAfterGroupBreak();
    EXPECT_EQ(count->GetAsInteger(), 0);

    // The other way round: the reset role stays with the group when the calculation moves.
    count->SetCalcComponent(regions);
    count->SetResetComponent(regions);
    count->SetCalcComponent(customers);
    customers->DoBeforeGroupBreak();
    EXPECT_EQ(count->GetAsInteger(), 1);
    regions->DoAfterGroupBreak();
    EXPECT_EQ(count->GetAsInteger(), 0);
    report->SetPrinting(false);
}

// Switching look-ahead on makes the report two-pass (the totals are known only after a pass).
TEST_F(Calcs, LookAheadMakesTheReportTwoPass)
{
    auto *sum = add<TppDBCalc>();
    ASSERT_EQ(report->GetPassSetting(), psOnePass);
    sum->LookAhead().SetLookAhead(true);
    EXPECT_EQ(report->GetPassSetting(), psTwoPass);
}

} // namespace
