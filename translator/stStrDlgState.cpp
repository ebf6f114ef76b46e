// The main window's saved state: fvLang.ini (beside the program, or in the user's configuration
// folder when the program is installed) holds the window's place and size, the grid's width
// and the working state (language, order, string set, string, tips, filter, English column),
// read once at start-up and written when the window goes. Its
// [Database] section may name the string database (Connection=): a team's PostgreSQL server or
// another file. The window only reads that key; writing the state keeps it.
//
// Left and Top are the window frame's position, Width and Height the window's size as Qt sets
// it (its client area): each value written is what reading it restores, so the window does
// not grow by its frame on every start.

#include "translator/stStrDlg.h"

#include "translator/stStringFilter.h"
#include "platform/db/dbConnection.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "report/base/ppUtils.h"

#include <QDir>
#include <QSplitter>
#include <algorithm>

namespace {

const QString positionSection = QStringLiteral("Form Position");
const QString stateSection = QStringLiteral("Form State");
const QString databaseSection = QStringLiteral("Database");

enum TstWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The defaults of a first start.
const QString defaultLanguage = QStringLiteral("lgCustom");
constexpr int32_t defaultOrder = 0;
constexpr int defaultStringSet = ssPrint;
constexpr int32_t defaultStringIDNo = -1;
constexpr bool defaultShowTips = true;

} // namespace

QString TstStringTranslatorDialog::IniFileName() const
{
    return FFolders.iniFile;
}

QString TstStringTranslatorDialog::databasePath() const
{
    // A password never comes from here: the connection refuses one (the server's password
    // file or PGPASSWORD supplies it).
    QString setting;
    try {
        setting = plat::IniFile(IniFileName()).readString(databaseSection, QStringLiteral("Connection"), QString()).trimmed();
    } catch (const std::exception &) {
        // An unreadable settings file is reported when the state is read; the file beside the
        // program serves meanwhile.
    }
    if (setting.isEmpty())
        return FFolders.databaseFile;
    if (plat::db::Connection::isServerSetting(setting))
        return setting;
    return QDir(FPath).absoluteFilePath(QDir::fromNativeSeparators(setting));
}

