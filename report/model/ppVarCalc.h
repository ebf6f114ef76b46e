// Calculated components: texts whose value accumulates while the report is generated.
// TppVariable is set by its OnCalc handler each time a chosen moment of generation arrives (each
// record, a page or column start or end, a group start or end ...) and cleared at another;
// TppDBCalc counts, sums, averages or takes the minimum or maximum of a field and starts again
// when its reset group breaks. Both keep their values per page in the state cache, so a page
// generated again shows the same totals, and both can show a period's final value before the
// period ends (look-ahead): in the first pass of a two-pass report each period's running value is
// recorded under a key, and the draw commands showing it are updated as it grows.
#pragma once

#include "report/model/ppVar.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TppDrawVariable;
class TppGroup;

enum TppVarEventType : int32_t {
    veTraversal = 0,
    veDataPipelineTraversal,
    vePageStart,
    vePageEnd,
    veColumnStart,
    veColumnEnd,
    veReportStart,
    veReportEnd,
    veGroupStart,
    veGroupEnd,
    veGroupBeforeHeader,
    veGroupBeforeFooter
};
// The numbered event that stands for the moment.
int ppVarEventNumber(TppVarEventType type);

// The values of a variable at one moment; also its record in the state cache.
struct TppVariableSaveRec {
    bool DrawComponent = false;
    bool ResetOnCompute = false;
    bool PriorValueSame = false;
    int32_t FirstPage = 0;
    int32_t FirstColumn = 0;
    bool AlreadyPrinted = false;
    bool Boolean = false;
    char16_t Char = 0;
    int64_t Currency = 0; // fixed point, four decimals
    int32_t Integer = 0;
    double DateTime = 0;
    double Double = 0;
    long double Extended = 0;
    float Single = 0;
    int64_t Int64 = 0;
    QString String; // not in the cache record (see TppVariable)
};

// The running totals of one calculated component, by look-ahead key.
class TppLookAheadList {
public:
    // Records the text of the key's total; a known key takes the text when the traversal count
    // did not go back.
    void UpdateTotal(const QString &key, int32_t traversalCount, const QString &text);
    // The total recorded for the key, else the default.
    QString RetrieveTotal(const QString &key, const QString &defaultText) const;
    int Count() const { return static_cast<int>(FEntries.size()); }
    void Clear();

private:
    struct Entry {
        QString Key;
        int32_t TraversalCount = 0;
        QString Text;
    };
    std::vector<Entry> FEntries;
    QHash<QString, size_t> FIndex;
};

// What the variable and the data-aware calculation share: the look-ahead list and its keys, and
// the draw command whose text a later total replaces.
class TppCalcLookAhead {
public:
    explicit TppCalcLookAhead(TppCustomText &owner) : FOwner(owner) {}
    bool GetLookAhead() const { return FLookAhead; }
    // Ignored while printing; switched on outside loading it makes the report two-pass.
    void SetLookAhead(bool value);
    // Look-ahead applies in a two-pass report with LookAhead on.
    bool Applies() const;
    TppLookAheadList *List() const { return FList.get(); }
    // Start of the main report: a fresh list when look-ahead applies.
    void StartRun();
    // "<report key><number 1, 8 wide>|<number 2, 8 wide>".
    static QString Key(int32_t number1, int32_t number2);
    // The first pass records the text; event 67 tells the waiting draw commands.
    void Update(const QString &key, int32_t traversalCount, const QString &text);
    // The command shows the key's total; in the first pass it listens for later totals.
    void Apply(TppDrawVariable &command, const QString &key, int32_t traversalCount);

private:
    TppCustomText &FOwner;
    bool FLookAhead = false;
    std::unique_ptr<TppLookAheadList> FList;
};

class TppVariable : public TppCustomVariable {
public:
    using TCalcEvent = std::function<void(TppVariable *sender, QVariant &value)>;
    using TNotifyEvent = std::function<void(TppVariable *sender)>;

    explicit TppVariable(plat::Component *owner = nullptr);
    ~TppVariable() override;

    // The moments. Setting one picks its event number and rebuilds the interest set.
    TppVarEventType GetCalcType() const { return FCalcType; }
    void SetCalcType(TppVarEventType type);
    TppVarEventType GetResetType() const { return FResetType; }
    void SetResetType(TppVarEventType type);
    int32_t GetCalcEventType() const { return FCalcEventType; }
    int32_t GetResetEventType() const { return FResetEventType; }
    // The senders of the moments: a pipeline for veDataPipelineTraversal, a group for the group
    // moments; the engine and the report are taken at the start of a run for the others. One
    // object may serve both roles: moving one role away keeps the registration the other needs.
    TppCommunicator *GetCalcComponent() const { return FCalcComponent; }
    void SetCalcComponent(TppCommunicator *component);
    TppCommunicator *GetResetComponent() const { return FResetComponent; }
    void SetResetComponent(TppCommunicator *component);

