#pragma once
// The Progress window: for every language of the database and every string set, how many
// strings are marked translated out of how many, and how many are still empty, read with one
// grouped query per set. Opened from the Languages menu; modal, created for one use.

#include "translator/stProgress.h"

#include <QDialog>

#include <functional>

class QTableWidget;

class TstProgressDialog : public QDialog {
public:
    // `displayName` turns a stored language name into the name the window shows; the row of
    // `currentLanguage` is bold.
    TstProgressDialog(const std::vector<TstLanguageProgress> &progress, const QString &currentLanguage,
                      const std::function<QString(const QString &)> &displayName, QWidget *parent = nullptr);

    // "12/213 marked, 3 empty" (the empty part only when there are empty strings).
    static QString CellText(const TstProgressCounts &counts);

    QTableWidget *grdProgress = nullptr;
};
