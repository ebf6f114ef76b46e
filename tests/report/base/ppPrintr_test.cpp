// Printer setup, printer list and printer. Setups on the "Screen" entry need no spooler (its
// papers are fixed); the rest runs against the private spooler of scripts/test-env.sh.
#include "report/base/ppPrintr.h"

#include "platform/graphics/Canvas.h"
#include "platform/printing/DeviceSettings.h"
#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/ObjectStream.h"
#include "support/printingSpooler.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

// The Screen entry's name for this envelope, set as a paper name and expected back unchanged.
const QString kEnvelope10 = QStringLiteral("Envelope #10 4 18 x 9 1/2");

struct ScreenSetup : testing::Test {
    TppPrinterSetup setup;
    // Each test starts with the setup pointed at Screen, whose fixed papers need no spooler.
    void SetUp() override { setup.SetPrinterName(QStringLiteral("Screen")); }
};

// Counts the events of a setup.
struct Events {
    // One counter per setup event, raised by the handlers installed below.
    int jobChanges = 0, pageDefChanges = 0, queries = 0;
    // The handlers capture this, so these Events must not be fired on after they are destroyed.
    explicit Events(TppPrinterSetup &s)
    {
        s.OnPrintJobChange = [this](TppPrinterSetup *) { ++jobChanges; };
        s.OnPageDefChange = [this](TppPrinterSetup *) { ++pageDefChanges; };
        s.OnPageDefChangeQuery = [this](TppPrinterSetup *, const TppPageDef &, bool &) { ++queries; };
    }
};

// With no printer chosen, a new setup takes Letter where the decimal separator is a point and A4
// where it is a comma. Sizes are in thousandths of a millimetre, so 210000 is 210 mm. Margins
// start at 6350, which is a quarter inch.
TEST(TppPrinterSetup, NewSetupTakesItsPaperFromTheDecimalSeparator)
{
    struct Case { QLocale locale; int32_t width, height; };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 215900, 279401},
        {QLocale(QLocale::German, QLocale::Germany), 210000, 297000},
    };
    // Keeps the default locale so it can be restored after the loop has changed it.
    const QLocale saved;
    for (const Case &c : cases) {
        QLocale::setDefault(c.locale);
        TppPrinterSetup s;
        const TppPageDef d = s.GetPageDef();
        EXPECT_EQ(d.mmWidth, c.width) << c.locale.name().toStdString();
        EXPECT_EQ(d.mmHeight, c.height) << c.locale.name().toStdString();
        EXPECT_EQ(d.mmMarginLeft, 6350);
        EXPECT_EQ(d.mmMarginBottom, 6350);
        EXPECT_EQ(s.GetOrientation(), poPortrait);
    }
    QLocale::setDefault(saved);
}

TEST_F(ScreenSetup, JobChangesFireOnlyForRealChangesWhileActive)
{
    Events events(setup);
    struct Step { const char *what; std::function<void()> act; int events; };
    // Each step states how many job events it may raise. Copies of 0 and repeated values raise
    // none. Current is stored as Default. Changes made while inactive raise nothing but still
    // apply, which is why copies end at 5.
    const Step steps[] = {
        {"copies 0 is ignored", [&] { setup.SetCopies(0); }, 0},
        {"copies 3", [&] { setup.SetCopies(3); }, 1},
        {"copies 3 again", [&] { setup.SetCopies(3); }, 0},
        {"collation off", [&] { setup.SetCollation(false); }, 1},
        {"duplex", [&] { setup.SetDuplex(dpVertical); }, 1},
        {"document name", [&] { setup.SetDocumentName(QStringLiteral("Strings")); }, 1},
        {"bin \"Current\" is \"Default\", unchanged", [&] { setup.SetBinName(QStringLiteral("Current")); }, 0},
        {"inactive", [&] { setup.SetActive(false); setup.SetCopies(5); setup.SetActive(true); }, 0},
    };
    for (const Step &s : steps) {
        const int before = events.jobChanges;
        s.act();
        EXPECT_EQ(events.jobChanges - before, s.events) << s.what;
    }
    EXPECT_EQ(setup.GetCopies(), 5);
    EXPECT_EQ(setup.GetBinName(), QStringLiteral("Default"));
}

