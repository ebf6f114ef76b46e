// The stored form of groups: the settings, the pipeline by name, the micron thresholds and the
// entries older definitions held; the header and footer band are written inside the group.
#include "report/model/ppGroup.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/data/ppDB.h"
#include "report/model/ppClassStream.h"

#include <mutex>

// std::call_once registers the classes a single time, even under repeated or concurrent calls.
// Band classes are registered first because a group's header and footer bands are written inside
// it.
void ppRegisterGroupClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterBandClasses();
        // The file-settings class is registered before TppGroup, which nests it under
        // "GroupFileSettings".
        plat::ClassBuilder<TppGroupFileSettings>(QStringLiteral("TppGroupFileSettings"))
            .String(QStringLiteral("EmailField"), [](const TppGroupFileSettings &s) { return s.EmailField; },
                    [](TppGroupFileSettings &s, const QString &v) { s.EmailField = v; })
            .Boolean(QStringLiteral("EmailFile"), [](const TppGroupFileSettings &s) { return s.EmailFile; },
                     [](TppGroupFileSettings &s, bool v) { s.EmailFile = v; })
            .Register();

        // Accepts the Left and Top entries that older definitions held and discards them, so those
        // definitions still read without error.
        auto ignore = [](TppGroup &, const plat::StreamValue &) {};
        // Read before the other entries: the pipeline is looked up by name once everything is read.
        auto pipelineName = [](TppGroup &g, const plat::StreamValue &v) { g.SetDataPipelineName(ppStreamName(v)); };
        // Builds a reader for a legacy micron threshold. The reader marks the group with
        // MarkCurrentForm, converts the stream value with ppStreamMicrons and passes the result to
        // the setter it was built with.
        auto threshold = [](void (TppGroup::*set)(int32_t)) {
            return [set](TppGroup &g, const plat::StreamValue &v) {
                g.MarkCurrentForm();
                (g.*set)(ppStreamMicrons(v));
            };
        };
        // Several names appear twice, as a Legacy reader and as a current entry, for example
        // "DataPipeline" and "mmNewPageThreshold". The explicit defaults are btDataField for
        // BreakType and true for HeaderForOrphanedFooter and both Reprint entries. The thresholds
        // and NewFile take std::nullopt, as DataPipelineName does. NewFile is read through
        // GetNewFile but written into GroupFileSettings.
        plat::ClassBuilder<TppGroup>(QStringLiteral("TppGroup"), QStringLiteral("TppCacheable"))
            .Legacy(QStringLiteral("DataPipeline"), pipelineName)
            .String(QStringLiteral("BreakName"), &TppGroup::GetBreakName, &TppGroup::SetBreakName)
            .Reference<TppDataPipeline>(QStringLiteral("DataPipeline"), &TppGroup::GetDataPipeline, &TppGroup::SetDataPipeline)
            .Enum(QStringLiteral("BreakType"), {QStringLiteral("btDataField"), QStringLiteral("btCustomField")},
                  &TppGroup::GetBreakType, &TppGroup::SetBreakType, std::optional(btDataField))
            .Nested<TppGroupFileSettings>(QStringLiteral("GroupFileSettings"), [](TppGroup &g) { return &g.GroupFileSettings(); })
            .Boolean(QStringLiteral("HeaderForOrphanedFooter"), &TppGroup::GetHeaderForOrphanedFooter,
                     &TppGroup::SetHeaderForOrphanedFooter, true)
            .Boolean(QStringLiteral("KeepTogether"), &TppGroup::GetKeepTogether, &TppGroup::SetKeepTogether)
            .Boolean(QStringLiteral("NewColumn"), &TppGroup::GetNewColumn, &TppGroup::SetNewColumn)
            .Boolean(QStringLiteral("NewPage"), &TppGroup::GetNewPage, &TppGroup::SetNewPage)
            .Boolean(QStringLiteral("PreventOrphans"), &TppGroup::GetPreventOrphans, &TppGroup::SetPreventOrphans)
            .Boolean(QStringLiteral("ReprintOnSubsequentColumn"), &TppGroup::GetReprintOnSubsequentColumn,
                     &TppGroup::SetReprintOnSubsequentColumn, true)
            .Boolean(QStringLiteral("ReprintOnSubsequentPage"), &TppGroup::GetReprintOnSubsequentPage,
                     &TppGroup::SetReprintOnSubsequentPage, true)
            .Boolean(QStringLiteral("ResetPageNo"), &TppGroup::GetResetPageNo, &TppGroup::SetResetPageNo)
            .Boolean(QStringLiteral("StartOnOddPage"), &TppGroup::GetStartOnOddPage, &TppGroup::SetStartOnOddPage)
            .Integer(QStringLiteral("Tag"), &TppGroup::GetTag, &TppGroup::SetTag)
            // Always written, also when empty.
            .Legacy(QStringLiteral("DataPipelineName"), pipelineName)
            .String(QStringLiteral("DataPipelineName"),
                    [](const TppGroup &g) { return g.GetDataPipeline() ? g.GetDataPipeline()->Name() : QString(); },
                    [](TppGroup &g, const QString &name) { g.SetDataPipelineName(name); }, std::nullopt)
            .Legacy(QStringLiteral("mmNewColumnThreshold"), threshold(&TppGroup::SetmmNewColumnThreshold))
            .Integer(QStringLiteral("mmNewColumnThreshold"), &TppGroup::GetmmNewColumnThreshold,
                     &TppGroup::SetmmNewColumnThreshold, std::nullopt)
            .Legacy(QStringLiteral("mmNewPageThreshold"), threshold(&TppGroup::SetmmNewPageThreshold))
            .Integer(QStringLiteral("mmNewPageThreshold"), &TppGroup::GetmmNewPageThreshold,
                     &TppGroup::SetmmNewPageThreshold, std::nullopt)
            .Boolean(QStringLiteral("NewFile"), [](const TppGroup &g) { return g.GetNewFile(); },
                     [](TppGroup &g, bool v) { g.GroupFileSettings().NewFile = v; }, std::nullopt)
            // Older definitions.
            .Legacy(QStringLiteral("FieldName"),
                    [](TppGroup &g, const plat::StreamValue &v) { g.SetOldFieldName(plat::detail::fromStreamString(v)); })
            .Legacy(QStringLiteral("ReprintOnSubsequent"),
                    [](TppGroup &g, const plat::StreamValue &v) { g.SetOldReprintOnSubsequent(plat::detail::fromStreamBool(v)); })
            .Legacy(QStringLiteral("NewPageThreshold"),
                    [](TppGroup &g, const plat::StreamValue &v) {
                        // The old threshold is read as a float and handed on unconverted, unlike
                        // the micron thresholds above, which go through ppStreamMicrons.
                        g.SetOldThreshold(plat::detail::fromStreamFloatAs<float>(v));
                    })
            .Legacy(QStringLiteral("Left"), ignore)
            .Legacy(QStringLiteral("Top"), ignore)
            .Register();
    });
}
