/*
 * Finds which controls of a library window show which library strings, and draws the window's
 * screenshot with a caption bar on top. stTakeShot builds the window once inside withMarkers,
 * where every string loads as a bracketed number, settles it and records stShownTexts; it then
 * builds it again in English, settles and paints it, and records the texts again shifted down by
 * the caption height. The two lists are matched by Key, the widget-tree path built in collect, and
 * each marker number becomes one place after stShowsString checks it against the English text.
 * settle must finish before texts are read, since a window can still change after it is shown.
 */
#include "translator/stShotTaker.h"

#include "report/base/ppLanguage.h"
#include "report/base/ppLanguageEnglish.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QThread>
#include <QToolButton>

#include <map>
#include <stdexcept>

namespace {

// Brackets no library string uses, around a string number.
constexpr char16_t markerOpen = u'\u27E6';
constexpr char16_t markerClose = u'\u27E7';

// For string 27 this gives the open bracket, "27", then the close bracket.
QString marker(int32_t n)
{
    return QChar(markerOpen) + QString::number(n) + QChar(markerClose);
}

// Every library string that has a text reads as its marker.
class TstMarkerResourceManager : public TppResourceManager {
public:
    QString LoadStr(int32_t identifier) const override
    {
        // A string without English text loads as empty, so it never yields a marker or a place;
        // the number is the one ppLoadStr takes.
        return ppEnglishText(identifier).isEmpty() ? QString() : marker(identifier - ppStringIdentifierBase);
    }
};

// Runs `action` while every library string reads as its marker, then gives the English back.
template <class Action>
auto withMarkers(Action action)
{
    // Registration is global, so every window made until Restore runs loads markers; Restore's
    // destructor puts the plain manager back also when action throws.
    TppResourceManager::RegisterResourceManagerClass([] { return std::make_unique<TstMarkerResourceManager>(); });
    struct Restore {
        ~Restore()
        {
            TppResourceManager::RegisterResourceManagerClass([] { return std::make_unique<TppResourceManager>(); });
        }
    } restore;
    return action();
}

QString controlName(const QWidget *w)
{
    const QString name = QString::fromLatin1(w->metaObject()->className());
    // A QLabel named lblPrinterStatus gives "QLabel lblPrinterStatus"; an unnamed one gives just
    // "QLabel".
    return w->objectName().isEmpty() ? name : name + QLatin1Char(' ') + w->objectName();
}

QString plainText(const QLabel *label)
{
    const QString text = label->text();
    // AutoText counts as rich only when Qt::mightBeRichText says so; rich text is reduced to plain
    // characters so markers and words are compared without tags.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QRect groupBoxTitle(const QGroupBox *box)
{
    // The option carries the box's title, alignment and its checkable and flat state, so the style
    // places the label from the same inputs it has when painting the box.
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
}

// The texts a control shows, each with its place in the control's own coordinates.
std::vector<std::pair<QString, QRect>> textsOf(const QWidget *w)
{
    std::vector<std::pair<QString, QRect>> texts;
    const QRect all = w->rect();
    // QToolButton is a QAbstractButton, so its branch must come before the general button branch
    // to be reached.
    if (const auto *box = qobject_cast<const QGroupBox *>(w)) {
        texts.emplace_back(box->title(), groupBoxTitle(box));
    } else if (const auto *tool = qobject_cast<const QToolButton *>(w)) {
        // A button that shows only its image says what it does in its tooltip.
        const bool imageOnly = !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly;
        // An image-only tool button without a tooltip falls back to its text.
        texts.emplace_back(imageOnly ? (tool->toolTip().isEmpty() ? tool->text() : tool->toolTip()) : tool->text(), all);
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        // Other buttons use their tooltip only when they have an icon and no text.
        texts.emplace_back(button->text().isEmpty() && !button->icon().isNull() ? button->toolTip() : button->text(), all);
    } else if (const auto *label = qobject_cast<const QLabel *>(w)) {
        texts.emplace_back(plainText(label), all);
    } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
        texts.emplace_back(combo->currentText(), all);
    } else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) {
        texts.emplace_back(spin->text(), all);
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
        // The edit field of a combo or spin box is read through its owner.
        if (!qobject_cast<const QComboBox *>(w->parentWidget()) && !qobject_cast<const QAbstractSpinBox *>(w->parentWidget()))
            texts.emplace_back(edit->text().isEmpty() ? edit->placeholderText() : edit->text(), all);
    } else if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
        // One entry per tab with the tab's own rectangle, so the entry's index tells the tabs
        // apart in the key.
        for (int i = 0; i < tabs->count(); ++i)
            texts.emplace_back(tabs->tabText(i), tabs->tabRect(i));
    } else if (const auto *status = qobject_cast<const QStatusBar *>(w)) {
        texts.emplace_back(status->currentMessage(), all);
    }
    return texts;
}

