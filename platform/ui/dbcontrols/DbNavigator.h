#pragma once
// A row of buttons that move or edit the dataset of a data source. Only the chosen buttons are
// shown, side by side, sharing the width. A button is enabled when its action can do something:
// First/Prior while a record precedes the current one, Next/Last while one follows it, Post/Cancel
// while an edit is pending. The position decides, not the dataset's begin and end flags: those
// are set only by a move that ran out of records, so a single record, or the first one reached
// by a locate, would offer moves that go nowhere. Knowing whether a record follows takes the
// whole snapshot in, as a grid on the same source does anyway. A failing action shows its error
// (the dataset stays as it was).

#include "platform/db/dbDataSource.h"

#include <QToolButton>
#include <QWidget>
#include <memory>
#include <vector>

namespace plat {

class DbNavigator : public QWidget {
public:
    enum Button { nbFirst, nbPrior, nbNext, nbLast, nbPost, nbCancel };

    explicit DbNavigator(std::vector<Button> buttons, QWidget *parent = nullptr);
    ~DbNavigator() override;

    void setDataSource(db::DataSource *source);
    // The button for an action, null when it is not shown.
    QToolButton *button(Button which) const;
    // Runs the action as a click does.
    void btnClick(Button which);

    void refreshButtons();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Link;
    std::unique_ptr<Link> FLink;
    std::vector<std::pair<Button, QToolButton *>> FButtons;
};

} // namespace plat
