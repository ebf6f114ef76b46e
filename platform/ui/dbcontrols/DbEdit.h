#pragma once
// A one-line edit box bound to one text field of the current record. Typing puts the dataset
// into edit mode and writes the text into the field at once, so any later move or close of
// the dataset posts it. The box is read-only while the dataset is closed or has no record:
// typing there would otherwise append a record with nothing but this one field.

#include "platform/db/dbDataSource.h"

#include <QLineEdit>
#include <functional>
#include <memory>

namespace plat {

class DbEdit : public QLineEdit {
public:
    explicit DbEdit(QWidget *parent = nullptr);
    ~DbEdit() override;

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);

    // Runs before the box handles a key (the box still handles it afterwards); a key it was
    // given goes no further than the box.
    std::function<void(QKeyEvent *event)> OnKeyDown;

    // Re-reads the field (the data link calls this when the record or its values change).
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Link;
    void typed(const QString &text);
    db::Field *boundField() const;

    std::unique_ptr<Link> FLink;
    QString FFieldName;
    bool FWriting = false;
};

} // namespace plat
