/*
 * Reads the stored translation from inside the open modal dialog, which proves the typed text was
 * posted before the dialog appeared, not after it closed.
 */
#include "translator_window.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTimer>

// The context menu's Print stores the translation being typed, then opens the String Sets dialog.
TEST_F(TranslatorWindowTest, PrintStoresTheTypedTranslationThenOpensTheDialog)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(FV_BINARY_DIR "/bin/stReport.fvr"), db->programDir() + "stReport.fvr"));
    openWindow();
    chooseLanguage("French (France)");
    typeTranslation("Fermer tout");
    QAction *print = nullptr;
    for (QAction *entry : w->FPopupMenu->actions())
        if (entry->text() == QLatin1String("Print"))
            print = entry;
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->isEnabled());

    QString title;
    QVariant storedWhenShown;
    // The zero-delay timer fires once the dialog's modal event loop is running, and reject() ends
    // that loop so trigger() can return.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            storedWhenShown = storedValue("fvPrint", "lgFrench", 1);
            dialog->reject();
        }
    });
    print->trigger();
    // The title stays empty if no modal dialog was active when the timer fired.
    EXPECT_EQ(title, QStringLiteral("Print String Sets"));
    EXPECT_EQ(storedWhenShown, QStringLiteral("Fermer tout"));
}