TEST_F(ScreenSetup, PageDefChangesAskFirstAndMayBeRefused)
{
    setup.SetUnits(utInches);
    // In inches, 0.5 times 25.4 gives 12.7 mm, stored as 12700. A negative margin is ignored and
    // leaves the quarter-inch default.
    setup.SetMarginLeft(0.5f);
    EXPECT_EQ(setup.GetmmMarginLeft(), 12700);
    setup.SetMarginTop(-1.0f); // ignored
    EXPECT_EQ(setup.GetmmMarginTop(), 6350);

    int changes = 0;
    TppPageDef seen;
    setup.OnPageDefChange = [&](TppPrinterSetup *) { ++changes; };
    // The query sees the proposed page definition and refuses it. The margin stays at 6350 and no
    // change event follows.
    setup.OnPageDefChangeQuery = [&](TppPrinterSetup *, const TppPageDef &proposed, bool &allow) {
        seen = proposed;
        allow = false;
    };
    setup.SetmmMarginRight(20000);
    EXPECT_EQ(seen.mmMarginRight, 20000);
    EXPECT_EQ(setup.GetmmMarginRight(), 6350);
    EXPECT_EQ(changes, 0);

    // Handlers run under the setup's lock and may read it: the change is already applied.
    int32_t widthSeen = 0;
    setup.OnPageDefChange = [&](TppPrinterSetup *sender) {
        ++changes;
        widthSeen = sender->GetmmPaperWidth();
    };
    setup.OnPageDefChangeQuery = nullptr;
    const TppPageDef before = setup.GetPageDef();
    // Landscape swaps width and height. The change handler already reads the new width.
    setup.SetOrientation(poLandscape);
    EXPECT_EQ(widthSeen, before.mmHeight);
    EXPECT_EQ(setup.GetmmPaperWidth(), before.mmHeight);
    EXPECT_EQ(setup.GetmmPaperHeight(), before.mmWidth);
    EXPECT_EQ(changes, 1);
}

TEST_F(ScreenSetup, PaperNameFollowsTheSizeWithinOneMillimetre)
{
    struct Case { int32_t width, height; TPrinterOrientation orientation; const char *name; };
    // A size matches a standard paper only within 1 mm on each side. 211000 is 1 mm over A4 and
    // still matches. 211100, 211090, 298090 and 208910 are beyond that and give Custom. A4's sizes
    // swapped under landscape still name A4.
    const Case cases[] = {
        {210000, 297000, poPortrait, "A4 210 x 297 mm"},
        {211000, 297000, poPortrait, "A4 210 x 297 mm"},
        {211100, 297000, poPortrait, "Custom"},
        {211090, 297000, poPortrait, "Custom"}, // 1.09 mm over, either side
        {210000, 298090, poPortrait, "Custom"},
        {208910, 297000, poPortrait, "Custom"},
        {297000, 210000, poLandscape, "A4 210 x 297 mm"},
        {215900, 279401, poPortrait, "Letter 8 1/2 x 11 in"},
    };
    for (const Case &c : cases) {
        // The orientation is set with the setup inactive, before the size is given.
        setup.SetActive(false);
        setup.SetOrientation(c.orientation);
        setup.SetActive(true);
        setup.SetmmPaperWidth(c.width);
        setup.SetmmPaperHeight(c.height);
        EXPECT_EQ(setup.GetPaperName(), QLatin1String(c.name)) << c.width << " x " << c.height;
    }
    // The last case leaves Letter, whose paper code on Screen is 1.
    EXPECT_EQ(setup.GetPaperSize(), 1);
}

TEST_F(ScreenSetup, EnvelopeTurnsTheSheetToLandscape)
{
    Events events(setup);
    // Choosing the envelope also turns the sheet to landscape. This happens under one query and
    // one page-definition change. The paper code becomes 20.
    setup.SetPaperName(kEnvelope10);
    EXPECT_EQ(setup.GetOrientation(), poLandscape);
    EXPECT_EQ(setup.GetmmPaperWidth(), 241300); // 9 1/2 in
    EXPECT_EQ(setup.GetmmPaperHeight(), 104800); // 4 1/8 in
    EXPECT_EQ(setup.GetPaperName(), kEnvelope10);
    EXPECT_EQ(setup.GetPaperSize(), 20);
    EXPECT_EQ(events.queries, 1);
    EXPECT_EQ(events.pageDefChanges, 1);
}

