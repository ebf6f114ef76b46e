// Spelling in an edit box: the underline as you type, the right-click menu and its corrections,
// and dictionaries loaded off the window's thread.
#include "translator/stSpellCheckerLoader.h"
#include "translator/window/stSpellEdit.h"

#include "report/base/ppTypes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<TstSpellChecker> german()
{
    static const std::shared_ptr<TstSpellChecker> checker = TstSpellChecker::Load(u"de_DE"_qs);
    return checker;
}

QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (const QAction *action : actions)
        list << (action->isSeparator() ? u"-"_qs : action->text());
    return list;
}

// The pixels that differ between two pictures of the same box, as the box's columns and rows they span.
QRect differing(const QImage &a, const QImage &b)
{
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

class SpellEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A steady cursor: two pictures of one text must be alike.
        QApplication::setCursorFlashTime(0);
        edit.resize(400, 28);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        spell = new TstSpellEdit(&edit);
        spell->SetChecker(german());
    }

    QLineEdit edit;
    TstSpellEdit *spell = nullptr; // owned by the edit box
};

} // namespace

TEST_F(SpellEditTest, TypingAMisspeltWordUnderlinesItAndOnlyIt)
{
    spell->SetEnglish(u"The DataSet window"_qs);
    const QImage plain = [&] {
        QTest::keyClicks(&edit, u"Das Fenster"_qs);
        return edit.grab().toImage();
    }();
    EXPECT_TRUE(spell->UnknownWords().empty());

    edit.clear();
    QTest::keyClicks(&edit, u"Das Fenstr"_qs);
    ASSERT_EQ(spell->UnknownWords(), (std::vector<TstSpellingWord>{{4, 6, u"Fenstr"_qs}}));
    // A name from the English is not checked; a word typed after the error is checked too.
    QTest::keyClicks(&edit, u" DataSet zeigt Datn"_qs);
    ASSERT_EQ(spell->UnknownWords(), (std::vector<TstSpellingWord>{{4, 6, u"Fenstr"_qs}, {25, 4, u"Datn"_qs}}));
    if (const QByteArray folder = qgetenv("FV_SCREENSHOT_DIR"); !folder.isEmpty())
        edit.grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(u"spelling-underline.png"_qs));

    // The underline is drawn below the misspelt word: compared with the same text unchecked,
    // only pixels under it differ, and some of them are red.
    edit.setText(u"Das Fenstr"_qs);
    const QImage underlined = edit.grab().toImage();
    spell->SetChecker(nullptr);
    EXPECT_TRUE(spell->UnknownWords().empty());
    const QImage unchecked = edit.grab().toImage();
    const QRect changed = differing(underlined, unchecked);
    ASSERT_FALSE(changed.isEmpty()) << "no underline drawn";
    const int wordStart = QFontMetrics(edit.font()).horizontalAdvance(u"Das "_qs);
    EXPECT_GT(changed.left(), wordStart - 2);
    EXPECT_GT(changed.top(), edit.height() / 2) << "drawn below the middle of the line";
    bool red = false;
    for (int y = changed.top(); y <= changed.bottom(); ++y)
        for (int x = changed.left(); x <= changed.right(); ++x) {
            const QColor c = underlined.pixelColor(x, y);
            red = red || (c.red() > 150 && c.green() < 120 && c.blue() < 120);
        }
    EXPECT_TRUE(red);
    // A correct text looks as it does unchecked.
    spell->SetChecker(german());
    edit.setText(u"Das Fenster"_qs);
    EXPECT_EQ(edit.grab().toImage(), plain);
}

