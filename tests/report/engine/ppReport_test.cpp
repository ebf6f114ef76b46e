// The report as container: band order, band lookup, default bands, the report-level settings and
// their rules, name lookup across bands, and the String Sets definition read from its text form
// and written back.
#include "support/reportContainerFixture.h"

#include "components/myChkBox.h"
#include "platform/streaming/ObjectStream.h"
#include "report/data/ppDBPipe.h"
#include "report/model/ppGroup.h"

#include <QFile>

namespace {

// Uses the shared container fixture unchanged.
class Report : public ReportContainerFixture {};

// Collects the band types in the order the report keeps its bands.
std::vector<TppBandType> kinds(const TppCustomReport &report)
{
    std::vector<TppBandType> result;
    for (int i = 0; i < report.GetBandCount(); ++i)
        result.push_back(report.GetBands(i)->GetBandType());
    return result;
}

TEST_F(Report, BandsAreKeptInRankOrderWhateverTheOrderTheyCameIn)
{
    // Counts only band-added and band-removed events.
    EventRecorder listener{ppev::BandAdded, ppev::BandRemoved};
    report->AddEventNotify(&listener);
    addBand<TppFooterBand>();
    addBand<TppDetailBand>();
    addBand<TppHeaderBand>();
    // Added as footer, detail, header, the bands come out as header, detail, footer, so insertion
    // places each band by its rank.
    EXPECT_EQ(kinds(*report), (std::vector<TppBandType>{btHeader, btDetail, btFooter}));
    addBand<TppSummaryBand>();
    addBand<TppPageStyle>();
    addBand<TppColumnFooterBand>();
    addBand<TppTitleBand>();
    addBand<TppColumnHeaderBand>();
    EXPECT_EQ(kinds(*report), (std::vector<TppBandType>{btTitle, btHeader, btColumnHeader, btDetail, btColumnFooter,
                                                        btFooter, btSummary, btPageStyle}));
    // One added event for each of the eight bands.
    EXPECT_EQ(listener.count(ppev::BandAdded), 8);

    // Snapshot of the fixture's reset counter; removing a band must raise it.
    const int resets = report->resets;
    TppBand *detail = report->GetBand(btDetail);
    // RemoveBand hands ownership back to the caller. The band is detached from the report, and
    // FindBand no longer finds it.
    std::unique_ptr<TppBand> removed = report->RemoveBand(detail);
    EXPECT_EQ(removed.get(), detail);
    EXPECT_EQ(removed->GetReport(), nullptr);
    EXPECT_EQ(report->FindBand(detail), -1);
    EXPECT_EQ(listener.count(ppev::BandRemoved), 1);
    EXPECT_GT(report->resets, resets);
}

TEST_F(Report, GetBandFindsTheFirstBandOfTheKindOrADerivedClass)
{
    // A local subclass, to show that lookup by kind also matches derived classes.
    class MyHeader : public TppHeaderBand {
    public:
        using TppHeaderBand::TppHeaderBand;
    };
    auto *mine = addBand<MyHeader>();
    EXPECT_EQ(report->GetBand(btHeader), mine);
    EXPECT_EQ(report->GetBand(btFooter), nullptr);
    EXPECT_EQ(report->FindBand(mine), 0);
}

TEST_F(Report, DefaultBandsFollowTheColumns)
{
    // Without columns, the default bands are header, detail and footer.
    report->CreateDefaultBands();
    EXPECT_EQ(kinds(*report), (std::vector<TppBandType>{btHeader, btDetail, btFooter}));

    // With two columns, a column header and a column footer are added around the detail band.
    TestReport columns(&form);
    columns.SetColumns(2);
    columns.CreateDefaultBands();
    EXPECT_EQ(kinds(columns), (std::vector<TppBandType>{btHeader, btColumnHeader, btDetail, btColumnFooter, btFooter}));

    TestReport headerOnly(&form);
    headerOnly.AddBand(std::make_unique<TppHeaderBand>(&form));
    // ValidateBands adds only the missing detail band; it adds no footer.
    headerOnly.ValidateBands();
    EXPECT_EQ(kinds(headerOnly), (std::vector<TppBandType>{btHeader, btDetail}));
}

// A case: the set already held, the set assigned, and the set the report ends up with.
struct NoDataCase {
    const char *what;
    TppNoDataBehaviors before, assigned, after;
};

TEST_F(Report, NoDataBehaviorsKeepTheirRules)
{
    // ppNoData turns one behaviour into a set, so the cases can combine them with |.
    const auto dialog = ppNoData(ndMessageDialog), onPage = ppNoData(ndMessageOnPage), page = ppNoData(ndBlankPage),
               blank = ppNoData(ndBlankReport);
    // Blank page and blank report exclude each other, and the one newly added wins: holding page
    // and assigning page|blank leaves blank. An empty set, or a dialog alone, gets blank page.
    // Blank page drops the message on the page, while blank report keeps it.
    const NoDataCase cases[] = {
        {"blank report added to blank page", page, page | blank, blank},
        {"blank page added to blank report", blank, page | blank, page},
        {"neither gets blank page", blank, 0, page},
        {"a dialog alone gets blank page", page, dialog, dialog | page},
        {"blank page drops the message on the page", blank, onPage | page, page},
        {"blank report keeps the message on the page", page, onPage | blank, onPage | blank},
    };
    for (const NoDataCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The starting set is checked to be accepted as given, so that each case really starts
        // from it.
        report->SetNoDataBehaviors(c.before);
        ASSERT_EQ(report->GetNoDataBehaviors(), c.before);
        const int resets = report->resets;
        report->SetNoDataBehaviors(c.assigned);
        EXPECT_EQ(report->GetNoDataBehaviors(), c.after);
        // Every assignment, adjusted or not, resets the report.
        EXPECT_GT(report->resets, resets);
    }
}

TEST_F(Report, SettingsAndUnits)
{
    // Column counts below 1 become 1, including negative ones.
    report->SetColumns(0);
    EXPECT_EQ(report->GetColumns(), 1);
    report->SetColumns(-3);
    EXPECT_EQ(report->GetColumns(), 1);

    auto *header = addBand<TppHeaderBand>();
    auto *s = header->AddObject(std::make_unique<TppShape>(&form));
    // Units pass down to the bands, their objects and the printer setup. Values then read in
    // millimetres: a left margin of 6350 microns gives 6.35, a paper width of 215900 gives 215.9.
    report->SetUnits(utMillimeters);
    EXPECT_EQ(header->GetUnits(), utMillimeters);
    EXPECT_EQ(s->GetUnits(), utMillimeters);
    EXPECT_EQ(report->PrinterSetup().GetUnits(), utMillimeters);
    EXPECT_FLOAT_EQ(report->PrinterSetup().GetMarginLeft(), 6.35f);
    EXPECT_FLOAT_EQ(report->PrinterSetup().GetPaperWidth(), 215.9f);
    // 10 in millimetres is stored as 10000 in the mm-prefixed value.
    s->SetLeft(10.0f);
    EXPECT_EQ(s->GetmmLeft(), 10000);
    // Column positions are given in the current units as text and kept in microns: "25.4" becomes
    // "25400".
    report->SetColumnPositions({QStringLiteral("25.4")});
    EXPECT_EQ(report->GetmmColumnPositions(), QStringList{QStringLiteral("25400")});
}

TEST_F(Report, NamesAreLookedUpAcrossTheBandsOfOneReportOnly)
{
    auto *header = addBand<TppHeaderBand>();
    auto *detail = addBand<TppDetailBand>();
    auto *a = header->AddObject(std::make_unique<TppShape>(&form));
    auto *b = detail->AddObject(std::make_unique<TppLine>(&form));
    EXPECT_EQ(report->FindUserObject(QStringLiteral("shape1")), a);
    // An object looks names up through its report, so here it finds itself.
    EXPECT_EQ(b->FindUserObject(QStringLiteral("Line1")), b);
    // Bands are found by their user name too.
    EXPECT_EQ(report->FindUserObject(QStringLiteral("Header")), header);

    // A second report of the same owner may reuse the names.
    TestReport other(&form);
    auto *otherHeader = other.AddBand(std::make_unique<TppHeaderBand>(&form));
    auto *c = otherHeader->AddObject(std::make_unique<TppShape>(&form));
    // A second report of the same owner numbers its names from 1 again.
    EXPECT_EQ(c->GetUserName(), QStringLiteral("Shape1"));
    // It does not see the names held in the first report.
    EXPECT_EQ(other.FindUserObject(QStringLiteral("Line1")), nullptr);
}

TEST_F(Report, ThePipelineSetsAutoStopAndItsDestructionClearsIt)
{
    auto pipeline = std::make_unique<TppDBPipeline>(&form);
    report->SetDataPipeline(pipeline.get());
    // Setting a pipeline turns AutoStop off.
    EXPECT_FALSE(report->GetAutoStop());
    const int resets = report->resets;
    // Destroying the pipeline clears the report's reference, turns AutoStop back on and resets the
    // report.
    pipeline.reset();
    EXPECT_EQ(report->GetDataPipeline(), nullptr);
    EXPECT_TRUE(report->GetAutoStop());
    EXPECT_GT(report->resets, resets);
    report->SetAutoStop(false);
    report->SetDataPipeline(nullptr); // no change: AutoStop stays as set
    EXPECT_FALSE(report->GetAutoStop());
}

TEST_F(Report, APageChangeResizesTheBands)
{
    auto *detail = addBand<TppDetailBand>();
    EventRecorder listener{ppev::BandResized};
    detail->AddEventNotify(&listener);
    // Band width follows the printable width: paper 215900 less left margin 12700 less right
    // margin 6350 gives 196850.
    report->PrinterSetup().SetmmMarginLeft(12700);
    EXPECT_EQ(detail->GetmmWidth(), 215900 - 12700 - 6350);
    EXPECT_EQ(listener.count(ppev::BandResized), 1);
    // The band's previous rectangle takes the new width as well.
    EXPECT_EQ(detail->GetPrevRect().Width, 215900 - 12700 - 6350);
}

TEST_F(Report, EntriesOfOldDefinitionsAreReadIntoTodaysProperties)
{
    // Uses old entries only: Device as an enumeration, plus NoRecordsAction, ShiftWithBand,
    // StretchWithBand and DataSource.
    const QByteArray text = R"(object Old: TppReport
  Device = dvPrinter
  UserName = 'Report'
  object OldDetail: TppDetailBand
    mmHeight = 5000
    NoRecordsAction = 2
    object OldShape: TppShape
      ShiftWithBand = True
      StretchWithBand = True
      DataSource = Something
    end
  end
end
)";
    std::unique_ptr<TppReport> old = plat::ReadObjectTextAs<TppReport>(text, &form);
    // The old dvPrinter becomes the device type name "Printer".
    EXPECT_EQ(old->GetDeviceType(), QStringLiteral("Printer"));
    auto *shape = dynamic_cast<TppShape *>(form.FindComponent(QStringLiteral("OldShape")));
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->GetShiftWithParent());
    EXPECT_TRUE(shape->GetStretchWithParent());
    // Shift and stretch are stored today as anchors and StretchWithParent.
    const QByteArray written = plat::WriteObjectText(*old);
    // Shift with the band is written as anchors to the left and bottom.
    EXPECT_TRUE(written.contains("Anchors = [atLeft, atBottom]")) << written.constData();
    EXPECT_FALSE(written.contains("ShiftWithBand"));
}

