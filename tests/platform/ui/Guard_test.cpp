#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "support/ui_recording_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

using fvtest::RecordingDialogs;

// An error escaping a handler is shown in an error box with its message, and the caller goes on.
TEST(UiGuard, ShowsTheErrorOfAHandlerAndContinues)
{
    RecordingDialogs boxes;
    EXPECT_FALSE(plat::guardUi([] { throw std::runtime_error("Database is locked"); }));
    EXPECT_FALSE(plat::guardUi([] { throw 42; }));
    EXPECT_TRUE(plat::guardUi([] {}));
    const QStringList errors = boxes.texts(RecordingDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Database is locked");
    EXPECT_FALSE(errors[1].isEmpty());
}

// A guarded slot connected to a button: the click's error becomes a box, not a crash.
TEST(UiGuard, GuardedSlotCatchesAClickError)
{
    RecordingDialogs boxes;
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked,
                     plat::guarded([](bool) { throw std::runtime_error("Cannot post"); }));
    button.click();
    EXPECT_EQ(boxes.texts(RecordingDialogs::Kind::Error), QStringList{"Cannot post"});
}

TEST(UiDialogs, ScopedReplacementIsRestored)
{
    plat::Dialogs *standard = &plat::dialogs();
    {
        RecordingDialogs outer;
        {
            RecordingDialogs inner;
            EXPECT_EQ(&plat::dialogs(), &inner);
        }
        EXPECT_EQ(&plat::dialogs(), &outer);
    }
    EXPECT_EQ(&plat::dialogs(), standard);
}

// The real boxes: the irreversible question is a warning whose Enter key answers Cancel.
TEST(UiDialogs, OkCancelWarningDefaultsToCancel)
{
    plat::WidgetDialogs real;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultButton;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(real.askOkCancel(QStringLiteral("Permanently Delete Klingon Language?")));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(defaultButton.remove(u'&'), QStringLiteral("Cancel"));
}

// A question about the user's own work (whose text to keep) is a question box: the question's
// icon, the title it is given, Yes and No.
TEST(UiDialogs, QuestionBoxShowsItsTitleIconAndYesNo)
{
    plat::WidgetDialogs real;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        title = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            buttons << button->text().remove(u'&');
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(real.askQuestion(QStringLiteral("Keep your text?"), QStringLiteral("Another translator has changed it.")));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title, QStringLiteral("Keep your text?"));
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
}

// A call from a worker thread runs on the user-interface thread; its error comes back to the worker.
TEST(UiSynchronize, RunsOnTheUiThreadAndCarriesErrorsBack)
{
    QThread *uiThread = QThread::currentThread();
    QThread *ranOn = nullptr;
    bool errorArrived = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        plat::synchronize([&] { ranOn = QThread::currentThread(); });
        try {
            plat::synchronize([] { throw std::runtime_error("page failed"); });
        } catch (const std::runtime_error &e) {
            errorArrived = std::string(e.what()) == "page failed";
        }
    }));
    worker->start();
    while (!worker->wait(10))
        plat::processMessages();
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_TRUE(errorArrived);
}
