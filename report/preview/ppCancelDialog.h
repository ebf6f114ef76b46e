// TppCancelDialog: the small window that shows how far printing got and lets the user cancel.
// Shown beside a run, or modally with the run inside its modal loop (OnActivate fires once the
// loop runs, from a 10 ms timer). Shown beside a run, it gives the window that was active back
// its input and focus when it goes.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "report/publish/ppForms.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;

class TppCancelDialog : public QDialog, public TppCustomCancelDialog {
public:
    explicit TppCancelDialog(QWidget *parent = nullptr);
    ~TppCancelDialog() override;

    void Show() override;
    TppModalResult ShowModal() override;
    void Close() override;
    void SetModalResult(TppModalResult result) override;
    void SetLanguageIndex(int32_t value) override;
    // Shows the text at once when it differs from the one shown.
    void SetPrintProgress(const QString &value) override;

    bool GetModal() const { return FModal; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void languageChanged();
    void cancelPressed();
    void restoreActiveWindow();

    QLabel *FProgress = nullptr;
    QPushButton *FCancel = nullptr;
    QTimer *FTimer = nullptr;
    QPointer<QWidget> FActiveForm;
    bool FModal = false;
    TppModalResult FResult = mrNone;
};

// Registers TppCancelDialog for "TppCustomCancelDialog" (once).
void ppRegisterCancelDialog();
