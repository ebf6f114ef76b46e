// One entry point for every test program: widget tests need a QApplication, and
// the offscreen platform lets them run without a display.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings the library and the translator remember (the last printer and its properties,
    // the print dialog's choices) go to a folder of this run's own: a test never reads what an
    // earlier run, a test program running beside it or the developer's own use left there, and
    // never writes into the developer's settings.
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/fv-test-config-XXXXXX"));
    if (!config.isValid()) {
        fprintf(stderr, "Cannot make a settings folder for the tests: %s\n", qPrintable(config.errorString()));
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
