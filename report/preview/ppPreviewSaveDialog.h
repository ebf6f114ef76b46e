// The Save As dialog of the preview: the kind of file (PDF, report archive, text file, report text
// file, or a PNG picture of the page shown), the file's name (typed or chosen through the file
// dialog; changing the kind changes the name's extension), the pages (typed as in the print
// dialog, empty for all) and, for a picture, its resolution (96 to 600 dpi). Accepting asks before
// replacing an existing file; the dialog answers a TppSaveRequest.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include "report/preview/ppPreviewSave.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;

class TppPreviewSaveDialog : public QDialog {
public:
    // aBaseName: the file's name without extension the dialog proposes (a folder may lead it).
    TppPreviewSaveDialog(QWidget *aParent, const QString &aBaseName, int32_t aPageNo);

    TppSaveRequest Request() const;

    QComboBox *KindBox() const { return FKind; }
    QLineEdit *FileEdit() const { return FFile; }
    QLineEdit *PagesEdit() const { return FPages; }
    QSpinBox *DpiBox() const { return FDpi; }

    void accept() override;

private:
    void kindChanged();
    void browse();
    QString extension() const;

    QComboBox *FKind;
    QLineEdit *FFile;
    QLineEdit *FPages;
    QSpinBox *FDpi;
    int32_t FPageNo;
};
