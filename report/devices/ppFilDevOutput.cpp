#include "report/devices/ppFilDevOutput.h"

#include "report/base/ppLanguage.h"
#include "report/base/ppTypes.h"

namespace {

constexpr int32_t UnableToOpenFileText = 67;

EPrintError printError(const plat::FileOutputError &aError)
{
    if (aError.GetStage() == plat::FileOutputError::Opening)
        return EPrintError(ppLoadStrWithParms(UnableToOpenFileText, {aError.Target()}) + QLatin1Char(' ') + aError.Reason()
                           + QLatin1Char('.'));
    return EPrintError(aError.Message());
}

} // namespace

TppFileOutput::TppFileOutput(const QString &aTarget)
{
    try {
        FOutput.emplace(aTarget);
    } catch (const plat::FileOutputError &e) {
        throw printError(e);
    }
}

void TppFileOutput::SetTarget(const QString &aTarget)
{
    try {
        FOutput->SetTarget(aTarget);
    } catch (const plat::FileOutputError &e) {
        throw printError(e);
    }
}

void TppFileOutput::Commit()
{
    try {
        FOutput->Commit();
    } catch (const plat::FileOutputError &e) {
        throw printError(e);
    }
}