    // dtBoolean .. dtLargeInt; anything else is refused.
    TppDataType GetDataType() const override { return FDataType; }
    void SetDataType(TppDataType type);
    // The value as a variant of the data type's kind; setting an empty or null value does nothing.
    QVariant GetValue() const;
    void SetValue(const QVariant &value);
    // Typed access; a setter also makes its type the data type.
    bool GetAsBoolean() const { return FCurrent.Boolean; }
    void SetAsBoolean(bool value);
    double GetAsCurrency() const { return double(FCurrent.Currency) / 10000.0; }
    void SetAsCurrency(double value);
    double GetAsDouble() const { return FCurrent.Double; }
    void SetAsDouble(double value);
    long double GetAsExtended() const { return FCurrent.Extended; }
    void SetAsExtended(long double value);
    int32_t GetAsInteger() const { return FCurrent.Integer; }
    void SetAsInteger(int32_t value);
    int64_t GetAsInt64() const { return FCurrent.Int64; }
    void SetAsInt64(int64_t value);
    float GetAsSingle() const { return FCurrent.Single; }
    void SetAsSingle(float value);
    QString GetAsString() const { return FCurrent.String; }
    void SetAsString(const QString &value);
    QDateTime GetAsDateTime() const;
    void SetAsDateTime(const QDateTime &value);

    bool GetBlankWhenZero() const { return FBlankWhenZero; }
    void SetBlankWhenZero(bool value);
    TppCalcLookAhead &LookAhead() { return FLookAhead; }
    bool GetRestored() const { return FRestored; }
    // Position in its band's list of variables (calculation order), -1 without a band.
    int32_t GetCalcOrder() const;
    void SetCalcOrder(int32_t order);

    // Generation.
    void Init() override;
    void PageStart() override;
    void Compute();
    void Clear() override;
    QString GetTheText() override;
    void PropertiesToDrawCommand(TppTextDrawData &data) override;
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override;

    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    void Notify(TppCommunicator *sender, TppOperationType operation) override;
    // Variables deliver in band order, then calculation order.
    QString EventOrder() const override;

    TCalcEvent OnCalc, OnReset;
    TNotifyEvent OldOnCalc;

protected:
    void Destroying() override;
    // The values as cached for the page.
    void SaveCacheExtra(int32_t aPageNo, char *extra) override;
    void RestoreCacheExtra(int32_t aPageNo, const char *extra) override;

private:
    void rebuildEvents();
    void registerWith(TppCommunicator *component);
    void unregisterFrom(TppCommunicator *component);
    void restorePriorValue();
    // Runs a handler with the value and a numbered event with it as a changeable parameter.
    void deliverValue(const TCalcEvent &handler, int eventID);
    // After a calculation at a page or column end the page's state is written again.
    void resaveIfJustSaved(TppVarEventType type);
    QString lookAheadKey() const;
    int32_t traversalCount() const;
    bool isNumeric() const;

    TppVarEventType FCalcType = veTraversal;
    TppVarEventType FResetType = veReportEnd;
    int32_t FCalcEventType = 35;
    int32_t FResetEventType = 14;
    TppCommunicator *FCalcComponent = nullptr;
    TppCommunicator *FResetComponent = nullptr;
    // The senders taken at the start of a run (the engine or the report).
    TppCommunicator *FRunCalcComponent = nullptr;
    TppCommunicator *FRunResetComponent = nullptr;
    TppDataType FDataType = dtString;
    TppVariableSaveRec FCurrent, FPrior, FCacheable;
    bool FBlankWhenZero = false;
    bool FJustSaved = false;
    bool FRestored = false;
    int32_t FCalcOrder = -1;
    // The text of a string variable per cached page (the fixed-size record cannot hold it).
    std::vector<QString> FStrings;
    TppCalcLookAhead FLookAhead{*this};
};

enum TppDBCalcType : int32_t { dcCount = 0, dcSum, dcMinimum, dcMaximum, dcAverage };

class TppDBCalc : public TppDBText {
public:
    using TNotifyEvent = std::function<void(TppDBCalc *sender)>;

    explicit TppDBCalc(plat::Component *owner = nullptr);
    ~TppDBCalc() override;

    TppDBCalcType GetDBCalcType() const { return FDBCalcType; }
    void SetDBCalcType(TppDBCalcType type);
    TppCalcLookAhead &LookAhead() { return FLookAhead; }
    double GetValue() const { return FValue; }
    // Values taken since the last reset.
    double GetDivisor() const { return FDivisor; }
    // The total of a look-ahead key, "0" when none was recorded.
    QString GetLookAheadValue(const QString &key) const;

    void Init() override;
    // On the engine's compute event: takes the field's value of the current record.
    void Compute() override;
    // On the reset group's break: starts again.
    void Clear() override;
    QString GetTheText() override;
    void PropertiesToDrawCommand(TppTextDrawData &data) override;
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override;
    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;

    TNotifyEvent OnCalc, OnGroupBreak;

protected:
    // The value and the number of values taken, as cached for the page.
    void SaveCacheExtra(int32_t aPageNo, char *extra) override;
    void RestoreCacheExtra(int32_t aPageNo, const char *extra) override;

private:
    QString lookAheadKey() const;
    int32_t traversalCount() const;
    bool isPageBand() const;

    TppDBCalcType FDBCalcType = dcSum;
    double FValue = 0, FDivisor = 0;
    double FPriorValue = 0, FPriorDivisor = 0;
    double FCacheableValue = 0, FCacheableDivisor = 0;
    bool FStartAgain = true;
    bool FJustSaved = false;
    TppCalcLookAhead FLookAhead{*this};
};
