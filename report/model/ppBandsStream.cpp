// The stored form of the bands: the published properties of every band class and of their
// backgrounds, registered once with the class registry.
#include "report/model/ppBands.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/data/ppDB.h"
#include "report/model/ppClass.h"
#include "report/model/ppClassStream.h"

#include <mutex>

// Registers, once per process, the stored properties of the band brush, the band background
// settings and every band class. Each builder names its class and, where it has one, the class it
// derives from. Properties are read and written through the classes' own getters and setters, so a
// band being read is held to the same rules as one set in code.
void ppRegisterBandClasses()
{
    // call_once makes repeated or concurrent calls register each class only one time.
    static std::once_flag once;
    std::call_once(once, [] {
        // The graphic classes are registered inside the same once-block, before any band class.
        ppRegisterGraphicClasses();
        // Color defaults to white and Style to bsClear; bsSolid and bsClear are the only style
        // names.
        plat::ClassBuilder<TppBandBrush>(QStringLiteral("TppBandBrush"))
            .Integer(QStringLiteral("Color"), [](const TppBandBrush &b) { return b.color; },
                     [](TppBandBrush &b, plat::Color c) { b.color = c; }, plat::clWhite)
            .Enum(QStringLiteral("Style"), {QStringLiteral("bsSolid"), QStringLiteral("bsClear")},
                  [](const TppBandBrush &b) { return b.style; }, [](TppBandBrush &b, plat::Brush::BrushStyle s) { b.style = s; },
                  std::optional(plat::Brush::bsClear))
            .Register();
        // Brush and gradient are stored as nested objects, reached through pointers into the
        // settings.
        plat::ClassBuilder<TppBandBackgroundSettings>(QStringLiteral("TppBandBackgroundSettings"))
            .Nested<TppBandBrush>(QStringLiteral("Brush"), [](TppBandBackgroundSettings &s) { return &s.StoredBrush(); })
            .Nested<TppGradient>(QStringLiteral("Gradient"), [](TppBandBackgroundSettings &s) { return &s.Gradient(); })
            .Register();

        // TppBand derives from TppCacheable by name. Visible defaults to true and PrintHeight to
        // phStatic, and the three lengths go through ppMicrons.
        plat::ClassBuilder<TppBand> band(QStringLiteral("TppBand"), QStringLiteral("TppCacheable"));
        band.Integer(QStringLiteral("Tag"), &TppBand::Tag, &TppBand::SetTag)
            .Enum(QStringLiteral("PrintHeight"), ppPrintHeightNames(), &TppBand::GetPrintHeight, &TppBand::SetPrintHeight,
                  std::optional(phStatic))
            .Boolean(QStringLiteral("Save"), &TppBand::GetSave, &TppBand::SetSave)
            .Boolean(QStringLiteral("Visible"), &TppBand::GetVisible, &TppBand::SetVisible, true);
        ppMicrons(band, QStringLiteral("mmBottomOffset"), &TppBand::GetmmBottomOffset, &TppBand::SetmmBottomOffset);
        ppMicrons(band, QStringLiteral("mmHeight"), &TppBand::GetmmHeight, &TppBand::SetmmHeight);
        ppMicrons(band, QStringLiteral("mmPrintPosition"), &TppBand::GetmmPrintPosition, &TppBand::SetmmPrintPosition);
        band.Register();
        // It has no properties of its own but is registered so the chain from TppBasicBand to
        // TppBand is complete.
        plat::ClassBuilder<TppCustomBand>(QStringLiteral("TppCustomBand"), QStringLiteral("TppBand")).Register();
        plat::ClassBuilder<TppBasicBand>(QStringLiteral("TppBasicBand"), QStringLiteral("TppCustomBand"))
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background"), [](TppBasicBand &b) { return &b.Background(); })
            .Register();
        // Both flags default to true.
        plat::ClassBuilder<TppPageBand>(QStringLiteral("TppPageBand"), QStringLiteral("TppBasicBand"))
            .Boolean(QStringLiteral("PrintOnFirstPage"), &TppPageBand::GetPrintOnFirstPage, &TppPageBand::SetPrintOnFirstPage,
                     true)
            .Boolean(QStringLiteral("PrintOnLastPage"), &TppPageBand::GetPrintOnLastPage, &TppPageBand::SetPrintOnLastPage,
                     true)
            .Register();
        plat::ClassBuilder<TppHeaderBand>(QStringLiteral("TppHeaderBand"), QStringLiteral("TppPageBand")).Register();
        plat::ClassBuilder<TppFooterBand>(QStringLiteral("TppFooterBand"), QStringLiteral("TppPageBand")).Register();
        plat::ClassBuilder<TppReportBand>(QStringLiteral("TppReportBand"), QStringLiteral("TppBasicBand"))
            .Boolean(QStringLiteral("NewPage"), &TppReportBand::GetNewPage, &TppReportBand::SetNewPage)
            .Register();
        plat::ClassBuilder<TppTitleBand>(QStringLiteral("TppTitleBand"), QStringLiteral("TppReportBand")).Register();
        plat::ClassBuilder<TppSummaryBand>(QStringLiteral("TppSummaryBand"), QStringLiteral("TppReportBand"))
            .Boolean(QStringLiteral("AlignToBottom"), &TppSummaryBand::GetAlignToBottom, &TppSummaryBand::SetAlignToBottom)
            .Register();
        plat::ClassBuilder<TppColumnHeaderBand>(QStringLiteral("TppColumnHeaderBand"), QStringLiteral("TppBasicBand"))
            .Register();
        plat::ClassBuilder<TppColumnFooterBand>(QStringLiteral("TppColumnFooterBand"), QStringLiteral("TppBasicBand"))
            .Boolean(QStringLiteral("AlignToBottom"), &TppColumnFooterBand::GetAlignToBottom,
                     &TppColumnFooterBand::SetAlignToBottom)
            .Register();
        // Any property given this reader is accepted when read and has no effect.
        auto ignore = [](TppDetailBand &, const plat::StreamValue &) {};
        // BandsPerRecord defaults to 1, the least its setter accepts. Reading ColumnBalancing or
        // ColumnTraversal can turn a dynamic PrintHeight static. A dynamic PrintHeight read while
        // traversal is left to right is refused.
        plat::ClassBuilder<TppDetailBand>(QStringLiteral("TppDetailBand"), QStringLiteral("TppBasicBand"))
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background1"), [](TppDetailBand &b) { return &b.Background1(); })
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background2"), [](TppDetailBand &b) { return &b.Background2(); })
            .Integer(QStringLiteral("BandsPerRecord"), &TppDetailBand::GetBandsPerRecord, &TppDetailBand::SetBandsPerRecord, 1)
            .Boolean(QStringLiteral("ColumnBalancing"), &TppDetailBand::GetColumnBalancing, &TppDetailBand::SetColumnBalancing)
            .Enum(QStringLiteral("ColumnTraversal"), {QStringLiteral("ctTopToBottom"), QStringLiteral("ctLeftToRight")},
                  &TppDetailBand::GetColumnTraversal, &TppDetailBand::SetColumnTraversal, std::optional(ctTopToBottom))
            .Integer(QStringLiteral("PrintCount"), &TppDetailBand::GetPrintCount, &TppDetailBand::SetPrintCount)
            // Its own pipeline, by name, resolved by the report once everything is read.
            .Legacy(QStringLiteral("DataPipeline"),
                    [](TppDetailBand &b, const plat::StreamValue &v) { b.SetDataPipelineName(ppStreamName(v)); })
            .Reference<TppDataPipeline>(QStringLiteral("DataPipeline"), &TppDetailBand::GetDataPipeline,
                                        &TppDetailBand::SetDataPipeline)
            .Legacy(QStringLiteral("DataSource"), ignore)
            .Legacy(QStringLiteral("NoRecordsAction"), ignore)
            .Legacy(QStringLiteral("SkipWhenNoRecords"), ignore)
            .Register();
        // Every setter here does nothing while the report prints. ValidPages, when read, rebuilds
        // PageList, sets PageSetting to psPageList, and throws when the text names more than
        // kMaxValidPages pages.
        plat::ClassBuilder<TppPageStyle>(QStringLiteral("TppPageStyle"), QStringLiteral("TppBasicBand"))
            .Integer(QStringLiteral("EndPage"), &TppPageStyle::GetEndPage, &TppPageStyle::SetEndPage)
            .Strings(QStringLiteral("PageList"), &TppPageStyle::GetPageList, &TppPageStyle::SetPageList)
            .Enum(QStringLiteral("PageSetting"), ppPageSettingNames(), &TppPageStyle::GetPageSetting,
                  &TppPageStyle::SetPageSetting, std::optional(psAll))
            .Integer(QStringLiteral("SinglePage"), &TppPageStyle::GetSinglePage, &TppPageStyle::SetSinglePage)
            .Integer(QStringLiteral("StartPage"), &TppPageStyle::GetStartPage, &TppPageStyle::SetStartPage)
            .String(QStringLiteral("ValidPages"), &TppPageStyle::GetValidPages, &TppPageStyle::SetValidPages)
            .Register();
        // Group bands nest their own Background here because they derive from TppCustomBand, not
        // TppBasicBand.
        plat::ClassBuilder<TppGroupBand>(QStringLiteral("TppGroupBand"), QStringLiteral("TppCustomBand"))
            .String(QStringLiteral("UserName"), &TppGroupBand::GetUserName, &TppGroupBand::SetUserName)
            .Nested<TppBandBackgroundSettings>(QStringLiteral("Background"), [](TppGroupBand &b) { return &b.Background(); })
            .Register();
        plat::ClassBuilder<TppGroupHeaderBand>(QStringLiteral("TppGroupHeaderBand"), QStringLiteral("TppGroupBand")).Register();
        plat::ClassBuilder<TppGroupFooterBand>(QStringLiteral("TppGroupFooterBand"), QStringLiteral("TppGroupBand")).Register();
    });
}