void TstStringTranslatorDialog::LoadFromIniFile()
{
    // Unreadable settings (no permission, a folder of that name) must not cost the window its
    // start: it starts on the defaults and says so once; leaving reports the write failure.
    plat::IniFile ini = plat::IniFile::fromText(QString());
    try {
        ini = plat::IniFile(IniFileName());
    } catch (const plat::IniError &error) {
        plat::dialogs().warn(QStringLiteral("The saved settings could not be read, the window starts with its "
                                            "defaults.\r\n\r\n")
                             + QString::fromStdString(error.what()));
    }

    // The default size suits a 1024 by 768 screen and grows with larger ones.
    const QPoint screen = ppGetScreenRes();
    int width = 790;
    int height = 600;
    if (screen.x() != 1024) {
        width = 790 * screen.x() / 1024;
        height = frameGeometry().height() * screen.y() / 768;
    }
    int left = (screen.x() - width) / 2;
    int top = (screen.y() - height) / 2;

    int state = ini.readInteger(positionSection, QStringLiteral("WindowState"), wsNormal);
    if (state < wsNormal || state > wsMaximized)
        state = wsNormal;
    if (state == wsNormal) {
        left = ini.readInteger(positionSection, QStringLiteral("Left"), left);
        top = ini.readInteger(positionSection, QStringLiteral("Top"), top);
        width = ini.readInteger(positionSection, QStringLiteral("Width"), width);
        height = ini.readInteger(positionSection, QStringLiteral("Height"), height);
    }
    // Bounds written by another screen or edited by hand must not make a window larger than
    // this screen (memory, a frozen program) or one the user cannot reach: the size is cut to
    // the screen, and a window that would show less than a grip of itself is moved onto it.
    width = std::min(width, screen.x());
    height = std::min(height, screen.y());
    constexpr int gripWidth = 100;
    constexpr int gripHeight = 50;
    const bool reachable = top >= 0 && top <= screen.y() - gripHeight && left <= screen.x() - gripWidth
        && int64_t(left) + width >= gripWidth;
    if (!reachable) {
        left = std::clamp(left, 0, screen.x() - width);
        top = std::clamp(top, 0, screen.y() - height);
    }
    move(left, top);
    resize(width, height);
    // A window left minimised comes back normal.
    if (state == wsMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    FCurrentLanguage = ini.readString(stateSection, QStringLiteral("Language"), defaultLanguage);
    FCurrentOrder = ini.readInteger(stateSection, QStringLiteral("Order By"), defaultOrder);
    int stringSet = ini.readInteger(stateSection, QStringLiteral("String Set"), defaultStringSet);
    if (stringSet < ssPrint || stringSet > ssScript)
        stringSet = defaultStringSet;
    FCurrentStringSet = static_cast<TppStringSetType>(stringSet);
    FCurrentStringIDNo = ini.readInteger(stateSection, QStringLiteral("String ID No"), defaultStringIDNo);
    FShowTips = ini.readBool(stateSection, QStringLiteral("Show Tips"), defaultShowTips);
    FCurrentFilter = ini.readInteger(stateSection, QStringLiteral("Filter"), sfAllStrings);
    if (FCurrentFilter < sfAllStrings || FCurrentFilter >= stStringFilterCount)
        FCurrentFilter = sfAllStrings;
    SetShowEnglish(ini.readBool(stateSection, QStringLiteral("English Column"), false));
    // The grid keeps the width the user dragged it to; the screenshot area takes the rest.
    if (const int gridWidth = ini.readInteger(stateSection, QStringLiteral("Grid Width"), 0); gridWidth > 0)
        Splitter1->setSizes({gridWidth, std::max(1, width - gridWidth - Splitter1->handleWidth())});
    if (FCurrentLanguage == QStringLiteral("Default") || FCurrentLanguage.isEmpty()) {
        FCurrentLanguage = defaultLanguage;
        FCurrentOrder = defaultOrder;
        FCurrentStringSet = static_cast<TppStringSetType>(defaultStringSet);
        FCurrentStringIDNo = defaultStringIDNo;
        FShowTips = defaultShowTips;
    }
    FStateLoaded = true;
}

void TstStringTranslatorDialog::SaveToIniFile()
{
    plat::IniFile ini(IniFileName());
    const Qt::WindowStates states = windowState();
    const int state = states.testFlag(Qt::WindowMinimized)   ? wsMinimized
                      : states.testFlag(Qt::WindowMaximized) ? wsMaximized
                                                             : wsNormal;
    ini.writeInteger(positionSection, QStringLiteral("WindowState"), state);
    ini.writeInteger(positionSection, QStringLiteral("Left"), pos().x());
    ini.writeInteger(positionSection, QStringLiteral("Top"), pos().y());
    ini.writeInteger(positionSection, QStringLiteral("Width"), width());
    ini.writeInteger(positionSection, QStringLiteral("Height"), height());

    const bool hasRow = tblTranslation->active() && !tblTranslation->isEmpty();
    ini.writeString(stateSection, QStringLiteral("Language"), FCurrentLanguage);
    ini.writeInteger(stateSection, QStringLiteral("Order By"), FCurrentOrder);
    ini.writeInteger(stateSection, QStringLiteral("String Set"), FCurrentStringSet);
    ini.writeInteger(stateSection, QStringLiteral("String ID No"),
                     hasRow ? tblTranslation->fieldByName(QStringLiteral("IDNo")).asInteger() : 0);
    ini.writeBool(stateSection, QStringLiteral("Show Tips"), FShowTips);
    ini.writeInteger(stateSection, QStringLiteral("Filter"), FCurrentFilter);
    ini.writeBool(stateSection, QStringLiteral("English Column"), FShowEnglish);
    ini.writeInteger(stateSection, QStringLiteral("Grid Width"), Splitter1->sizes().value(0));
    ini.updateFile();
}
