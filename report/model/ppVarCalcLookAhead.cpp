// Look-ahead: the running value of each period recorded under its key in the first pass, and the
// draw commands that show a period's total updated as it grows.
#include "report/model/ppVarCalc.h"

#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppVarCalcGeneration.h"
#include "report/publish/ppDrwCmdText.h"

#include <QLocale>

namespace {

using ppcalc::engineOf;

// The engine's first pass (a one-pass report runs in it throughout).
bool inFirstPass(const TppReportHost *report)
{
    // Gives false when no engine is running, so outside a run nothing is recorded.
    const TppEngineHost *engine = engineOf(report);
    return engine && !engine->GetSecondPass();
}

// A number written back into a look-ahead command's value: the locale's grouping and currency
// texts removed first.
QVariant parseTotal(const QString &text, TppDataType type)
{
    // Uses the current locale. In an English locale, "1,234.50" loses its grouping to become
    // "1234.50", which reads as 1234.5.
    const QLocale locale;
    QString plain = text;
    plain.remove(locale.groupSeparator());
    if (type == dtInteger || type == dtLargeInt || type == dtLongint)
        return plain.trimmed().toLongLong();
    plain.remove(locale.currencySymbol());
    bool ok = false;
    const double value = locale.toDouble(plain.trimmed(), &ok);
    // When the locale cannot read the text, it falls back to the C locale form.
    return ok ? QVariant(value) : QVariant(plain.trimmed().toDouble());
}

} // namespace

void TppLookAheadList::UpdateTotal(const QString &key, int32_t traversalCount, const QString &text)
{
    // A new key goes at the end of FEntries, and FIndex keeps its position.
    const auto found = FIndex.constFind(key);
    if (found == FIndex.constEnd()) {
        FIndex.insert(key, FEntries.size());
        FEntries.push_back(Entry{key, traversalCount, text});
        return;
    }
    Entry &entry = FEntries[*found];
    // A text with a lower traversal count never replaces one with a higher count. With 2 stored,
    // an update at 1 is ignored and an update at 2 or 3 replaces it.
    if (traversalCount >= entry.TraversalCount) {
        entry.TraversalCount = traversalCount;
        entry.Text = text;
    }
}

QString TppLookAheadList::RetrieveTotal(const QString &key, const QString &defaultText) const
{
    const auto found = FIndex.constFind(key);
    return found == FIndex.constEnd() ? defaultText : FEntries[*found].Text;
}

void TppLookAheadList::Clear()
{
    FEntries.clear();
    FIndex.clear();
}

void TppCalcLookAhead::SetLookAhead(bool value)
{
    TppReportHost *report = FOwner.GetReport();
    // Ignored while the report prints. Turning look-ahead on also sets the report to two passes,
    // except while loading.
    if (report && report->GetPrinting())
        return;
    FLookAhead = value;
    if (value && report && !FOwner.IsLoading())
        report->SetPassSetting(psTwoPass);
}

bool TppCalcLookAhead::Applies() const
{
    const TppReportHost *report = FOwner.GetReport();
    const TppEngineHost *engine = engineOf(report);
    // Applies only with the flag on and an engine that runs two passes.
    return FLookAhead && engine && engine->GetTwoPass();
}

void TppCalcLookAhead::StartRun()
{
    FList.reset();
    if (Applies())
        FList = std::make_unique<TppLookAheadList>();
}

QString TppCalcLookAhead::Key(int32_t number1, int32_t number2)
{
    // Each number is right-justified to eight characters and the two are joined by '|'. Key(12, 0)
    // gives "      12|       0".
    return QString::number(number1).rightJustified(8, u' ') + u'|' + QString::number(number2).rightJustified(8, u' ');
}

void TppCalcLookAhead::Update(const QString &key, int32_t traversalCount, const QString &text)
{
    // Records only in the first pass. In the second pass the list already holds every period's
    // final total.
    if (!FList || !inFirstPass(FOwner.GetReport()))
        return;
    FList->UpdateTotal(key, traversalCount, text);
    // The event parameters point at these locals, so they are valid only while SendEventNotify
    // runs.
    QString aKey = key, aText = text;
    int32_t aCount = traversalCount;
    TppParameterList params;
    params.Add(QStringLiteral("aLookAheadKey"), &aKey).Add(QStringLiteral("aTraversalCount"), &aCount).Add(QStringLiteral("aText"), &aText);
    FOwner.SendEventNotify(&FOwner, ppev::LookAheadChange, &params);
}

void TppCalcLookAhead::Apply(TppDrawVariable &command, const QString &key, int32_t traversalCount)
{
    if (!FList)
        return;
    // Takes the total recorded so far, or keeps the command's own text when the key is not
    // recorded yet.
    command.SetText(FList->RetrieveTotal(key, command.GetText()));
    const TppDataType type = command.GetDataType();
    // For numeric types the value is also read back from the text, so it matches what is shown.
    if (type == dtDouble || type == dtSingle || type == dtExtended || type == dtCurrency || type == dtInteger
        || type == dtLargeInt || type == dtLongint)
        command.SetValue(parseTotal(command.GetText(), type));
    // Only in the first pass is the command marked and subscribed to LookAheadChange, so later
    // totals of its key can replace its text.
    if (!inFirstPass(FOwner.GetReport()))
        return;
    // Later totals of the same key replace the command's text.
    command.SetLookAhead(true);
    command.SetLookAheadKey(key);
    command.SetTraversalCount(traversalCount);
    FOwner.AddEventNotify(command.GetLookAheadListener());
}
