#include "translator/controllers/stWindowStateController.h"

#include "translator/stStringFilter.h"

#include "platform/db/dbConnection.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "report/base/ppUtils.h"

#include <QDir>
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

TstWindowStateController::TstWindowStateController(TstSession &session)
    : FSession(session)
{
}

QString TstWindowStateController::IniFileName() const
{
    return FSession.FPath + QStringLiteral("fvLang.ini");
}

QString TstWindowStateController::DatabasePath() const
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
        return FSession.FPath + QStringLiteral("Databases/fvLang.mdb");
    if (plat::db::Connection::isServerSetting(setting))
        return setting;
    return QDir(FSession.FPath).absoluteFilePath(QDir::fromNativeSeparators(setting));
}

TstSavedState TstWindowStateController::Load(int frameHeight)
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

    TstSavedState saved;
    // The default size suits a 1024 by 768 screen and grows with larger ones.
    const QPoint screen = ppGetScreenRes();
    int width = 790;
    int height = 600;
    if (screen.x() != 1024) {
        width = 790 * screen.x() / 1024;
        height = frameHeight * screen.y() / 768;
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
    saved.Left = left;
    saved.Top = top;
    saved.Width = width;
    saved.Height = height;
    // A window left minimised comes back normal.
    saved.Maximized = state == wsMaximized;

    saved.Language = ini.readString(stateSection, QStringLiteral("Language"), defaultLanguage);
    saved.Order = ini.readInteger(stateSection, QStringLiteral("Order By"), defaultOrder);
    int stringSet = ini.readInteger(stateSection, QStringLiteral("String Set"), defaultStringSet);
    if (stringSet < ssPrint || stringSet > ssScript)
        stringSet = defaultStringSet;
    saved.StringSet = static_cast<TppStringSetType>(stringSet);
    saved.StringIDNo = ini.readInteger(stateSection, QStringLiteral("String ID No"), defaultStringIDNo);
    saved.ShowTips = ini.readBool(stateSection, QStringLiteral("Show Tips"), defaultShowTips);
    saved.Filter = ini.readInteger(stateSection, QStringLiteral("Filter"), sfAllStrings);
    if (saved.Filter < sfAllStrings || saved.Filter >= stStringFilterCount)
        saved.Filter = sfAllStrings;
    saved.ShowEnglish = ini.readBool(stateSection, QStringLiteral("English Column"), false);
    saved.GridWidth = ini.readInteger(stateSection, QStringLiteral("Grid Width"), 0);
    if (saved.Language == QStringLiteral("Default") || saved.Language.isEmpty()) {
        saved.Language = defaultLanguage;
        saved.Order = defaultOrder;
        saved.StringSet = static_cast<TppStringSetType>(defaultStringSet);
        saved.StringIDNo = defaultStringIDNo;
        saved.ShowTips = defaultShowTips;
    }
    FLoaded = true;
    return saved;
}

void TstWindowStateController::Save(const TstSavedState &saved)
{
    plat::IniFile ini(IniFileName());
    const int state = saved.Minimized ? wsMinimized : saved.Maximized ? wsMaximized : wsNormal;
    ini.writeInteger(positionSection, QStringLiteral("WindowState"), state);
    ini.writeInteger(positionSection, QStringLiteral("Left"), saved.Left);
    ini.writeInteger(positionSection, QStringLiteral("Top"), saved.Top);
    ini.writeInteger(positionSection, QStringLiteral("Width"), saved.Width);
    ini.writeInteger(positionSection, QStringLiteral("Height"), saved.Height);

    ini.writeString(stateSection, QStringLiteral("Language"), saved.Language);
    ini.writeInteger(stateSection, QStringLiteral("Order By"), saved.Order);
    ini.writeInteger(stateSection, QStringLiteral("String Set"), saved.StringSet);
    ini.writeInteger(stateSection, QStringLiteral("String ID No"), saved.StringIDNo);
    ini.writeBool(stateSection, QStringLiteral("Show Tips"), saved.ShowTips);
    ini.writeInteger(stateSection, QStringLiteral("Filter"), saved.Filter);
    ini.writeBool(stateSection, QStringLiteral("English Column"), saved.ShowEnglish);
    ini.writeInteger(stateSection, QStringLiteral("Grid Width"), saved.GridWidth);
    ini.updateFile();
}
