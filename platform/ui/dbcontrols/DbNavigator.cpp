/*
 * Gives a dataset a row of navigation and edit buttons through a data link. Every notification the
 * link overrides re-runs refreshButtons, which enables each button from the dataset's record
 * number, record count and edit state. A click goes through btnClick: it runs the matching dataset
 * call inside guardUi, then refreshes the buttons. resizeEvent places the buttons by hand, side by
 * side across the widget's full width and height.
 */
#include "platform/ui/dbcontrols/DbNavigator.h"

#include "platform/ui/Guard.h"

namespace plat {

namespace {

struct ButtonInfo {
    const char *glyph;
    const char *hint;
};

ButtonInfo infoOf(DbNavigator::Button b)
{
    switch (b) {
    case DbNavigator::nbFirst: return {"\u23EE", "First record"};
    case DbNavigator::nbPrior: return {"\u25C0", "Prior record"};
    case DbNavigator::nbNext: return {"\u25B6", "Next record"};
    case DbNavigator::nbLast: return {"\u23ED", "Last record"};
    case DbNavigator::nbPost: return {"\u2714", "Post edit"};
    case DbNavigator::nbCancel: return {"\u2716", "Cancel edit"};
    }
    // Reached only for a value outside the enum: the button gets no glyph and no hint.
    return {"", ""};
}

} // namespace

// Each dataset notification the link overrides leads to the same full refresh of every button's
// enabled state.
class DbNavigator::Link : public db::DataLink {
public:
    explicit Link(DbNavigator &nav) : FNav(nav) {}

protected:
    void activeChanged() override { FNav.refreshButtons(); }
    void dataSetChanged() override { FNav.refreshButtons(); }
    void dataSetScrolled(int) override { FNav.refreshButtons(); }
    void editingChanged() override { FNav.refreshButtons(); }
    void recordChanged(db::Field *) override { FNav.refreshButtons(); }

private:
    DbNavigator &FNav;
};

DbNavigator::DbNavigator(std::vector<Button> buttons, QWidget *parent)
    : QWidget(parent), FLink(std::make_unique<Link>(*this))
{
    for (Button b : buttons) {
        auto *button = new QToolButton(this);
        const ButtonInfo info = infoOf(b);
        button->setText(QString::fromUtf8(info.glyph));
        button->setToolTip(QString::fromLatin1(info.hint));
        button->setAutoRaise(false);
        // With NoFocus, clicking a button does not take keyboard focus from the widget that has
        // it.
        button->setFocusPolicy(Qt::NoFocus);
        // b is captured by value, so each button runs its own action.
        connect(button, &QToolButton::clicked, this, [this, b] { btnClick(b); });
        FButtons.emplace_back(b, button);
    }
    // Sets the buttons' first enabled state before any data source is attached.
    refreshButtons();
}

DbNavigator::~DbNavigator() = default;

void DbNavigator::setDataSource(db::DataSource *source)
{
    FLink->setDataSource(source);
    refreshButtons();
}

QToolButton *DbNavigator::button(Button which) const
{
    // A linear search, in the order the buttons were given; the first pair with a matching action
    // wins.
    for (const auto &[b, button] : FButtons)
        if (b == which)
            return button;
    return nullptr;
}

void DbNavigator::btnClick(Button which)
{
    db::Dataset *ds = FLink->dataSet();
    // With no open dataset a click does nothing, not even a refresh.
    if (!ds || !FLink->active())
        return;
    guardUi([&] {
        switch (which) {
        case nbFirst: ds->first(); break;
        case nbPrior: ds->prior(); break;
        case nbNext: ds->next(); break;
        case nbLast: ds->last(); break;
        case nbPost: ds->post(); break;
        case nbCancel: ds->cancel(); break;
        }
    });
    // Refreshes even after an action has failed, so the buttons match wherever the dataset now is.
    refreshButtons();
}

void DbNavigator::refreshButtons()
{
    const db::Dataset *ds = FLink->dataSet();
    // Every use of ds further down sits behind active, editing or any, so a null dataset is never
    // dereferenced.
    const bool active = FLink->active() && ds;
    const bool editing = active && FLink->editing();
    const bool any = active && !ds->isEmpty();
    for (const auto &[b, button] : FButtons) {
        bool enabled = false;
        switch (b) {
        case nbFirst:
        // recNo is compared as 1-based. With 3 records and recNo 3, First and Prior are enabled,
        // while Next and Last are disabled because 3 < 3 fails.
        case nbPrior: enabled = any && ds->recNo() > 1; break;
        case nbNext:
        case nbLast: enabled = any && ds->recNo() < ds->recordCount(); break;
        case nbPost:
        case nbCancel: enabled = editing; break;
        }
        button->setEnabled(enabled);
    }
}

void DbNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int n = static_cast<int>(FButtons.size());
    if (n == 0)
        return;
    int x = 0;
    for (int i = 0; i < n; ++i) {
        // Share the width; the last button takes what division leaves over.
        const int w = i == n - 1 ? width() - x : width() / n;
        FButtons[static_cast<size_t>(i)].second->setGeometry(x, 0, w, height());
        x += w;
    }
}

} // namespace plat