void collect(QWidget *window, QWidget *w, const QString &key, QPoint clientOrigin, std::vector<TstShownText> &out)
{
    // What of the control shows: its rectangle cut by each parent up to the window.
    QRect visible = w->rect();
    // Moves the rectangle into each parent's coordinates and cuts it to that parent; a 200-wide
    // child at x 150 in a 300-wide parent keeps 150 pixels. w must lie inside window, or the walk
    // leaves the tree.
    for (QWidget *p = w; p != window; p = p->parentWidget())
        visible = visible.translated(p->pos()) & p->parentWidget()->rect();
    const QPoint inWindow = w->mapTo(window, QPoint(0, 0));
    const auto texts = textsOf(w);
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto &[text, rect] = texts[i];
        const QRect place = rect.translated(inWindow) & visible;
        // Skipped entries still use up their index i, so keys stay the same between the marked and
        // the English window.
        if (text.isEmpty() || place.isEmpty())
            continue;
        // A key reads like "window/0:QLabel/2:QPushButton.0": child indexes and classes down the
        // tree, then which text of the control.
        out.push_back({key + QLatin1Char('.') + QString::number(i), controlName(w), text, place.translated(clientOrigin)});
    }
    // index counts every widget child that is not a window, visible or not, so a hidden control
    // does not shift its siblings' keys.
    int index = 0;
    for (QObject *child : w->children()) {
        auto *c = qobject_cast<QWidget *>(child);
        if (!c || c->isWindow())
            continue;
        const QString childKey = key + QLatin1Char('/') + QString::number(index++) + QLatin1Char(':')
                                 + QString::fromLatin1(c->metaObject()->className());
        if (c->isVisible())
            collect(window, c, childKey, clientOrigin, out);
    }
}

