// Fuzzes reading a stored report definition into the report library's own classes (report,
// bands, groups, texts, graphics, variables, calculations, the application's check box), on a
// form that holds the pipeline the definitions name. Any bytes either raise an error (StreamError
// or the library's EFolvaneError) or give a report that stores, reads back and stores again to
// the same text. Reading may settle a value the first time (a paper resolved from its code), so
// the stored text must be stable from the second store on.
#include "components/myChkBox.h"
#include "platform/graphics/Screen.h"
#include "platform/streaming/ObjectStream.h"
#include "report/base/ppTypes.h"
#include "report/data/ppDBPipe.h"
#include "report/engine/ppReport.h"
#include "report/model/ppCtrls.h"
#include "report/model/ppCtrlsText.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The naming scope of a definition with the pipeline of the String Sets report in it.
struct Form {
    Form()
    {
        pipeline = std::make_unique<TppDBPipeline>(&owner);
        pipeline->SetName(QStringLiteral("ppBDEPipeline1"));
    }
    ~Form()
    {
        // The report's components let go of the pipeline before it goes.
        report.reset();
        pipeline.reset();
    }
    plat::Component owner;
    std::unique_ptr<TppDBPipeline> pipeline;
    std::unique_ptr<TppReport> report;
};

QByteArray store(const TppReport &report)
{
    try {
        return plat::WriteObjectText(report);
    } catch (const plat::StreamError &e) {
        std::fprintf(stderr, "a definition that was read cannot be stored: %s\n", e.what());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    plat::SetScreenPixelsPerInch(96);
    ppRegisterReportClasses();
    ppRegisterTextClasses();
    ppRegisterGraphicClasses();
    myRegisterCheckBoxes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    Form first;
    try {
        first.report = plat::ReadObjectTextAs<TppReport>(text, &first.owner);
    } catch (const plat::StreamError &) {
        return 0;
    } catch (const EFolvaneError &) {
        return 0;
    }
    if (!first.report)
        return 0;
    Form second;
    second.report = plat::ReadObjectTextAs<TppReport>(store(*first.report), &second.owner);
    const QByteArray stored = store(*second.report);
    Form third;
    third.report = plat::ReadObjectTextAs<TppReport>(stored, &third.owner);
    if (store(*third.report) != stored) {
        std::fputs("storing, reading and storing again changed the definition\n", stderr);
        std::abort();
    }
    return 0;
}