TEST(TppPrinterCapabilities, ReconcileMakesTheListsConsistent)
{
    struct Case {
        const char *what;
        QStringList names, codes, widths, heights, binNames, bins;
        QStringList wantNames, wantCodes, wantWidths, wantBinNames, wantBins;
    };
    // Sizes are in tenths of a millimetre. Names beyond the count of codes are dropped, names are
    // rebuilt from standard codes or from sizes (1000 by 1500 gives 100 x 150 mm), and papers
    // without sizes go. A user size becomes Custom and moves last. A missing Default bin 7 is put
    // first, and bins beyond the bin names are cut.
    const Case cases[] = {
        {"nothing reported", {}, {}, {}, {}, {}, {},
         {"Custom"}, {"256"}, {"0"}, {"Default"}, {"7"}},
        {"surplus names dropped; Custom appended", {"A4 paper", "Extra"}, {"9"}, {"2100"}, {"2970"}, {"Tray"}, {"1", "2"},
         {"A4 paper", "Custom"}, {"9", "256"}, {"2100", "0"}, {"Default", "Tray"}, {"7", "1"}},
        {"names made from codes and sizes", {"X"}, {"9", "300", "301"}, {"2100", "1000", ""}, {"2970", "1500", ""}, {}, {},
         {"A4 210 x 297 mm", "100 x 150 mm", "Custom"}, {"9", "300", "256"}, {"2100", "1000", "0"}, {"Default"}, {"7"}},
        {"a user size becomes Custom, last; unsized papers go", {"User size", "A5", "Broken"}, {"300", "11", "302"},
         {"0", "", "0"}, {"0", "", "0"}, {"Default", "Lower"}, {"7", "2"},
         {"A5", "Custom"}, {"11", "300"}, {"1480", "0"}, {"Default", "Lower"}, {"7", "2"}},
    };
    for (const Case &c : cases) {
        TppPrinterCapabilities caps;
        caps.PaperNames = c.names;
        caps.PaperSizes = c.codes;
        caps.PaperWidths = c.widths;
        caps.PaperHeights = c.heights;
        caps.BinNames = c.binNames;
        caps.Bins = c.bins;
        caps.Reconcile();
        EXPECT_EQ(caps.PaperNames, c.wantNames) << c.what;
        EXPECT_EQ(caps.PaperSizes, c.wantCodes) << c.what;
        EXPECT_EQ(caps.PaperWidths, c.wantWidths) << c.what;
        // Only the number of heights is checked here, since they follow the papers kept.
        EXPECT_EQ(caps.PaperHeights.size(), caps.PaperNames.size()) << c.what;
        EXPECT_EQ(caps.BinNames, c.wantBinNames) << c.what;
        EXPECT_EQ(caps.Bins, c.wantBins) << c.what;
    }
}

TEST(TppPrinterCapabilities, ScreenOffersFixedStandardPapers)
{
    const TppPrinterCapabilities caps = TppPrinterCapabilities::Screen();
    // Thirteen papers with Custom (256) first. Index 4 is code 9, A4, at 2100 by 2970 tenths of a
    // millimetre.
    EXPECT_EQ(caps.PaperSizes, QStringList({"256", "1", "5", "8", "9", "17", "39", "40", "19", "20", "21", "22", "23"}));
    EXPECT_EQ(caps.PaperNames.first(), QStringLiteral("Custom"));
    EXPECT_EQ(caps.PaperNames[1], QStringLiteral("Letter 8 1/2 x 11 in"));
    EXPECT_EQ(caps.PaperWidths[4], QStringLiteral("2100"));
    EXPECT_EQ(caps.PaperHeights[4], QStringLiteral("2970"));
    EXPECT_EQ(caps.BinNames, QStringList{"Default"});
    EXPECT_EQ(caps.Bins, QStringList{"7"});
    EXPECT_EQ(ppStandardPaperName(2), QStringLiteral("Letter 8 1/2 x 11 in"));
    EXPECT_EQ(ppStandardPaperName(48), QStringLiteral("Unknown"));
    EXPECT_EQ(ppStandardPaperName(50), QStringLiteral("Letter Extra 9 \\275 x 12 in"));
}

// A stored device-settings value is a four-byte little-endian length followed by the data.
QByteArray devMode(int32_t length, const QByteArray &data)
{
    QByteArray v(4, '\0');
    qToLittleEndian(length, v.data());
    return v + data;
}

