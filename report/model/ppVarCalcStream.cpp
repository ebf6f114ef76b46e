// The stored form of the calculated components. A variable's calculate and reset component is
// written by reference when it is a group; a pipeline is written by name, and only for the moment
// that needs one; the engine and the report, taken at the start of a run, are never written.
#include "report/model/ppVarCalc.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/data/ppDB.h"
#include "report/model/ppClassStream.h"
#include "report/model/ppGroup.h"
#include "report/model/ppVar.h"

#include <mutex>

namespace {

// The stored names of the moments at which a variable calculates or resets, shared by the CalcType
// and ResetType properties.
const QStringList &eventTypeNames()
{
    // Built once, on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QStringList names = {
        QStringLiteral("veTraversal"),        QStringLiteral("veDataPipelineTraversal"), QStringLiteral("vePageStart"),
        QStringLiteral("vePageEnd"),          QStringLiteral("veColumnStart"),           QStringLiteral("veColumnEnd"),
        QStringLiteral("veReportStart"),      QStringLiteral("veReportEnd"),             QStringLiteral("veGroupStart"),
        QStringLiteral("veGroupEnd"),         QStringLiteral("veGroupBeforeHeader"),     QStringLiteral("veGroupBeforeFooter")};
    return names;
}

// The data types a variable accepts.
const QStringList &variableDataTypeNames()
{
    // Lists only the types a variable offers, not every field data type.
    static const QStringList names = {
        QStringLiteral("dtBoolean"),  QStringLiteral("dtDate"),   QStringLiteral("dtTime"),     QStringLiteral("dtDateTime"),
        QStringLiteral("dtInteger"),  QStringLiteral("dtSingle"), QStringLiteral("dtDouble"),   QStringLiteral("dtExtended"),
        QStringLiteral("dtCurrency"), QStringLiteral("dtChar"),   QStringLiteral("dtString"),   QStringLiteral("dtLargeInt")};
    return names;
}

bool isPipeline(const TppCommunicator *component)
{
    // A null component is not a pipeline, so a reference property holding null is still stored.
    return dynamic_cast<const TppDataPipeline *>(component) != nullptr;
}

// The pipeline's name when the moment is a pipeline traversal and the component a pipeline.
QString pipelineNameFor(TppVarEventType type, const TppCommunicator *component)
{
    // Empty for any other moment or component, so the name properties carry text only for a
    // pipeline traversal.
    if (type != veDataPipelineTraversal || !isPipeline(component))
        return {};
    return component->Name();
}

} // namespace

// Registers the stored form of TppVariable and TppDBCalc. call_once makes repeated or concurrent
// calls register only once.
void ppRegisterCalcClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The variable and group classes are registered first.
        ppRegisterVariableClasses();
        ppRegisterGroupClasses();
        // CalcComponent and ResetComponent are written as references unless they hold a pipeline.
        // A pipeline is written through CalcDataPipelineName and ResetDataPipelineName instead,
        // and only for a pipeline traversal. LookAhead is read and written through the variable's
        // look-ahead object, whose setter also makes the report two-pass.
        plat::ClassBuilder<TppVariable>(QStringLiteral("TppVariable"), QStringLiteral("TppCustomVariable"))
            .Boolean(QStringLiteral("BlankWhenZero"), &TppVariable::GetBlankWhenZero, &TppVariable::SetBlankWhenZero)
            .Reference<TppCommunicator>(QStringLiteral("CalcComponent"), &TppVariable::GetCalcComponent,
                                        &TppVariable::SetCalcComponent)
            .StoredIf([](const TppVariable &v) { return !isPipeline(v.GetCalcComponent()); })
            .Integer(QStringLiteral("CalcOrder"), &TppVariable::GetCalcOrder, &TppVariable::SetCalcOrder, -1)
            .Enum(QStringLiteral("CalcType"), eventTypeNames(), &TppVariable::GetCalcType, &TppVariable::SetCalcType,
                  std::optional(veTraversal))
            .Enum(QStringLiteral("DataType"), variableDataTypeNames(), &TppVariable::GetDataType, &TppVariable::SetDataType,
                  std::optional(dtString))
            .String(QStringLiteral("DisplayFormat"), &TppVariable::GetDisplayFormat, &TppVariable::SetDisplayFormat)
            .Boolean(QStringLiteral("LookAhead"), [](const TppVariable &v) { return v.LookAhead().GetLookAhead(); },
                     [](TppVariable &v, bool on) { v.LookAhead().SetLookAhead(on); })
            .Boolean(QStringLiteral("ReprintOnSubsequent"), &TppVariable::GetReprintOnSubsequent,
                     &TppVariable::SetReprintOnSubsequent)
            .Reference<TppCommunicator>(QStringLiteral("ResetComponent"), &TppVariable::GetResetComponent,
                                        &TppVariable::SetResetComponent)
            .StoredIf([](const TppVariable &v) { return !isPipeline(v.GetResetComponent()); })
            .Enum(QStringLiteral("ResetType"), eventTypeNames(), &TppVariable::GetResetType, &TppVariable::SetResetType,
                  std::optional(veReportEnd))
            .Boolean(QStringLiteral("SuppressRepeatedValues"), &TppVariable::GetSuppressRepeatedValues,
                     &TppVariable::SetSuppressRepeatedValues)
            .String(QStringLiteral("CalcDataPipelineName"),
                    [](const TppVariable &v) { return pipelineNameFor(v.GetCalcType(), v.GetCalcComponent()); },
                    &TppVariable::SetCalcDataPipelineName)
            .String(QStringLiteral("ResetDataPipelineName"),
                    [](const TppVariable &v) { return pipelineNameFor(v.GetResetType(), v.GetResetComponent()); },
                    &TppVariable::SetResetDataPipelineName)
            .Register();

        // The stored names of DBCalcType, in the order count, sum, minimum, maximum, average;
        // LookAhead works as it does for the variable.
        plat::ClassBuilder<TppDBCalc>(QStringLiteral("TppDBCalc"), QStringLiteral("TppDBText"))
            .Enum(QStringLiteral("DBCalcType"),
                  {QStringLiteral("dcCount"), QStringLiteral("dcSum"), QStringLiteral("dcMinimum"), QStringLiteral("dcMaximum"),
                   QStringLiteral("dcAverage")},
                  &TppDBCalc::GetDBCalcType, &TppDBCalc::SetDBCalcType, std::optional(dcSum))
            .Boolean(QStringLiteral("LookAhead"), [](const TppDBCalc &c) { return c.LookAhead().GetLookAhead(); },
                     [](TppDBCalc &c, bool on) { c.LookAhead().SetLookAhead(on); })
            .Register();
    });
}