// Old definitions named the unit in RulerUnits; it sets Units (and so the printer setup's) and
// is not written again.
TEST_F(Report, RulerUnitsOfOldDefinitionsSetTheUnits)
{
    // Each case pairs a RulerUnits value with the units expected after reading.
    struct Case { const char *ruler; TppUnitType units; } cases[] = {
        {"utPixels", utScreenPixels},
        {"utMillimeters", utMillimeters},
        {"utInches", utInches},
        {"utFurlongs", utMMThousandths}, // unknown: the Units read before it stay
    };
    for (const Case &c : cases) {
        // Units comes before RulerUnits in the text, so a known ruler value overrides it, and an
        // unknown one leaves it.
        const QByteArray text = QByteArray("object Old: TppReport\n  Units = utMMThousandths\n  RulerUnits = ")
            + c.ruler + "\nend\n";
        std::unique_ptr<TppReport> old = plat::ReadObjectTextAs<TppReport>(text, &form);
        EXPECT_EQ(old->GetUnits(), c.units) << c.ruler;
        EXPECT_EQ(old->PrinterSetup().GetUnits(), c.units) << c.ruler;
        // The old entry is not written back.
        EXPECT_FALSE(plat::WriteObjectText(*old).contains("RulerUnits"));
    }
}

// A detail band's pipeline must name a data pipeline; anything else stops the reading with the
// band, the property and the name, and nothing read stays behind.
TEST_F(Report, ADetailPipelineThatNamesNoPipelineIsAnError)
{
    TppDBPipeline pipeline(&form);
    // A real pipeline exists on the form under another name. The cases name nothing at all
    // (ppNowhere) and a label declared inside the same band (TitleLabel).
    pipeline.SetName(QStringLiteral("ppStrings"));
    struct Case { const char *name; } cases[] = {{"ppNowhere"}, {"TitleLabel"}};
    for (const Case &c : cases) {
        const QByteArray text = QByteArray("object Bad: TppReport\n  object BadDetail: TppDetailBand\n    DataPipeline = ")
            + c.name + "\n    object TitleLabel: TppLabel\n    end\n  end\nend\n";
        try {
            plat::ReadObjectText(text, &form);
            ADD_FAILURE() << c.name << ": read";
        } catch (const plat::StreamError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Line 1: BadDetail: DataPipeline \"%1\" names no data pipeline")
                                       .arg(QLatin1String(c.name)));
        }
        // The failed read leaves no component behind on the form.
        EXPECT_EQ(form.FindComponent(QStringLiteral("BadDetail")), nullptr);
    }
    // A Line that is too heavy to draw is refused by its setter: that too is placed.
    try {
        // Weight 1e30 fails in the setter; the error message names the property and the class.
        plat::ReadObjectText("object:TppLine Weight=1e30 end", &form);
        ADD_FAILURE() << "read";
    } catch (const plat::StreamError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Line 1: property \"Weight\" of TppLine: "))) << e.what();
    }
}

