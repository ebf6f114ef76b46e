#pragma once
// The window's status bar: the problems of the current string on the left, the progress figures
// of the current language and set and the filter choice on the right. Long texts are cut to the
// room they get, "..." at the end, and stand whole in their tips, so that the bar never asks the
// window for more width.

#include <QIcon>
#include <QStatusBar>

class QComboBox;
class QLabel;

class TstStatusBar : public QStatusBar {
public:
    explicit TstStatusBar(QWidget *parent);

    // Sets the text and its tip.
    static void SetText(QLabel *label, const QString &text);

    QLabel *lblProblems = nullptr;
    QLabel *lblProgress = nullptr;
    QComboBox *cbxFilter = nullptr; // one entry per TstStringFilter value
};

// A small warning sign drawn here: the platform's icon themes are not always installed.
QIcon stWarningIcon();
