#pragma once
// A row of buttons that move or edit the dataset of a data source. Only the chosen buttons are
// shown, side by side, sharing the width. A button is enabled when its action can do something:
// First/Prior while not at the first record, Next/Last while not past the last, Post/Cancel
// while an edit is pending. A failing action shows its error (the dataset stays as it was).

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
