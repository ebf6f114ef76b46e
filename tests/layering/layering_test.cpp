// The tree keeps its layers, and the check finds an include that breaks them.
#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace layering;

namespace {

// Writes text to path, making its parent folders first. An ASSERT failure here returns only from
// this helper, so the calling test goes on and fails later on whatever is missing.
void writeFile(const QString &path, const QByteArray &text)
{
    // QFileInfo(path).path() is the parent folder; mkpath also succeeds when that folder already
    // exists.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile f(path);
    // Truncate makes a rewritten file hold only the new text, with nothing left of its old
    // content.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
}

// Joins describe() of each violation, one per line, so a failed expectation prints the whole list;
// no violations give an empty string.
QString listed(const std::vector<Violation> &violations)
{
    QString text;
    for (const Violation &v : violations)
        text += describe(v) + QLatin1Char('\n');
    return text;
}

} // namespace

TEST(Layering, EveryIncludeOfTheTreePointsDownwards)
{
    // Without Qt's widget headers the widget rule would pass on anything.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(FV_QT_WIDGETS_DIR "/QWidget"))) << FV_QT_WIDGETS_DIR;
    // The real source tree, checked against the real table with Qt's real widget header folder.
    const std::vector<Violation> violations = checkTree(QStringLiteral(FV_SOURCE_DIR), layerTable(), QStringLiteral(FV_QT_WIDGETS_DIR));
    EXPECT_TRUE(violations.empty()) << listed(violations).toStdString();
}

// A copy of the real tree with one include planted upwards and one downwards: only the upward
// one is reported, at its file and line.
TEST(Layering, APlantedUpwardIncludeIsReportedWithFileAndLine)
{
    // The copy and everything written into it are removed when copy goes out of scope.
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const QDir source(QStringLiteral(FV_SOURCE_DIR));
    // Only the checked folders are copied, at their relative paths, so the copy holds the same .h
    // and .cpp files checkTree scans in the real tree.
    for (const QString &top : checkedFolders()) {
        QDirIterator it(source.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            // relativeFilePath gives a path such as "report/base/ppUtils.cpp", which is written to
            // the same path under the copy.
            writeFile(copy.filePath(source.relativeFilePath(file)), in.readAll());
        }
    }
    auto plant = [&](const QString &file, const QByteArray &line) -> int {
        QFile f(copy.filePath(file));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Text)) << file.toStdString();
        QByteArray text = f.readAll();
        // Without this, the planted text would run on from the file's last line instead of
        // starting its own.
        if (!text.endsWith('\n'))
            text += '\n';
        text += line + '\n';
        // Empties the file after reading it, so the write leaves exactly the new text.
        f.resize(0);
        f.write(text);
        return int(text.count('\n'));
    };
    // This is the upward include, from report/base to report/engine. The downward include planted
    // on the next line must not be reported.
    const int upwardLine = plant(QStringLiteral("report/base/ppUtils.cpp"), R"(#include "report/engine/ppReport.h")");
    plant(QStringLiteral("report/engine/ppReport.cpp"), R"(#include "report/base/ppUtils.h")");

    // The same widget header folder as the real run, so only the two planted lines differ from the
    // real tree.
    const std::vector<Violation> violations = checkTree(copy.path(), layerTable(), QStringLiteral(FV_QT_WIDGETS_DIR));
    // Exactly one violation: the copied files add none and the downward plant adds none.
    ASSERT_EQ(violations.size(), 1u) << listed(violations).toStdString();
    const Violation &v = violations.front();
    EXPECT_EQ(v.File, QStringLiteral("report/base/ppUtils.cpp"));
    EXPECT_EQ(v.Line, upwardLine);
    EXPECT_EQ(v.FromFolder, QStringLiteral("report/base"));
    EXPECT_EQ(v.ToFolder, QStringLiteral("report/engine"));
    // describe() must begin with the "file:line: " prefix, so a test failure points at the planted
    // line.
    EXPECT_TRUE(describe(v).startsWith(QStringLiteral("report/base/ppUtils.cpp:%1: ").arg(upwardLine))) << describe(v).toStdString();
}

// One include per case, planted on line 3 of a small tree that holds the headers it names.
struct IncludeCase {
    // Path of the planted file, relative to the tree root; its folder is the including side.
    const char *File;
    const char *Include;
    // An empty string, unlike nullptr, expects a violation that is not about a target folder.
    const char *ToFolder; // nullptr: accepted
    // Text that the reported reason must contain.
    const char *Reason;
};

