/*
 * Connects a label to one field through a data link. Every link notification calls refresh, which
 * reads the field from the current record, sets the text and, with auto-size on, resizes the
 * label.
 */
#include "platform/ui/dbcontrols/DbText.h"

namespace plat {

class DbText::Link : public db::DataLink {
public:
    explicit Link(DbText &text) : FText(text) {}

protected:
    void activeChanged() override { FText.refresh(); }
    void dataSetChanged() override { FText.refresh(); }
    void layoutChanged() override { FText.refresh(); }
    void dataSetScrolled(int) override { FText.refresh(); }
    void recordChanged(db::Field *) override { FText.refresh(); }

private:
    DbText &FText;
};

DbText::DbText(QWidget *parent) : QLabel(parent), FLink(std::make_unique<Link>(*this)) {}

DbText::~DbText() = default;

void DbText::setDataSource(db::DataSource *source)
{
    FLink->setDataSource(source);
    refresh();
}

void DbText::setDataField(const QString &fieldName)
{
    FFieldName = fieldName;
    refresh();
}

void DbText::refresh()
{
    QString value;
    const db::Dataset *ds = FLink->dataSet();
    if (FLink->active() && ds && !ds->isEmpty()) {
        if (const db::Field *field = ds->findField(FFieldName))
            value = field->asString();
    }
    // Setting the text only when it changed avoids a relayout and repaint on each record move.
    if (value != text())
        setText(value);
    if (FAutoSize) {
        // The right edge is taken before resizing. For example, x 100 and width 50 give right 150;
        // a size hint of 80 then places the label at x 70 with width 80.
        const int right = x() + width();
        const QSize size = sizeHint();
        if (alignment() & Qt::AlignRight)
            setGeometry(right - size.width(), y(), size.width(), size.height());
        else
            resize(size);
    }
}

} // namespace plat