TEST(TppPrinterSetup, StoredDevModeLengthMustFitItsData)
{
    struct Case { const char *what; QByteArray value; QByteArray block; const char *error; };
    // An empty value, or a length of 0, clears the stored block. A negative length, a length past
    // the data, or fewer than four bytes raise StreamValueError with the quoted text.
    const Case cases[] = {
        {"empty value", QByteArray(), QByteArray(), nullptr},
        {"length 0", devMode(0, "junk"), QByteArray(), nullptr},
        {"exact", devMode(3, "abc"), "abc", nullptr},
        {"negative", devMode(-5, "abc"), QByteArray(), "the stored length -5 is negative"},
        {"past the data", devMode(100, "abc"), QByteArray(), "the stored length 100 is longer than the 3 bytes"},
        {"no room for the length", QByteArray("ab"), QByteArray(), "2 bytes cannot hold"},
    };
    for (const Case &c : cases) {
        TppPrinterSetup s;
        // Each case starts with a block already stored, so the accepted cases show that they
        // replace or clear it.
        s.SetDevModeValue(devMode(2, "ok"));
        try {
            s.SetDevModeValue(c.value);
            EXPECT_EQ(c.error, nullptr) << c.what << ": accepted";
            EXPECT_EQ(s.StoredDeviceSettings(), c.block) << c.what;
        } catch (const plat::StreamValueError &e) {
            ASSERT_NE(c.error, nullptr) << c.what << ": " << e.what();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.error))) << c.what << ": " << e.what();
        }
    }
}

TEST(TppPrinterSetup, IsEqualComparesWholeDeviceSettingsBlocks)
{
    TppPrinterSetup a, b;
    a.SetDeviceSettings("ABC");
    b.SetDeviceSettings("ABC");
    EXPECT_TRUE(a.IsEqual(b));
    // A block that is a prefix of the other does not count as equal, checked in both directions.
    b.SetDeviceSettings("ABCD"); // a's block is a prefix of b's: still different settings
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_FALSE(b.IsEqual(a));
}

// A component holding a setup, as a report does, for the stored form.
class TFvSetupHolder : public plat::Component {
public:
    // Setup is constructed with the holder as its owner.
    explicit TFvSetupHolder(plat::Component *owner = nullptr) : plat::Component(owner), Setup(this) {}
    TppPrinterSetup Setup;
};

// Registers the setup class, then the holder with PrinterSetup as a nested object. The stored text
// can then be read back into a holder.
void registerHolder()
{
    ppRegisterPrinterSetupClass();
    plat::ClassBuilder<TFvSetupHolder>(QStringLiteral("TFvSetupHolder"))
        .Nested<TppPrinterSetup>(QStringLiteral("PrinterSetup"), [](TFvSetupHolder &h) { return &h.Setup; })
        .Register();
}

// Builds a new holder without an owner from the stored text.
std::unique_ptr<TFvSetupHolder> readHolder(const QByteArray &text)
{
    return plat::ReadObjectTextAs<TFvSetupHolder>(text, nullptr);
}

TEST(TppPrinterSetup, StoredFormReadsBackEqualWithForeignSettingsKept)
{
    registerHolder();
    TFvSetupHolder holder;
    TppPrinterSetup &s = holder.Setup;
    s.SetPrinterName(QStringLiteral("Screen"));
    s.SetPaperName(QStringLiteral("A4 210 x 297 mm"));
    s.SetOrientation(poLandscape);
    s.SetmmMarginTop(10000);
    s.SetCopies(2);
    s.SetDuplex(dpHorizontal);
    s.SetDocumentName(QStringLiteral("String Sets"));
    // Settings written by another machine for a printer this one does not have: not ours to
    // read, but they must come back unchanged.
    plat::DeviceSettings foreign;
    foreign.printerName = QStringLiteral("Plotter on FARAWAY");
    foreign.options = {{QStringLiteral("Finishing"), QStringLiteral("Staple")}};
    // A block for a printer this machine lacks. It must be stored and written back byte for byte.
    const QByteArray block = foreign.encode() ;
    s.SetDeviceSettings(block);
    ASSERT_TRUE(s.GetSaveDeviceSettings());

    const QByteArray text = plat::WriteObjectText(holder);
    // A4 is written as paper code 9, and the foreign block appears under DevMode.
    for (const char *stored : {"PaperSize = 9", "mmMarginTop = 10000", "DevMode", "Orientation = poLandscape"})
        EXPECT_TRUE(text.contains(stored)) << stored << " not in\n" << text.constData();
    const auto back = readHolder(text);
    EXPECT_TRUE(back->Setup.IsEqual(s)) << text.constData();
    EXPECT_EQ(back->Setup.StoredDeviceSettings(), block);
    EXPECT_EQ(back->Setup.GetPaperName(), QStringLiteral("A4 210 x 297 mm"));
    // Reading back and writing again must give exactly the same text.
    EXPECT_EQ(plat::WriteObjectText(*back), text);

    // Without device settings there is no "DevMode"; without "PaperSize" the stored
    // dimensions stay as they are.
    s.SetDeviceSettings(QByteArray());
    // The width is changed while inactive. The stored dimensions then disagree with A4, and that
    // disagreement is what the second read checks.
    s.SetActive(false);
    s.SetmmPaperWidth(123400);
    s.SetActive(true);
    QByteArray plain = plat::WriteObjectText(holder);
    EXPECT_FALSE(plain.contains("DevMode"));
    QList<QByteArray> lines = plain.split('\n');
    lines.removeIf([](const QByteArray &l) { return l.contains("PaperSize"); });
    const auto noCode = readHolder(lines.join('\n'));
    EXPECT_EQ(noCode->Setup.GetmmPaperWidth(), 123400);
    // With no PaperSize line, the stored sizes are used as they are: the 123400 width and the
    // landscape A4 height of 210 mm.
    EXPECT_EQ(noCode->Setup.GetmmPaperHeight(), 210000);
}