// --- the String Sets definition ---

QByteArray stringSetsDefinition()
{
    // FV_SOURCE_DIR locates the definition file in the source tree. On failure the result is
    // empty, which SetUp rejects.
    QFile file(QStringLiteral(FV_SOURCE_DIR "/translator/stReport.fvr"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class StringSetsDefinition : public ReportContainerFixture {
protected:
    void SetUp() override
    {
        ReportContainerFixture::SetUp();
        // The definition holds the application's check box next to the library's components.
        myRegisterCheckBoxes();
        text = stringSetsDefinition();
        ASSERT_FALSE(text.isEmpty());
        // The pipeline must be on the form under the name the definition refers to before the
        // read, so the report's DataPipeline reference can resolve.
        pipeline = std::make_unique<TppDBPipeline>(&form);
        pipeline->SetName(QStringLiteral("ppBDEPipeline1"));
        loaded = plat::ReadObjectTextAs<TppReport>(text, &form);
    }
    QByteArray text;
    std::unique_ptr<TppDBPipeline> pipeline;
    std::unique_ptr<TppReport> loaded;
};

// Expected values for one band: component name, type, print height kind and height in microns.
struct BandValues {
    const char *name;
    TppBandType type;
    TppPrintHeightType printHeight;
    int32_t height;
};

TEST_F(StringSetsDefinition, ReadingGivesTheReportSettings)
{
    EXPECT_EQ(loaded->GetDataPipeline(), pipeline.get());
    EXPECT_FALSE(loaded->GetAutoStop());
    EXPECT_EQ(loaded->GetPassSetting(), psTwoPass);
    TppPrinterSetup &setup = loaded->PrinterSetup();
    EXPECT_EQ(setup.GetBinName(), QStringLiteral("Default"));
    EXPECT_EQ(setup.GetDocumentName(), QStringLiteral("ppReport1"));
    // Printer and paper names are resolved against the printers this machine has (the printer
    // setup's own rules); the page definition is kept as stored.
    EXPECT_EQ(setup.GetmmPaperWidth(), 215900);
    EXPECT_EQ(setup.GetmmPaperHeight(), 279401);
    EXPECT_EQ(setup.GetmmMarginLeft(), 6350);
    EXPECT_EQ(setup.GetmmMarginTop(), 6350);
    EXPECT_EQ(setup.GetmmMarginRight(), 6350);
    EXPECT_EQ(setup.GetmmMarginBottom(), 6350);
    // 215900 less margins of 6350 on each side gives a band width of 203200.
    EXPECT_EQ(loaded->GetBands(1)->GetmmWidth(), 203200);
    EXPECT_EQ(loaded->GetDeviceType(), QStringLiteral("Screen"));
    EXPECT_EQ(loaded->GetmmColumnWidth(), 0);
    EXPECT_EQ(loaded->GetVersion(), QStringLiteral("7.01"));
    EXPECT_TRUE(loaded->OutlineSettings().CreateNode);
    EXPECT_TRUE(loaded->OutlineSettings().CreatePageNodes);
    EXPECT_FALSE(loaded->OutlineSettings().Enabled);
    EXPECT_FALSE(loaded->OutlineSettings().Visible);
    EXPECT_EQ(loaded->TextSearchSettings().DefaultString, QStringLiteral("<SearchText>"));
    EXPECT_FALSE(loaded->TextSearchSettings().Enabled);
}

TEST_F(StringSetsDefinition, ReadingGivesTheBandsInOrder)
{
    const BandValues bands[] = {
        {"ppReport1HeaderBand1", btHeader, phDynamic, 5556},
        {"ppReport1DetailBand1", btDetail, phDynamic, 4498},
        {"ppReport1FooterBand1", btFooter, phStatic, 5555},
    };
    // Exactly three bands, checked before indexing them.
    ASSERT_EQ(loaded->GetBandCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const BandValues &b = bands[i];
        const TppBand *band = loaded->GetBands(i);
        SCOPED_TRACE(b.name);
        EXPECT_EQ(band->Name(), QString::fromLatin1(b.name));
        EXPECT_EQ(band->GetBandType(), b.type);
        EXPECT_EQ(band->GetPrintHeight(), b.printHeight);
        EXPECT_EQ(band->GetmmHeight(), b.height);
        EXPECT_EQ(band->GetmmBottomOffset(), 0);
        EXPECT_EQ(band->GetmmPrintPosition(), 0);
        EXPECT_EQ(band->GetReport(), loaded.get());
    }
}

// Band index, component name, user name and bounds in microns of one drawn component.
struct GraphicValues {
    int band;
    const char *name, *userName;
    int32_t left, top, width, height;
};

TEST_F(StringSetsDefinition, ReadingGivesTheShapesAndTheLine)
{
    const GraphicValues graphics[] = {
        {0, "ppShape2", "Shape1", 0, 0, 203465, 5556},
        {1, "ppReport1Line1", "Line1", 0, 0, 203200, 3704},
        {2, "ppShape1", "Shape2", 0, 0, 203465, 5556},
    };
    for (const GraphicValues &g : graphics) {
        SCOPED_TRACE(g.name);
        TppBand *band = loaded->GetBands(g.band);
        auto *c = dynamic_cast<TppComponent *>(form.FindComponent(QString::fromLatin1(g.name)));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetBand(), band);
        EXPECT_EQ(c->GetBandType(), band->GetBandType());
        EXPECT_EQ(c->GetUserName(), QString::fromLatin1(g.userName));
        // All four bounds are compared together, so a failure shows the whole rectangle.
        EXPECT_EQ((std::array{c->GetmmLeft(), c->GetmmTop(), c->GetmmWidth(), c->GetmmHeight()}),
                  (std::array{g.left, g.top, g.width, g.height}));
        if (auto *shape = dynamic_cast<TppShape *>(c)) {
            EXPECT_EQ(shape->GetShape(), stRectangle);
            EXPECT_EQ(shape->GetBrush().color, 0x00FFFFu);
            EXPECT_EQ(shape->GetBrush().style, plat::Brush::bsSolid);
            EXPECT_EQ(shape->GetPen().color, 0x00FFFFu);
        }
    }
    auto *line = dynamic_cast<TppLine *>(form.FindComponent(QStringLiteral("ppReport1Line1")));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->GetParentWidth());
    EXPECT_EQ(line->GetPosition(), lpBottom);
    EXPECT_EQ(line->GetWeight(), 0.75f);
    EXPECT_EQ(line->GetPen().width, 1);
    // Its underline lies 3704 microns below the band's top, across the band's width.
    const std::vector<TppRect> strokes = line->DrawGeometry({0, 0, 203200, 3704}).Strokes();
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].Bottom, 3704);
    EXPECT_EQ(strokes[0].Top, 3704 - 265);
}

