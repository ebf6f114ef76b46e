#pragma once
// The result of an import of translation files, as the window shows it: a summary line, then
// one table row per string changed (its key, the text before and after, the mark), per refusal
// and per conflict (where and why). Modal, created for one use.

#include "translator/stTranslationExchange.h"

#include <QDialog>

class QLabel;
class QTableWidget;

class TstTranslationResultDialog : public QDialog {
public:
    TstTranslationResultDialog(const TstImportResult &result, const QString &language, QWidget *parent = nullptr);

    // "12 strings changed, 3 unchanged, 1 refused, 2 conflicts; nothing was stored ..." as the
    // summary line says it.
    static QString Summary(const TstImportResult &result, const QString &language);

    QLabel *lblSummary = nullptr;
    QTableWidget *grdResult = nullptr; // columns: what, where, before / reason, after
};