// A paper name this printer does not know is kept through a save and a load, never turned into
// the paper its size happens to match.
TEST(TppPrinterSetup, AnUnknownPaperNameSurvivesTheStoredForm)
{
    registerHolder();
    TFvSetupHolder holder;
    holder.Setup.SetPrinterName(QStringLiteral("Screen"));
    holder.Setup.SetPaperName(QStringLiteral("Nonsense"));
    const QByteArray text = plat::WriteObjectText(holder);
    // The unknown name is written as text and must come back as Nonsense, both when read and when
    // written again.
    EXPECT_TRUE(text.contains("PaperName = 'Nonsense'")) << text.constData();
    const auto back = readHolder(text);
    EXPECT_EQ(back->Setup.GetPaperName(), QStringLiteral("Nonsense"));
    EXPECT_EQ(plat::WriteObjectText(*back), text);
}

// --- against the private spooler ------------------------------------------------------------

TEST(TppPrinterList, ListsDefaultAndScreenFirstThenTheSpoolersPrinters)
{
    FV_REQUIRE_SPOOLER(spooler);
    ppPrinters()->Refresh();
    // Default and Screen come first, then the spooler's printers, with at least two of those.
    const QStringList names = ppPrinters()->PrinterNames();
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names[0], QStringLiteral("Default"));
    EXPECT_EQ(names[1], QStringLiteral("Screen"));
    EXPECT_TRUE(names.contains(spooler.pdfPrinter));
    EXPECT_TRUE(names.contains(spooler.testPrinter));
    EXPECT_FALSE(ppPrinters()->NoPrintersInstalled());
    EXPECT_EQ(ppPrinters()->DefaultPrinterName(), spooler.pdfPrinter);
    TppPrinterSetup s;
    // A new setup describes the default printer, which is the spooler's PDF printer.
    EXPECT_EQ(s.PrinterDescription(), spooler.pdfPrinter);
}

TEST(TppPrinterSetup, PapersAndBinsComeFromTheSpooler)
{
    FV_REQUIRE_SPOOLER(spooler);
    TppPrinterSetup s;
    s.SetPrinterName(spooler.testPrinter);
    const TppPrinterCapabilities &caps = s.PrinterInfo()->Capabilities();
    // Sizes are in tenths of a millimetre. The odd paper gets its own code 257, and Custom (256)
    // comes last. Default bin 7 is first, followed by the spooler's trays.
    EXPECT_EQ(caps.PaperNames, QStringList({"US Letter", "A4 210 x 297 mm", "Odd 123 x 187 mm", "Custom"}));
    EXPECT_EQ(caps.PaperSizes, QStringList({"1", "9", "257", "256"}));
    EXPECT_EQ(caps.PaperWidths, QStringList({"2159", "2099", "1231", "0"}));
    EXPECT_EQ(caps.PaperHeights, QStringList({"2794", "2970", "1870", "0"}));
    EXPECT_EQ(caps.BinNames, QStringList({"Default", "Upper Tray", "Lower Tray"}));
    EXPECT_EQ(caps.Bins, QStringList({"7", "1", "2"}));
    EXPECT_EQ(s.BinNames(), caps.BinNames);
}

