/*
 * Checks that the folders of the source tree include one another only downwards through a ranked
 * table of layers. checkTree collects every .h and .cpp file under the checked top folders, sorts
 * them, and has checkFile scan each one for #include lines. A file's folder and an included file's
 * folder are each mapped to a layer by the longest matching folder in the table. A quoted include
 * must stay in its own layer or reach a lower rank. An angle-bracket include is checked only for
 * widget headers, in layers that may not use widgets. All findings go into one vector, and
 * describe turns each one into a line of text.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace layering {

// Rank orders the layers: a file may include its own layer or any lower rank, never an equal or
// higher one. The third field lets a layer use QtWidgets.
const std::vector<Layer> &layerTable()
{
    // platform's service folders form one layer and use each other freely; platform/ui (message
    // boxes, dialogs, data-aware controls) stands above them, as the only one with widgets.
    static const std::vector<Layer> table{
        {QStringLiteral("platform"), 0, false},
        {QStringLiteral("platform/ui"), 1, true},
        {QStringLiteral("report/base"), 2, false},
        {QStringLiteral("report/data"), 3, false},
        {QStringLiteral("report/publish"), 4, false},
        {QStringLiteral("report/model"), 5, false},
        {QStringLiteral("report/engine"), 6, false},
        {QStringLiteral("report/devices"), 7, false},
        {QStringLiteral("report/preview"), 8, true},
        {QStringLiteral("components"), 9, false},
        // The translator's own tower: the units over the string database (stores, scripts,
        // report, dialogs), the controllers that hold the window's state and commands over
        // them, and the window that shows and wires them.
        {QStringLiteral("translator"), 10, true},
        {QStringLiteral("translator/controllers"), 11, true},
        {QStringLiteral("translator/window"), 12, true},
        // fvlang builds language files with the translator's string store.
        {QStringLiteral("tools"), 13, false},
    };
    return table;
}

// The top folders that checkTree walks. resolveInclude also uses them to claim a root-relative
// include as part of the tree.
const QStringList &checkedFolders()
{
    static const QStringList folders{QStringLiteral("platform"), QStringLiteral("report"), QStringLiteral("components"),
                                     QStringLiteral("translator"), QStringLiteral("tools")};
    return folders;
}

QString describe(const Violation &v)
{
    // For example, "report/base/a.cpp:12: #include "platform/ui/b.h": ...", followed by the
    // reason.
    return QStringLiteral("%1:%2: #include %3: %4").arg(v.File).arg(v.Line).arg(v.Include, v.Reason);
}

namespace {

// The longest matching folder wins. For example, "platform/ui/dialogs" matches both platform and
// platform/ui, and platform/ui is chosen. The slash test keeps "platformx" out of "platform". The
// result is null when no layer matches.
const Layer *layerOf(const std::vector<Layer> &table, const QString &folder)
{
    const Layer *best = nullptr;
    for (const Layer &layer : table) {
        const bool inside = folder == layer.Folder || folder.startsWith(layer.Folder + QLatin1Char('/'));
        if (inside && (!best || layer.Folder.size() > best->Folder.size()))
            best = &layer;
    }
    return best;
}

// Empty for a file at the root; no layer matches an empty folder.
QString folderOf(const QString &relativeFile)
{
    const qsizetype slash = relativeFile.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relativeFile.left(slash);
}

// The included file relative to root: next to the including file first, then from the root as
// the build's include path does. Empty for what the tree does not hold (system and generated
// headers).
QString resolveInclude(const QDir &root, const QString &fileFolder, const QString &include)
{
    const QString local = QDir::cleanPath(fileFolder + QLatin1Char('/') + include);
    if (QFileInfo::exists(root.filePath(local)))
        return local;
    const QString fromRoot = QDir::cleanPath(include);
    // An include whose first part is a checked folder counts as the tree's even if the file is not
    // there, so its layer is still checked.
    if (QFileInfo::exists(root.filePath(fromRoot)) || checkedFolders().contains(fromRoot.section(QLatin1Char('/'), 0, 0)))
        return fromRoot;
    return {};
}

// The QtWidgets module header, anything under QtWidgets/, or a bare class header such as
// QPushButton found in widgetHeadersDir. An empty widgetHeadersDir turns off the bare-name test.
bool isWidgetHeader(const QString &include, const QString &widgetHeadersDir)
{
    if (include == QLatin1String("QtWidgets") || include.startsWith(QLatin1String("QtWidgets/")))
        return true;
    return !widgetHeadersDir.isEmpty() && !include.contains(QLatin1Char('/'))
           && QFileInfo::exists(widgetHeadersDir + QLatin1Char('/') + include);
}

void checkFile(const QDir &root, const QString &file, const std::vector<Layer> &table, const QString &widgetHeadersDir,
               std::vector<Violation> &out)
{
    const QString folder = folderOf(file);
    const Layer *from = layerOf(table, folder);
    if (!from) {
        out.push_back({file, 0, {}, folder, {}, QStringLiteral("folder %1 has no place in the layer table").arg(folder)});
        return;
    }
    QFile f(root.filePath(file));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out.push_back({file, 0, {}, folder, {}, QStringLiteral("cannot be read")});
        return;
    }
    // Captures the bracket kind and the path. It is static, so it is compiled once for every file.
    static const QRegularExpression includeLine(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        const QRegularExpressionMatch m = includeLine.match(line);
        if (!m.hasMatch())
            continue;
        const QString include = m.captured(2);
        // Angle-bracket includes never count as layer crossings; only the widget rule applies to
        // them.
        if (m.captured(1) == QLatin1String("<")) {
            if (!from->Widgets && isWidgetHeader(include, widgetHeadersDir))
                out.push_back({file, lineNo, QLatin1Char('<') + include + QLatin1Char('>'), from->Folder, {},
                               QStringLiteral("%1 may not use QtWidgets").arg(from->Folder)});
            continue;
        }
        const QString target = resolveInclude(root, folder, include);
        // Headers the tree does not hold are not layer matters.
        if (target.isEmpty())
            continue;
        const QString quoted = QLatin1Char('"') + include + QLatin1Char('"');
        const Layer *to = layerOf(table, folderOf(target));
        if (!to) {
            out.push_back({file, lineNo, quoted, from->Folder, folderOf(target),
                           QStringLiteral("%1 has no place in the layer table").arg(folderOf(target))});
        } else if (to != from && to->Rank >= from->Rank) {
            const char *where = to->Rank == from->Rank ? "beside" : "above";
            out.push_back({file, lineNo, quoted, from->Folder, to->Folder,
                           QStringLiteral("%1 may not use %2, which stands %3 it")
                               .arg(from->Folder, to->Folder, QLatin1String(where))});
        }
    }
}

} // namespace

std::vector<Violation> checkTree(const QString &root, const std::vector<Layer> &table, const QString &widgetHeadersDir)
{
    const QDir rootDir(root);
    QStringList files;
    for (const QString &top : checkedFolders()) {
        QDirIterator it(rootDir.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << rootDir.relativeFilePath(it.next());
    }
    // The files are sorted because QDirIterator's order depends on the file system.
    files.sort(); // reports come out in a stable order
    std::vector<Violation> out;
    for (const QString &file : files)
        checkFile(rootDir, file, table, widgetHeadersDir, out);
    return out;
}

} // namespace layering
