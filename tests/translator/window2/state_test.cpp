// The saved state: fvLang.ini written when the window goes and read when it starts.

#include "window2_fixture.h"

#include "platform/graphics/Screen.h"
#include "platform/ini/IniFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabBar>
#include <QTest>

class StateTest : public Window2Test {
protected:
    void TearDown() override
    {
        plat::SetScreenSize(QSize());
        Window2Test::TearDown();
    }

    QString iniPath() const { return db->programDir() + "fvLang.ini"; }
    void writeIni(const QString &text)
    {
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QString iniText() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // A window created without starting, so a test can fix the screen first.
    void createWindow()
    {
        w = std::make_unique<TstStringTranslatorDialog>(db->programDir(), TstStringTranslatorDialog::Start::Later);
    }
};

TEST_F(StateTest, StateWrittenOnExitIsRestoredAtTheNextStart)
{
    openWindow();
    w->tbcStringSet->setCurrentIndex(ssQuery);
    w->FOrderMenu->actions().at(1)->trigger();
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 3));
    w->FPopupMenu->actions().last()->trigger(); // Show Tips off
    // The grid widened by dragging the splitter's handle, as a user does.
    QSplitterHandle *handle = w->Splitter1->handle(1);
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(130, 0);
    const int designedGrid = w->Splitter1->sizes().at(0);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    const int gridWidth = w->Splitter1->sizes().at(0);
    ASSERT_GE(gridWidth, designedGrid + 100);
    w->move(40, 50);
    w->resize(800, 620);
    w->setWindowState(Qt::WindowNoState);
    closeWindow();

    // The ten keys in their order, in two sections, then the workbench's own.
    QStringList keys;
    for (const QString &line : iniText().split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts))
        keys << line.section('=', 0, 0);
    EXPECT_EQ(keys, QStringList({"[Form Position]", "WindowState", "Left", "Top", "Width", "Height", "[Form State]",
                                 "Language", "Order By", "String Set", "String ID No", "Show Tips", "Filter",
                                 "English Column", "Grid Width"}));
    const plat::IniFile ini(iniPath());
    EXPECT_EQ(ini.readString("Form State", "Language", ""), "lgFrench");
    EXPECT_EQ(ini.readString("Form State", "Show Tips", ""), "0");

    w = std::make_unique<TstStringTranslatorDialog>(db->programDir());
    EXPECT_EQ(w->pos(), QPoint(40, 50));
    EXPECT_EQ(w->size(), QSize(800, 620));
    EXPECT_EQ(w->windowState(), Qt::WindowNoState);
    EXPECT_EQ(w->selection().Language(), "lgFrench");
    EXPECT_TRUE(w->FCurrentItem && w->FCurrentItem->text() == "French (France)");
    EXPECT_EQ(w->selection().StringSet(), ssQuery);
    EXPECT_EQ(w->tbcStringSet->currentIndex(), ssQuery);
    EXPECT_EQ(w->session().tblTranslation->tableName(), "fvQuery");
    EXPECT_EQ(w->selection().Order(), 1);
    EXPECT_TRUE(w->FOrderMenu->actions().at(1)->isChecked());
    EXPECT_EQ(gridRows(), QStringList({"3 Appliquer", "1 Fermer", "2 Imprimer"}));
    EXPECT_EQ(currentIDNo(), 3);
    EXPECT_FALSE(w->FShowTips);
    EXPECT_FALSE(w->FPopupMenu->actions().last()->isChecked());
    EXPECT_TRUE(w->pnlTips->isHidden());
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->Splitter1->sizes().at(0), gridWidth);
}