TEST(TppPrinterSetup, PrinterNameThatIsNotInstalledFallsBack)
{
    FV_REQUIRE_SPOOLER(spooler);
    struct Case { QString name; QString stored; QString description; };
    // A printer that is not installed falls back to the default. A name of the form printer on
    // host is reduced to the printer when that printer is installed here. Current is stored as
    // Default and described as the default printer.
    const Case cases[] = {
        {QStringLiteral("Plotter on FARAWAY"), spooler.pdfPrinter, spooler.pdfPrinter},
        {spooler.testPrinter + QStringLiteral(" on somehost"), spooler.testPrinter, spooler.testPrinter},
        {QStringLiteral("Current"), QStringLiteral("Default"), spooler.pdfPrinter},
    };
    for (const Case &c : cases) {
        TppPrinterSetup s;
        s.SetPrinterName(c.name);
        EXPECT_EQ(s.GetPrinterName(), c.stored) << c.name.toStdString();
        EXPECT_EQ(s.PrinterDescription(), c.description) << c.name.toStdString();
    }
}

TEST(TppPrinterSetup, DeviceSettingsCarryTheSetupToTheDriverAndBack)
{
    FV_REQUIRE_SPOOLER(spooler);
    TppPrinterSetup s;
    s.SetPrinterName(spooler.testPrinter);
    s.SetPaperName(QStringLiteral("Odd 123 x 187 mm"));
    s.SetBinName(QStringLiteral("Lower Tray"));
    s.SetDuplex(dpHorizontal);
    s.SetCollation(false);
    s.SetDelegateCopies(true);
    s.SetCopies(3);
    EXPECT_EQ(s.GetmmPaperWidth(), 123100);
    // Built from the current setup: the odd paper's code is 257, Lower Tray is source 2, and the
    // duplex and copy count are carried over.
    const plat::DeviceSettings dm = plat::DeviceSettings::decode(s.GetDeviceSettings());
    EXPECT_EQ(dm.printerName, spooler.testPrinter);
    EXPECT_EQ(dm.paperSize, 257);
    EXPECT_EQ(dm.defaultSource, 2);
    EXPECT_EQ(dm.duplex, plat::DeviceSettings::DuplexHorizontal);
    EXPECT_EQ(dm.copies, 3);
    EXPECT_TRUE(s.StoredDeviceSettings().isEmpty()); // building them stores nothing

    TppPrinterSetup back;
    back.SetPrinterName(spooler.testPrinter);
    // Applying the built block to a new setup restores paper, bin and duplex, and keeps the block
    // for saving.
    back.SetDeviceSettings(s.GetDeviceSettings());
    EXPECT_EQ(back.GetPaperName(), QStringLiteral("Odd 123 x 187 mm"));
    EXPECT_EQ(back.GetBinName(), QStringLiteral("Lower Tray"));
    EXPECT_EQ(back.GetDuplex(), dpHorizontal);
    EXPECT_EQ(back.GetmmPaperHeight(), 187000);
    EXPECT_TRUE(back.GetSaveDeviceSettings());

    // A custom paper reaches the driver in tenths of a millimetre to the nearest.
    TppPrinterSetup custom;
    custom.SetPrinterName(spooler.testPrinter);
    custom.SetmmPaperWidth(123460);
    custom.SetmmPaperHeight(200060);
    const plat::DeviceSettings sized = plat::DeviceSettings::decode(custom.GetDeviceSettings());
    // 123460 thousandths of a millimetre is 1234.6 tenths, rounded to 1235. 200060 is 2000.6,
    // rounded to 2001.
    EXPECT_EQ(sized.paperWidth, 1235);
    EXPECT_EQ(sized.paperLength, 2001);
}

TEST(TppPrinterSetup, SpoolerPaperAndSettingsReadBackEqual)
{
    FV_REQUIRE_SPOOLER(spooler);
    registerHolder();
    TFvSetupHolder holder;
    TppPrinterSetup &s = holder.Setup;
    s.SetPrinterName(spooler.testPrinter);
    s.SetPaperName(QStringLiteral("Odd 123 x 187 mm"));
    s.SetBinName(QStringLiteral("Upper Tray"));
    // Stores the block built from the setup itself, so it is written out and compared after the
    // read.
    s.SetDeviceSettings(s.GetDeviceSettings());

    const QByteArray text = plat::WriteObjectText(holder);
    EXPECT_TRUE(text.contains("PaperSize = 257")) << text.constData();
    const auto back = readHolder(text);
    EXPECT_TRUE(back->Setup.IsEqual(s)) << text.constData();
    EXPECT_EQ(back->Setup.GetPaperName(), QStringLiteral("Odd 123 x 187 mm"));
    EXPECT_EQ(back->Setup.StoredDeviceSettings(), s.StoredDeviceSettings());
    // Upper Tray is source 1 in the block read back.
    EXPECT_EQ(plat::DeviceSettings::decode(back->Setup.GetDeviceSettings()).defaultSource, 1);
}

