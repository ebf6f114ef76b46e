// Entry point of the ThreadSanitizer build of the threaded page cache's tests: an event loop for
// the notices, no widgets.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
