/*
 * Wraps a platform file output so that each step that can fail (making it for a target,
 * retargeting, committing) raises EPrintError instead of the platform's FileOutputError.
 */
#include "report/devices/ppFilDevOutput.h"

#include "report/base/ppLanguage.h"
#include "report/base/ppTypes.h"

namespace {

constexpr int32_t UnableToOpenFileText = 67;

EPrintError printError(const plat::FileOutputError &aError)
{
    // A failure to open reads like the devices' other open errors: the library's text with the
    // target, then the reason and a full stop; later stages keep the platform's message.
    if (aError.GetStage() == plat::FileOutputError::Opening)
        return EPrintError(ppLoadStrWithParms(UnableToOpenFileText, {aError.Target()}) + QLatin1Char(' ') + aError.Reason()
                           + QLatin1Char('.'));
    return EPrintError(aError.Message());
}

// Runs a step of the output with its errors given in the library's terms.
template <class Step>
void translatingErrors(Step &&aStep)
{
    try {
        aStep();
    } catch (const plat::FileOutputError &e) {
        throw printError(e);
    }
}

} // namespace

TppFileOutput::TppFileOutput(const QString &aTarget)
{
    // When this throws, the TppFileOutput is never constructed, so SetTarget and Commit always
    // find FOutput set.
    translatingErrors([&] { FOutput.emplace(aTarget); });
}

void TppFileOutput::SetTarget(const QString &aTarget)
{
    translatingErrors([&] { FOutput->SetTarget(aTarget); });
}

void TppFileOutput::Commit()
{
    translatingErrors([&] { FOutput->Commit(); });
}