QString uniqueMarker()
{
    // FV plus the first twelve hex digits of a random UUID, upper-cased. It picks out this job's
    // PDF among others in the shared output folder.
    return QStringLiteral("FV") + QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper();
}

TEST(TppPrinter, TwoPageJobReachesThePdfPrinter)
{
    FV_REQUIRE_SPOOLER(spooler);
    const QString marker = uniqueMarker();
    const QStringList before = fvtest::pdfFiles(spooler.pdfDir);
    TppPrinter printer;
    TppPrinterSetup setup;
    setup.SetPrinterName(spooler.pdfPrinter);
    setup.SetPaperName(QStringLiteral("A4"));
    setup.SetDocumentName(marker);
    printer.SetPrinterSetup(setup);
    EXPECT_EQ(printer.PrinterDescription(), spooler.pdfPrinter);

    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    for (int page = 1; page <= 2; ++page) {
        printer.StartPage();
        plat::Canvas *canvas = printer.Canvas();
        EXPECT_EQ(canvas->PixelsPerInchX(), printer.PixelsPerInch().x());
        // Prints the marker and the page number one inch in from the top left, in printer pixels.
        canvas->TextOut(printer.PixelsPerInch().x(), printer.PixelsPerInch().y(),
                        QStringLiteral("%1 page %2").arg(marker).arg(page));
        printer.EndPage();
    }
    EXPECT_EQ(printer.PageNumber(), 2);
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());

    const QString pdf = fvtest::waitForPdf(spooler.pdfDir, before, marker);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF with " << marker.toStdString();
    EXPECT_EQ(fvtest::pdfPageCount(pdf), 2);
    // The extracted text is split into pages at form feeds.
    const QStringList pages = fvtest::pdfText(pdf).split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(marker + QStringLiteral(" page 1")));
    EXPECT_TRUE(pages[1].contains(marker + QStringLiteral(" page 2")));
}

TEST(TppPrinter, MetricsComeFromThePrinterInAndOutsideAJob)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    TppPrinter printer;
    TppPrinterSetup setup;
    setup.SetPrinterName(spooler.testPrinter);
    setup.SetPaperName(QStringLiteral("A4 210 x 297 mm"));
    // The job goes to a file in the temporary folder, which pdfinfo reads at the end.
    setup.SetFileName(dir.filePath(QStringLiteral("metrics.pdf")));
    printer.SetPrinterSetup(setup);
    // A4 in the description: 595 x 842 pt, printable from (18, 36) to (577, 806) pt, that is
    // gutters of 150 and 300 pixels at 600 per inch (within a pixel: sizes pass through tenths
    // of a millimetre).
    auto expectGutters = [&](int horizontal, int vertical, const char *when) {
        const QRect g = printer.PageGutters();
        EXPECT_NEAR(g.left(), horizontal, 1) << when;
        EXPECT_NEAR(g.right(), horizontal, 1) << when;
        EXPECT_NEAR(g.top(), vertical, 1) << when;
        EXPECT_NEAR(g.bottom(), vertical, 1) << when;
        EXPECT_EQ(printer.PrintableWidth(), printer.PaperWidth() - g.left() - g.right()) << when;
        EXPECT_EQ(printer.PrintableHeight(), printer.PaperHeight() - g.top() - g.bottom()) << when;
    };
    EXPECT_EQ(printer.PixelsPerInch(), QPoint(600, 600));
    EXPECT_EQ(printer.PaperWidth(), 4958);
    EXPECT_EQ(printer.PaperHeight(), 7016);
    expectGutters(150, 300, "before the job");
    EXPECT_EQ(printer.Canvas()->PixelsPerInchY(), 600);

    printer.BeginDoc();
    printer.StartPage();
    EXPECT_EQ(printer.PaperHeight(), 7016);
    expectGutters(150, 300, "on the first page");
    printer.EndPage();

    // A new setup while printing takes effect at the next page.
    setup.SetOrientation(poLandscape);
    // A setup handed over mid-job leaves the current metrics alone. The width turns at the next
    // StartPage, and the gutters swap with it.
    printer.SetPrinterSetup(setup);
    EXPECT_EQ(printer.PaperWidth(), 4958);
    printer.StartPage();
    EXPECT_EQ(printer.PaperWidth(), 7016);
    expectGutters(300, 150, "on the landscape page");
    printer.EndPage();
    printer.EndDoc();

    const QString info = [&] {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"),
                                            setup.GetFileName()});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }();
    // Page 1 must be A4 upright and page 2 A4 on its side.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 84[12]")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +84[12](\\.\\d+)? x 595")))) << info.toStdString();
}