// The definition without the lines that depend on the printers of the machine.
QString withoutPrinterNames(const QByteArray &text)
{
    // Drops every line naming the printer, the paper name or the paper size. Both sides are
    // filtered, since these values are resolved against the machine's printers.
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    lines.removeIf([](const QString &l) {
        return l.contains(QLatin1String("PrinterSetup.PrinterName")) || l.contains(QLatin1String("PrinterSetup.PaperName"))
            || l.contains(QLatin1String("PrinterSetup.PaperSize"));
    });
    return lines.join(QLatin1Char('\n'));
}

TEST_F(StringSetsDefinition, WritingItAgainGivesTheSameText)
{
    const QByteArray written = plat::WriteObjectText(*loaded);
    EXPECT_EQ(withoutPrinterNames(written), withoutPrinterNames(text));
    // Read again and written again, and through the binary form, nothing moves.
    plat::Component other;
    TppDBPipeline otherPipeline(&other);
    otherPipeline.SetName(QStringLiteral("ppBDEPipeline1"));
    // A fresh owner needs its own pipeline of the same name to read the written text back; reading
    // and writing again must give identical text.
    std::unique_ptr<plat::Component> again = plat::ReadObjectText(written, &other);
    EXPECT_EQ(QString::fromUtf8(plat::WriteObjectText(*again)), QString::fromUtf8(written));
    plat::Component third;
    TppDBPipeline thirdPipeline(&third);
    thirdPipeline.SetName(QStringLiteral("ppBDEPipeline1"));
    // The binary form, read into a third owner, must write out the same text as well.
    std::unique_ptr<plat::Component> copy = plat::ReadObjectBinary(plat::WriteObjectBinary(*loaded), &third);
    EXPECT_EQ(QString::fromUtf8(plat::WriteObjectText(*copy)), QString::fromUtf8(written));
}