// Each IncludeCase of the Cases instantiation runs PlantedInclude once, in a fresh tree of its
// own.
class LayeringRules : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(LayeringRules, PlantedInclude)
{
    const IncludeCase &c = GetParam();
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    // Every file a case names exists as a one-line header. widgets/QWidget lies in the folder
    // passed below as Qt's widget header folder.
    for (const char *header : {"report/engine/e.h", "report/model/m.h", "platform/graphics/g.h", "platform/ui/u.h",
                               "tools/fvlang/local.h", "translator/t.h", "translator/controllers/c.h",
                               "translator/window/w.h", "widgets/QWidget"})
        writeFile(tree.filePath(QString::fromLatin1(header)), "#pragma once\n");
    writeFile(tree.filePath(QString::fromLatin1(c.File)), QByteArray("// planted\n\n") + c.Include + "\n");

    // <QWidget> counts as a widget include only because widgets/QWidget exists in the folder given
    // here.
    const std::vector<Violation> violations = checkTree(tree.path(), layerTable(), tree.filePath(QStringLiteral("widgets")));
    // A nullptr ToFolder means the include is accepted and the tree must have no violation.
    if (!c.ToFolder) {
        EXPECT_TRUE(violations.empty()) << listed(violations).toStdString();
        return;
    }
    ASSERT_EQ(violations.size(), 1u) << listed(violations).toStdString();
    EXPECT_EQ(violations[0].File, QString::fromLatin1(c.File));
    EXPECT_EQ(violations[0].ToFolder, QString::fromLatin1(c.ToFolder));
    EXPECT_TRUE(violations[0].Reason.contains(QString::fromLatin1(c.Reason))) << describe(violations[0]).toStdString();
    if (!QByteArray(c.Reason).contains("no place in")) {
        EXPECT_EQ(violations[0].Line, 3);
    }
}

// Cases cover upward, downward and same-folder includes, platform's service folders below
// platform/ui, a bare name, translator's inner ranks, an unranked folder, and widget headers with
// and without the QtWidgets prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayeringRules,
    ::testing::Values(
        IncludeCase{"report/model/a.cpp", R"(#include "report/engine/e.h")", "report/engine", "report/model may not use report/engine, which stands above it"},
        IncludeCase{"report/engine/a.cpp", R"(#include "report/model/m.h")", nullptr, nullptr},
        // platform's service folders are one layer; its widgets are above them.
        IncludeCase{"platform/db/a.cpp", R"(#include "platform/graphics/g.h")", nullptr, nullptr},
        IncludeCase{"platform/db/a.cpp", R"(#include "platform/ui/u.h")", "platform/ui", "stands above"},
        IncludeCase{"platform/ui/dbcontrols/a.cpp", R"(#include "platform/ui/u.h")", nullptr, nullptr},
        // A bare name is the including file's neighbour.
        IncludeCase{"tools/fvlang/a.cpp", R"(#include "local.h")", nullptr, nullptr},
        IncludeCase{"tools/fvlang/a.cpp", R"(#include "translator/t.h")", nullptr, nullptr},
        IncludeCase{"components/a.cpp", R"(#include "translator/t.h")", "translator", "stands above"},
        // Inside the translator: the window uses the controllers, they use the units below.
        IncludeCase{"translator/window/a.cpp", R"(#include "translator/controllers/c.h")", nullptr, nullptr},
        IncludeCase{"translator/controllers/a.cpp", R"(#include "translator/t.h")", nullptr, nullptr},
        IncludeCase{"translator/controllers/a.cpp", R"(#include "translator/window/w.h")", "translator/window", "stands above"},
        IncludeCase{"translator/a.cpp", R"(#include "translator/controllers/c.h")", "translator/controllers", "stands above"},
        // A new folder must be given its rank before it may hold sources.
        IncludeCase{"report/extras/a.cpp", "", "", "folder report/extras has no place in the layer table"},
        IncludeCase{"report/model/a.cpp", "#include <QWidget>", "", "may not use QtWidgets"},
        IncludeCase{"report/model/a.cpp", "#include <QtWidgets/QWidget>", "", "may not use QtWidgets"},
        IncludeCase{"platform/ui/a.cpp", "#include <QWidget>", nullptr, nullptr},
        IncludeCase{"report/base/a.cpp", "#include <QPainter>", nullptr, nullptr}));

// Two folders of one rank may not use each other.
TEST(Layering, SidewaysIncludeIsRefused)
{
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    writeFile(tree.filePath(QStringLiteral("report/data/d.h")), "#pragma once\n");
    writeFile(tree.filePath(QStringLiteral("report/model/a.cpp")), "#include \"report/data/d.h\"\n");
    // A table of its own in which both folders share rank 1, so neither stands below the other.
    const std::vector<Layer> flat{{QStringLiteral("report/data"), 1, false}, {QStringLiteral("report/model"), 1, false}};
    // An empty widget header folder, which this test does not need.
    const std::vector<Violation> violations = checkTree(tree.path(), flat, {});
    ASSERT_EQ(violations.size(), 1u) << listed(violations).toStdString();
    // The full describe() text: file, line, the include as written, then the reason.
    EXPECT_EQ(describe(violations[0]),
              QStringLiteral(R"(report/model/a.cpp:1: #include "report/data/d.h": report/model may not use report/data, which stands beside it)"));
}