TEST_F(StateTest, DefaultSizeFollowsTheScreen)
{
    const struct {
        QSize screen;
        int width;
        int heightFrom768; // multiplied by the window's outer height, divided by 768; 0: 600
    } cases[] = {
        {QSize(1024, 768), 790, 0},
        {QSize(1024, 1024), 790, 0}, // only the width decides
        {QSize(1280, 1024), 987, 1024},
        {QSize(800, 600), 617, 600},
    };
    for (const auto &c : cases) {
        plat::SetScreenSize(c.screen);
        createWindow();
        const int outerHeight = w->frameGeometry().height();
        w->FormCreate();
        const int height = c.heightFrom768 ? outerHeight * c.heightFrom768 / 768 : 600;
        EXPECT_EQ(w->size(), QSize(c.width, height)) << c.screen.width();
        EXPECT_EQ(w->pos(), QPoint((c.screen.width() - c.width) / 2, (c.screen.height() - height) / 2))
            << c.screen.width();
        w.reset();
        QFile::remove(iniPath());
    }
}

TEST_F(StateTest, WindowStateAndOddValuesReadAsTheRulesSay)
{
    plat::SetScreenSize(QSize(1024, 768));
    const QString bounds = "Left=30\nTop=40\nWidth=700\nHeight=500\n";
    const QString state = "[Form State]\nLanguage=lgFrench\nOrder By=1\nString ID No=2\nShow Tips=0\n";
    const struct {
        const char *name;
        QString ini;
        Qt::WindowStates windowState;
        QRect geometry;
        TppStringSetType stringSet;
        const char *language;
    } cases[] = {
        {"normal", "[Form Position]\nWindowState=0\n" + bounds + state + "String Set=2\n", Qt::WindowNoState,
         QRect(30, 40, 700, 500), ssQuery, "lgFrench"},
        {"maximised: stored bounds not read", "[Form Position]\nWindowState=2\n" + bounds + state,
         Qt::WindowMaximized, QRect(117, 84, 790, 600), ssPrint, "lgFrench"},
        {"minimised comes back normal with default bounds", "[Form Position]\nWindowState=1\n" + bounds + state,
         Qt::WindowNoState, QRect(117, 84, 790, 600), ssPrint, "lgFrench"},
        {"state out of range reads as normal", "[Form Position]\nWindowState=256\n" + bounds + state,
         Qt::WindowNoState, QRect(30, 40, 700, 500), ssPrint, "lgFrench"},
        {"string set out of range reads as Print", "[Form Position]\n" + bounds + state + "String Set=4\n",
         Qt::WindowNoState, QRect(30, 40, 700, 500), ssPrint, "lgFrench"},
        {"Language=Default resets the working state",
         "[Form Position]\n" + bounds + "[Form State]\nLanguage=Default\nOrder By=1\nString Set=3\nString ID No=2\nShow Tips=0\n",
         Qt::WindowNoState, QRect(30, 40, 700, 500), ssPrint, "lgCustom"},
    };
    for (const auto &c : cases) {
        writeIni(c.ini);
        createWindow();
        w->FormCreate();
        EXPECT_EQ(w->windowState(), c.windowState) << c.name;
        if (c.windowState == Qt::WindowNoState)
            EXPECT_EQ(QRect(w->pos(), w->size()), c.geometry) << c.name;
        else
            EXPECT_EQ(w->normalGeometry().size(), c.geometry.size()) << c.name;
        EXPECT_EQ(w->selection().StringSet(), c.stringSet) << c.name;
        EXPECT_EQ(w->selection().Language(), c.language) << c.name;
        const bool reset = QString(c.language) == "lgCustom";
        EXPECT_EQ(w->selection().Order(), reset ? 0 : 1) << c.name;
        EXPECT_EQ(w->FShowTips, reset) << c.name;
        EXPECT_EQ(w->selection().StringIDNo(), reset ? -1 : 2) << c.name;
        w.reset();
    }
}