TEST_F(StringSetsDefinition, AHeightWrittenAsANumberWithAFractionIsTruncated)
{
    QByteArray changed = text;
    // The fraction is cut off, not rounded: 4498.9 reads as 4498.
    changed.replace("mmHeight = 4498", "mmHeight = 4498.9");
    plat::Component other;
    TppDBPipeline otherPipeline(&other);
    otherPipeline.SetName(QStringLiteral("ppBDEPipeline1"));
    std::unique_ptr<TppReport> report = plat::ReadObjectTextAs<TppReport>(changed, &other);
    EXPECT_EQ(report->GetBand(btDetail)->GetmmHeight(), 4498);
}

} // namespace

// Groups of older definitions: the break field was FieldName, and one reprint setting and one
// threshold in the report's units served pages and columns alike. A definition holding the
// micron thresholds is of today's form and keeps its settings as stored.
struct OldGroupCase {
    // Units entry of the report, so that old thresholds are read in those units.
    const char *units;
    const char *entries;
    // Break name expected after reading.
    const char *breakName;
    bool newColumn;
    bool reprint;
    // Expected threshold in microns, the same for page and column.
    int32_t threshold;
};

TEST_F(Report, GroupsOfOldDefinitionsAreConvertedOnReading)
{
    // In the first case 0.5 inch gives 0.5 × 25400 = 12700, and the old NewPage also sets
    // NewColumn. In the second, 10 mm gives 10000, with reprint left at true. The third holds
    // micron thresholds, so it is today's form: BreakName 'n' stands, and NewPage does not set
    // NewColumn.
    const OldGroupCase cases[] = {
        {"utInches", "FieldName = 'customer'\n NewPage = True\n ReprintOnSubsequent = False\n NewPageThreshold = 0.5",
         "customer", true, false, 12700},
        {"utMillimeters", "FieldName = 'customer'\n NewPageThreshold = 10", "customer", false, true, 10000},
        {"utInches", "BreakName = 'n'\n FieldName = 'customer'\n NewPage = True\n mmNewPageThreshold = 300\n"
                     " mmNewColumnThreshold = 300\n ReprintOnSubsequentPage = False",
         "n", false, false, 300},
    };
    for (const OldGroupCase &c : cases) {
        SCOPED_TRACE(c.entries);
        // Units is written before the group, so it is known when the old threshold is converted.
        const QByteArray text = QByteArray("object Old: TppReport\n Units = ") + c.units
            + "\n object OldDetail: TppDetailBand\n end\n object OldGroup: TppGroup\n " + c.entries
            + "\n object OldHeader: TppGroupHeaderBand\n mmHeight = 5000\n end\n end\nend\n";
        std::unique_ptr<TppReport> old = plat::ReadObjectTextAs<TppReport>(text, &form);
        ASSERT_EQ(old->GetGroupCount(), 1);
        const TppGroup *group = old->GetGroup(0);
        EXPECT_EQ(group->GetBreakName(), QString::fromLatin1(c.breakName));
        EXPECT_EQ(group->GetNewColumn(), c.newColumn);
        EXPECT_EQ(group->GetReprintOnSubsequentPage(), c.reprint);
        EXPECT_EQ(group->GetmmNewPageThreshold(), c.threshold);
        EXPECT_EQ(group->GetmmNewColumnThreshold(), c.threshold);
        // The stored header replaced the group's own; the footer it did not hold is the group's.
        EXPECT_EQ(group->GetHeaderBand()->Name(), QStringLiteral("OldHeader"));
        EXPECT_EQ(group->GetHeaderBand()->GetmmHeight(), 5000);
        EXPECT_EQ(old->GetBand(btGroupHeader, 0), group->GetHeaderBand());
        EXPECT_EQ(old->GetBand(btGroupFooter, 0), group->GetFooterBand());
        // The report holds the detail band plus the group's header and footer.
        EXPECT_EQ(old->GetBandCount(), 3);
    }
}