QStyleOptionTitleBar captionOption(QWidget *window, int width)
{
    QStyleOptionTitleBar option;
    option.initFrom(window);
    // The height set here is the caption bar height that later offsets the window picture.
    option.rect = QRect(0, 0, width, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    option.text = window->windowTitle();
    // A close button where the window has one; never the toolkit's own icon for a system menu.
    const Qt::WindowFlags flags = window->windowFlags();
    // A close button shows unless the window customizes its hints without asking for one.
    const bool closes = !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
    option.titleBarFlags = Qt::Window | Qt::WindowTitleHint;
    if (closes)
        option.titleBarFlags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Always drawn active, so the picture does not depend on which window has focus.
    option.titleBarState = Qt::WindowActive;
    option.state |= QStyle::State_Active;
    option.subControls = QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton;
    return option;
}

// Lets the window lay itself out, draw, and take in what arrives for it, until it has settled.
void settle(const TstShotWindow &entry, const TstShotScene &scene, int waitMs)
{
    QWidget *window = scene.Window.get();
    // Resized before it is shown, then moved to the corner, so the first layout already uses the
    // wanted size.
    if (entry.Size.isValid())
        window->resize(entry.Size);
    window->move(0, 0);
    window->show();
    // One deadline covers both waiting loops together.
    const QDeadlineTimer deadline(waitMs);
    QApplication::processEvents();
    // Shown runs once, after the first round of events, so the window is up when the library acts
    // on it.
    if (scene.Shown)
        scene.Shown();
    // Without Settled this loop is skipped.
    while (scene.Settled && !scene.Settled()) {
        if (deadline.hasExpired())
            throw std::runtime_error(QStringLiteral("%1 did not settle within %2 ms").arg(entry.Name).arg(waitMs).toStdString());
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Applied again so a window that changed its own size while its content arrived ends at the
    // wanted size.
    if (entry.Size.isValid())
        window->resize(entry.Size);
    // Then until its texts stay as they are for a while: a status that follows the window's work
    // may change once more after the work is done.
    const auto texts = [window] {
        QStringList all;
        for (const TstShownText &t : stShownTexts(window, QPoint(0, 0)))
            all << t.Key << t.Text;
        return all;
    };
    QStringList shown = texts();
    // Ends after five checks in a row, about 20 ms apart, find the same keys and texts; any change
    // starts the count again.
    for (int unchanged = 0; unchanged < 5;) {
        if (deadline.hasExpired())
            throw std::runtime_error(QStringLiteral("%1 kept changing for %2 ms").arg(entry.Name).arg(waitMs).toStdString());
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        QStringList now = texts();
        unchanged = now == shown ? unchanged + 1 : 0;
        shown = std::move(now);
    }
    // No focus: a blinking text cursor or a focus frame would make two shots differ.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // Events posted while focus clears are delivered and handled, so the repaint they cause
    // happens before the picture is taken.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

} // namespace

std::vector<int32_t> stStringMarkersIn(const QString &text)
{
    // Built once; a text holding the markers of 27 and then 28 gives {27, 28} in that order.
    static const QRegularExpression markers(QStringLiteral("%1(\\d+)%2").arg(QChar(markerOpen), QChar(markerClose)));
    std::vector<int32_t> ids;
    for (auto it = markers.globalMatch(text); it.hasNext();)
        ids.push_back(it.next().captured(1).toInt());
    return ids;
}

std::vector<TstShownText> stShownTexts(QWidget *window, QPoint clientOrigin)
{
    std::vector<TstShownText> out;
    const QStyleOptionTitleBar caption = captionOption(window, window->width());
    // The label rectangle comes in caption-bar coordinates, with the bar starting at y 0.
    const QRect label = window->style()->subControlRect(QStyle::CC_TitleBar, &caption, QStyle::SC_TitleBarLabel, window);
    if (!window->windowTitle().isEmpty())
        out.push_back({QStringLiteral("caption"), controlName(window) + QStringLiteral(" caption"), window->windowTitle(),
                       label.translated(clientOrigin.x(), clientOrigin.y() - caption.rect.height())});
    collect(window, window, QStringLiteral("window"), clientOrigin, out);
    return out;
}

TstShot stTakeShot(const TstShotWindow &entry, int waitMs)
{
    // Which control shows which string.
    const std::vector<TstShownText> marked = withMarkers([&] {
        // Made, settled and read inside withMarkers; the marked window is destroyed when the
        // lambda returns, before the English one is made.
        TstShotScene scene = entry.Make();
        settle(entry, scene, waitMs);
        return stShownTexts(scene.Window.get(), QPoint(0, 0));
    });

    // The English window, shot.
    TstShotScene scene = entry.Make();
    settle(entry, scene, waitMs);
    QWidget *window = scene.Window.get();
    const QStyleOptionTitleBar caption = captionOption(window, window->width());
    // The window picture starts below the caption bar.
    const QPoint clientOrigin(0, caption.rect.height());
    TstShot shot;
    shot.Picture = QImage(window->width(), clientOrigin.y() + window->height(), QImage::Format_RGB32);
    // The fill covers any pixel that neither the caption nor the window paints.
    shot.Picture.fill(window->palette().color(QPalette::Window));
    {
        QPainter painter(&shot.Picture);
        // The caption is drawn first, then the window rendered beneath it at clientOrigin.
        window->style()->drawComplexControl(QStyle::CC_TitleBar, &caption, &painter, window);
        window->render(&painter, clientOrigin);
    }

    // Points into shown, which lives until the function returns.
    std::map<QString, const TstShownText *> english;
    const std::vector<TstShownText> shown = stShownTexts(window, clientOrigin);
    for (const TstShownText &t : shown)
        english.emplace(t.Key, &t);
    std::map<int32_t, TstScreenShotPlace> places;
    for (const TstShownText &m : marked) {
        const std::vector<int32_t> ids = stStringMarkersIn(m.Text);
        if (ids.empty())
            continue;
        const auto found = english.find(m.Key);
        if (found == english.end())
            continue; // shown only while the texts were markers (a control that fits them only)
        const TstShownText &t = *found->second;
        // Cut to the picture, so a place never reaches outside the bitmap.
        const QRect place = t.Place & shot.Picture.rect();
        for (const int32_t id : ids) {
            const QString string = ppLoadStr(id);
            // Throws rather than record a place when the English text does not hold the string,
            // which happens when the two builds of the window differ.
            if (!stShowsString(t.Text, string))
                throw std::runtime_error(QStringLiteral("%1: %2 shows \"%3\", which does not hold string %4 \"%5\"")
                                             .arg(entry.Name, t.Control, t.Text)
                                             .arg(id)
                                             .arg(string)
                                             .toStdString());
            // The first control found for a string keeps it, in tree order with the caption first;
            // later controls showing it again are ignored.
            places.try_emplace(id, TstScreenShotPlace{entry.Name, id, place.left(), place.top(), place.width(),
                                                      place.height(), t.Control, t.Text});
        }
    }
    // The map is ordered by string number, so Places come out sorted by it.
    for (auto &[id, place] : places)
        shot.Places.push_back(std::move(place));
    return shot;
}