TEST_F(SpellEditTest, ACorrectionFromTheMenuChangesOnlyTheWord)
{
    edit.setText(u"Das Fe&nstr ist &&offen"_qs);
    edit.setCursorPosition(2);
    bool added = false;
    spell->OnAddWord = [&](const QString &) { added = true; };
    QSignalSpy edited(&edit, &QLineEdit::textEdited);

    const std::unique_ptr<QMenu> menu = spell->CreateContextMenu(6);
    const QStringList entries = texts(menu->actions());
    const qsizetype add = entries.indexOf(u"Add to Dictionary"_qs);
    ASSERT_GE(add, 2) << entries.join(u'|').toStdString();
    EXPECT_LE(add, 6) << "at most five corrections";
    EXPECT_EQ(entries.at(add + 1), u"Ignore"_qs);
    EXPECT_TRUE(entries.contains(u"&Undo"_qs) || entries.contains(u"&Undo\tCtrl+Z"_qs)) << "the box's own entries stay";
    QAction *fenster = menu->actions().at(entries.indexOf(u"Fenster"_qs));
    fenster->trigger();

    // The accelerator keeps its letter; the rest of the text is as it was, and the box says it
    // was edited, as typing would, so its field gets the text.
    EXPECT_EQ(edit.text(), u"Das Fe&nster ist &&offen"_qs);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_TRUE(spell->UnknownWords().empty());
    EXPECT_FALSE(added);
    EXPECT_FALSE(german()->IsKnown(u"Fenstr"_qs)) << "a correction teaches the checker nothing";
    edit.undo();
    EXPECT_EQ(edit.text(), u"Das Fe&nstr ist &&offen"_qs);

    // Away from an unknown word the menu is the box's own.
    const std::unique_ptr<QMenu> plain = spell->CreateContextMenu(14);
    EXPECT_FALSE(texts(plain->actions()).contains(u"Add to Dictionary"_qs));
}

TEST_F(SpellEditTest, AddAndIgnoreAcceptTheWordOnlyAddStoresIt)
{
    const std::shared_ptr<TstSpellChecker> own = TstSpellChecker::Load(u"de_DE"_qs);
    spell->SetChecker(own);
    QStringList stored;
    spell->OnAddWord = [&](const QString &word) { stored << word; };
    edit.setText(u"Summenspalten und Beschriftungshöhen"_qs);
    ASSERT_EQ(spell->UnknownWords().size(), 2u);

    const auto choose = [&](int position, const QString &entry) {
        const std::unique_ptr<QMenu> menu = spell->CreateContextMenu(position);
        const QList<QAction *> actions = menu->actions();
        const qsizetype at = texts(actions).indexOf(entry);
        ASSERT_GE(at, 0) << entry.toStdString();
        actions.at(at)->trigger();
    };
    choose(3, u"Add to Dictionary"_qs);
    EXPECT_EQ(stored, QStringList{u"Summenspalten"_qs});
    EXPECT_EQ(spell->UnknownWords(), (std::vector<TstSpellingWord>{{18, 18, u"Beschriftungshöhen"_qs}}));
    choose(20, u"Ignore"_qs);
    EXPECT_EQ(stored, QStringList{u"Summenspalten"_qs});
    EXPECT_TRUE(spell->UnknownWords().empty());
    EXPECT_EQ(edit.text(), u"Summenspalten und Beschriftungshöhen"_qs);
}

TEST(SpellCheckerLoader, LoadsOffTheWindowsThreadAndDeliversOnIt)
{
    struct Delivery {
        std::shared_ptr<TstSpellChecker> checker;
        QString error;
        QThread *thread = nullptr;
    };
    std::vector<Delivery> delivered;
    {
        TstSpellCheckerLoader loader;
        const auto keep = [&](std::shared_ptr<TstSpellChecker> checker, const QString &error) {
            delivered.push_back({std::move(checker), error, QThread::currentThread()});
        };
        loader.Load(u"de_DE"_qs, {u"Summenspalten"_qs}, keep);
        loader.Load(u"xx_XX"_qs, {}, keep);
        EXPECT_TRUE(delivered.empty()) << "delivered before the event loop ran";
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 30000));
        // A loader going away while it loads waits for the load and delivers nothing.
        loader.Load(u"de_DE"_qs, {}, keep);
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 2u);
    for (const Delivery &d : delivered)
        EXPECT_EQ(d.thread, QThread::currentThread());
    const auto loaded = std::find_if(delivered.begin(), delivered.end(), [](const Delivery &d) { return d.checker != nullptr; });
    ASSERT_NE(loaded, delivered.end());
    EXPECT_TRUE(loaded->checker->IsKnown(u"Summenspalten"_qs));
    const auto missing = std::find_if(delivered.begin(), delivered.end(), [](const Delivery &d) { return !d.error.isEmpty(); });
    ASSERT_NE(missing, delivered.end());
    EXPECT_TRUE(missing->error.startsWith(u"the spelling dictionary xx_XX is not installed"_qs)) << missing->error.toStdString();
}
