#include "platform/ui/dbcontrols/DbEdit.h"

#include "platform/ui/Guard.h"

#include <QKeyEvent>

namespace plat {

class DbEdit::Link : public db::DataLink {
public:
    explicit Link(DbEdit &edit) : FEdit(edit) {}

protected:
    void activeChanged() override { FEdit.refresh(); }
    void dataSetChanged() override { FEdit.refresh(); }
    void layoutChanged() override { FEdit.refresh(); }
    void dataSetScrolled(int) override { FEdit.refresh(); }
    void recordChanged(db::Field *) override { FEdit.refresh(); }
    void editingChanged() override { FEdit.refresh(); }

private:
    DbEdit &FEdit;
};

DbEdit::DbEdit(QWidget *parent) : QLineEdit(parent), FLink(std::make_unique<Link>(*this))
{
    connect(this, &QLineEdit::textEdited, this, guarded([this](const QString &text) { typed(text); }));
    refresh();
}

DbEdit::~DbEdit() = default;

void DbEdit::setDataSource(db::DataSource *source)
{
    FLink->setDataSource(source);
    refresh();
}

void DbEdit::setDataField(const QString &fieldName)
{
    FFieldName = fieldName;
    refresh();
}

db::Field *DbEdit::boundField() const
{
    const db::Dataset *ds = FLink->dataSet();
    if (!FLink->active() || !ds || ds->isEmpty())
        return nullptr;
    return ds->findField(FFieldName);
}

void DbEdit::refresh()
{
    if (FWriting)
        return;
    const db::Field *field = boundField();
    setReadOnly(field == nullptr || !field->dataSet().modifiable());
    // The box takes no more characters than the column holds, so a too long text is never typed.
    constexpr int unlimited = 32767; // QLineEdit's own default
    setMaxLength(field && field->size() > 0 ? field->size() : unlimited);
    const QString value = field ? field->asString() : QString();
    if (value != text())
        setText(value);
}

void DbEdit::typed(const QString &text)
{
    db::Field *field = boundField();
    if (!field)
        return;
    db::Dataset &ds = field->dataSet();
    FWriting = true;
    try {
        ds.edit();
        field->setAsString(text);
    } catch (...) {
        FWriting = false;
        refresh();
        throw;
    }
    FWriting = false;
}

void DbEdit::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown)
        guardUi([&] { OnKeyDown(event); });
    // Escape drops the pending edit, as the Cancel button does.
    if (event->key() == Qt::Key_Escape && FLink->editing()) {
        guardUi([&] { FLink->dataSet()->cancel(); });
        return;
    }
    QLineEdit::keyPressEvent(event);
    // The owner's handler has had the key: passed on to the parents (as a key the box does not
    // use, Enter for one, would be) it could be handled a second time there.
    if (OnKeyDown)
        event->accept();
}

} // namespace plat
