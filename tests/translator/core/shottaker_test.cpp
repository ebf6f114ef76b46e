// Shooting a window for the callouts: which library strings show where, found through the
// strings the window loaded rather than through its texts, on a picture that comes out the
// same every time.
#include "translator/stShotTaker.h"

#include "report/base/ppLanguage.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

namespace {

// A window with a sample of controls, all texts loaded as the library loads them.
struct SampleWindow {
    QDialog *window = new QDialog;
    QGroupBox *range = new QGroupBox(ppLoadStr(19), window);       // "Page Range"
    QRadioButton *all = new QRadioButton(ppLoadStr(3), range);     // "&All"
    QLabel *name = new QLabel(ppLoadStr(1010) + u':', window);     // "&Name:"
    QToolButton *close = new QToolButton(window);                  // image only, "Close" in its tooltip
    QLabel *hidden = new QLabel(ppLoadStr(17), window);            // "OK", not shown
    QLabel *own = new QLabel(u"Status:"_qs, window);               // not a library string
    QComboBox *what = new QComboBox(window);                       // "All pages in range" shown, "Odd pages" listed
    QLabel *cut = new QLabel(ppLoadStr(1014), range);              // "Number of &copies", half outside its box

    SampleWindow()
    {
        window->setWindowTitle(ppLoadStr(22)); // "Print"
        range->setGeometry(10, 10, 200, 80);
        all->setGeometry(10, 25, 120, 20);
        name->setGeometry(10, 100, 80, 20);
        QPixmap image(16, 16);
        image.fill(Qt::darkGreen);
        close->setIcon(QIcon(image));
        close->setToolTip(ppLoadStr(6));
        close->setGeometry(220, 10, 24, 24);
        hidden->setGeometry(10, 130, 50, 20);
        hidden->hide();
        own->setGeometry(100, 100, 80, 20);
        what->addItems({ppLoadStr(1017), ppLoadStr(1018)});
        what->setGeometry(10, 160, 180, 24);
        cut->setGeometry(150, 50, 120, 20);
    }
};

TstShotWindow sampleEntry()
{
    return {u"Sample"_qs, QSize(300, 200), [] {
                SampleWindow sample;
                return TstShotScene{nullptr, std::unique_ptr<QWidget>(sample.window), nullptr};
            }};
}

std::map<int32_t, TstScreenShotPlace> byId(const std::vector<TstScreenShotPlace> &places)
{
    std::map<int32_t, TstScreenShotPlace> out;
    for (const TstScreenShotPlace &p : places)
        out.emplace(p.StringIDNo, p);
    return out;
}

QRect rectOf(const TstScreenShotPlace &p)
{
    return {p.Left, p.Top, p.Width, p.Height};
}

} // namespace

TEST(ShotTaker, PlacesTheLibraryStringsTheWindowShowsWhereTheirControlsAre)
{
    const TstShot shot = stTakeShot(sampleEntry());
    const auto places = byId(shot.Places);
    std::vector<int32_t> ids;
    for (const auto &[id, place] : places)
        ids.push_back(id);
    // Not the hidden "OK", not the combo's other item, not the window's own "Status:".
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 6, 19, 22, 1010, 1014, 1017}));

    // The caption bar sits above the window's picture.
    const int caption = shot.Picture.height() - 200;
    ASSERT_GT(caption, 0);
    EXPECT_EQ(shot.Picture.width(), 300);
    const QRect title = rectOf(places.at(22));
    EXPECT_LE(title.bottom(), caption - 1);
    EXPECT_EQ(places.at(22).Control, u"QDialog caption"_qs);
    EXPECT_EQ(places.at(22).ShownText, u"Print"_qs);

    struct Case {
        int32_t id;
        QRect place; // on the window, below the caption
        const char *control;
        const char *text;
    };
    const Case cases[] = {
        {3, {20, 35, 120, 20}, "QRadioButton", "&All"},
        {1010, {10, 100, 80, 20}, "QLabel", "&Name:"},
        {6, {220, 10, 24, 24}, "QToolButton", "Close"},
        {1017, {10, 160, 180, 24}, "QComboBox", "All pages in range"},
        {1014, {160, 60, 50, 20}, "QLabel", "Number of &copies"}, // cut at the box's right edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const TstScreenShotPlace &p = places.at(c.id);
        EXPECT_EQ(rectOf(p), c.place.translated(0, caption));
        EXPECT_EQ(p.Control, QString::fromLatin1(c.control));
        EXPECT_EQ(p.ShownText, QString::fromLatin1(c.text));
        EXPECT_EQ(p.BitmapFileName, u"Sample"_qs);
    }
    // A group box shows its title, not its whole frame.
    const QRect box = rectOf(places.at(19)).translated(0, -caption);
    EXPECT_TRUE(QRect(10, 10, 200, 80).contains(box));
    EXPECT_LT(box.height(), 40);

    // The same window shot again gives the same picture and places.
    const TstShot again = stTakeShot(sampleEntry());
    EXPECT_EQ(again.Picture, shot.Picture);
    EXPECT_EQ(again.Places, shot.Places);
    // The English strings are back.
    EXPECT_EQ(ppLoadStr(22), u"Print"_qs);
}

// A window that builds itself differently the second time would put a string on the wrong
// control: the shot is refused, naming the control.
TEST(ShotTaker, AControlThatShowsAnotherTextInEnglishIsRefused)
{
    int made = 0;
    const TstShotWindow entry{u"Changing"_qs, QSize(200, 100), [&made] {
                                  auto window = std::make_unique<QDialog>();
                                  auto *label = new QLabel(window.get());
                                  label->setObjectName(u"lblChanging"_qs);
                                  label->setText(made++ == 0 ? ppLoadStr(17) : ppLoadStr(5)); // "OK", then "Cancel"
                                  label->setGeometry(10, 10, 100, 20);
                                  return TstShotScene{nullptr, std::move(window), nullptr};
                              }};
    try {
        stTakeShot(entry);
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("QLabel lblChanging shows \"Cancel\", which does not hold string 17"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(ppLoadStr(17), u"OK"_qs);
}

TEST(ShotTaker, AWindowThatNeverSettlesIsRefused)
{
    const TstShotWindow entry{u"Waiting"_qs, QSize(100, 50), [] {
                                  return TstShotScene{nullptr, std::make_unique<QDialog>(), [] { return false; }};
                              }};
    EXPECT_THROW(stTakeShot(entry, 200), std::runtime_error);
}