// Saved bounds from elsewhere: the window is never larger than the screen and never out of reach.
TEST_F(StateTest, SavedBoundsAreFittedToTheScreen)
{
    plat::SetScreenSize(QSize(1024, 768));
    const struct {
        const char *name;
        const char *bounds;
        QRect geometry;
    } cases[] = {
        {"huge size", "Left=30\nTop=40\nWidth=2147483647\nHeight=2147483647\n", QRect(30, 40, 1024, 768)},
        {"far right and below", "Left=100000\nTop=100000\nWidth=700\nHeight=500\n", QRect(324, 268, 700, 500)},
        {"above and left", "Left=-5000\nTop=-3000\nWidth=700\nHeight=500\n", QRect(0, 0, 700, 500)},
        {"partly off the left edge stays", "Left=-200\nTop=40\nWidth=700\nHeight=500\n", QRect(-200, 40, 700, 500)},
    };
    for (const auto &c : cases) {
        writeIni(QStringLiteral("[Form Position]\nWindowState=0\n") + c.bounds + "[Form State]\nLanguage=lgFrench\n");
        createWindow();
        w->FormCreate();
        EXPECT_EQ(QRect(w->pos(), w->size()), c.geometry) << c.name;
        EXPECT_EQ(w->selection().Language(), "lgFrench") << c.name; // the rest of the state is kept
        w.reset();
    }
}

// Settings that cannot be read: the window starts on its defaults with its menu, says so once,
// and reports on leaving that it could not write them.
TEST_F(StateTest, UnreadableSettingsStartOnTheDefaults)
{
    ASSERT_TRUE(QDir().mkdir(iniPath()));
    createWindow();
    w->FormCreate();
    const QStringList warnings = boxes->texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front().contains("fvLang.ini")) << warnings.front().toStdString();
    EXPECT_TRUE(takeErrors().isEmpty());
    ASSERT_NE(w->FPopupMenu, nullptr);
    EXPECT_NE(menuEntry("Load RC Files"), nullptr);
    EXPECT_EQ(w->selection().Language(), "lgCustom");
    EXPECT_TRUE(w->session().tblTranslation->active());
    closeWindow();
    EXPECT_EQ(takeErrors().size(), 1);
    ASSERT_TRUE(QDir().rmdir(iniPath()));
}

TEST_F(StateTest, StartUpThatFailedBeforeReadingTheStateDoesNotOverwriteIt)
{
    const QString saved = "[Form Position]\nWindowState=0\nLeft=30\n[Form State]\nLanguage=lgFrench\nString Set=2\n";
    writeIni(saved);
    ASSERT_TRUE(QFile::rename(db->databasePath(), db->databasePath() + ".away"));
    w = std::make_unique<TstStringTranslatorDialog>(db->programDir());
    EXPECT_EQ(takeErrors().size(), 1);
    closeWindow();
    EXPECT_EQ(iniText(), saved);
    ASSERT_TRUE(QFile::rename(db->databasePath() + ".away", db->databasePath()));
}

TEST_F(StateTest, TheDatabaseNamedInTheSettingsFileIsOpenedAndKept)
{
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    FvDbFixture server(FvDbFixture::Engine::PostgreSQL);
    server.addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}});
    server.addLanguage("lgFrench", "fra", {{1, "Fermer (serveur)"}, {2, "Imprimer"}});
    const QString setting = "[Database]\nConnection=" + server.databasePath() + "\n";
    writeIni("[Form State]\nLanguage=lgFrench\n" + setting);
    openWindow();
    EXPECT_EQ(gridRows(), (QStringList{"1 Fermer (serveur)", "2 Imprimer"}));
    closeWindow();
    EXPECT_TRUE(iniText().contains(setting)) << iniText().toStdString();
    EXPECT_TRUE(iniText().contains("[Form Position]"));

    // A password in the settings file is refused, not sent.
    writeIni("[Database]\nConnection=postgresql://fv:secret@localhost/fv\n");
    w = std::make_unique<TstStringTranslatorDialog>(db->programDir());
    const QStringList errors = takeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("must not hold a password")) << errors.front().toStdString();
}
