// Checks that the source tree keeps its layers: every folder has a rank in one table, and a file
// may include files of its own folder and of folders ranked below it, never above or beside.
// Only folders marked in the table may use QtWidgets headers; everything else generates pages
// without a display.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace layering {

struct Layer {
    QString Folder; // relative to the source root; the longest matching folder places a file
    int Rank;
    bool Widgets; // may include QtWidgets headers
};

// The tower, bottom first.
const std::vector<Layer> &layerTable();

// The top-level folders whose sources are checked (tests, benchmarks and fuzzers stand outside).
const QStringList &checkedFolders();

struct Violation {
    QString File; // relative to the source root
    int Line;
    QString Include; // the text between the quotes or angle brackets
    QString FromFolder;
    QString ToFolder; // empty when the problem is not the target's folder
    QString Reason;
};

// "file:line: message" for a test failure.
QString describe(const Violation &v);

// Every violation in the .h/.cpp files below root's checked folders. widgetHeadersDir is the
// folder of Qt's widget headers: an angle include naming a file there is a widget include.
std::vector<Violation> checkTree(const QString &root, const std::vector<Layer> &table, const QString &widgetHeadersDir);

} // namespace layering