TEST(TppPrinterSetup, PrinterPixelsUseThePrintersResolution)
{
    FV_REQUIRE_SPOOLER(spooler);
    TppPrinter printer;
    printer.SetPrinterName(spooler.testPrinter);
    TppPrinterSetup setup;
    setup.SetPrinterName(spooler.testPrinter);
    // Printer pixels need a printer. OnGetPrinter supplies this one, at 600 pixels per inch.
    setup.OnGetPrinter = [&](TppPrinterSetup *, TppCustomPrinter *&p) { p = &printer; };
    setup.SetUnits(utPrinterPixels);
    setup.SetMarginLeft(600); // one inch at 600 pixels per inch
    // 600 pixels at 600 per inch is one inch, 25400 thousandths of a millimetre. The margin reads
    // back as 600 pixels.
    EXPECT_EQ(setup.GetmmMarginLeft(), 25400);
    EXPECT_FLOAT_EQ(setup.GetMarginLeft(), 600);
}

TEST(TppPrinter, AJobThatCannotStartRaisesAndLeavesNothingOpen)
{
    FV_REQUIRE_SPOOLER(spooler);
    QTemporaryDir dir;
    struct Case { const char *what; QString printer; QString file; QString message; };
    // Screen cannot print, the spooler's rejecting printer refuses jobs, and a file path into a
    // missing folder cannot be written. Each must raise EPrintError with the quoted text.
    const Case cases[] = {
        {"the screen", QStringLiteral("Screen"), QString(),
         QStringLiteral("PrinterName = 'Screen', is a valid option for preview, but not printing")},
        {"the spooler refuses", spooler.rejectingPrinter, QString(), QStringLiteral("is not accepting jobs")},
        {"the file cannot be written", spooler.testPrinter, dir.filePath(QStringLiteral("no/such/dir/out.pdf")),
         QStringLiteral("Cannot write the print file")},
    };
    for (const Case &c : cases) {
        TppPrinter printer;
        TppPrinterSetup setup;
        setup.SetPrinterName(c.printer);
        setup.SetFileName(c.file);
        printer.SetPrinterSetup(setup);
        try {
            printer.BeginDoc();
            ADD_FAILURE() << c.what << ": the job started";
        } catch (const EPrintError &e) {
            EXPECT_TRUE(e.Message().contains(c.message)) << c.what << ": " << e.what();
        }
        EXPECT_FALSE(printer.Printing()) << c.what;
        // After the failed start, StartPage does nothing: the page number stays 0 and there is no
        // job.
        printer.StartPage();
        EXPECT_EQ(printer.PageNumber(), 0) << c.what;
        EXPECT_EQ(printer.Job(), nullptr) << c.what;
    }

    // A printer that left the spooler after it was chosen.
    TppCustomPrinter gone;
    // A printer name the spooler does not know is reported as having no system info.
    gone.SetPrinterName(QStringLiteral("FV_Gone"));
    try {
        gone.BeginDoc();
        ADD_FAILURE() << "a job started on a printer that is not there";
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No system info found for printer, FV_Gone"));
    }
    EXPECT_FALSE(gone.Printing());
}

TEST(TppPrinter, WithoutPrintersAJobCannotStart)
{
    // A spooler that is not there lists no printers.
    cupsSetServer("/nonexistent/fv-test.sock");
    ppPrinters()->Refresh();
    EXPECT_TRUE(ppPrinters()->NoPrintersInstalled());
    EXPECT_EQ(ppPrinters()->DefaultPrinterName(), QStringLiteral("Screen"));
    TppPrinter printer;
    try {
        printer.BeginDoc();
        ADD_FAILURE() << "the job started";
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No printers are installed"));
    }
    EXPECT_FALSE(printer.Printing());
    // Restores the default server and refreshes, so the tests that follow see the spooler's
    // printers again.
    cupsSetServer(nullptr);
    ppPrinters()->Refresh();
}

} // namespace
