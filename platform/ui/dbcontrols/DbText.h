#pragma once
// A label showing one field of the current record of a data source; empty when the dataset is
// closed, empty or the field does not exist. With auto-size on, the label takes the width of
// its text; a right-aligned auto-size label keeps its right edge and grows to the left.

#include "platform/db/dbDataSource.h"

#include <QLabel>
#include <memory>

namespace plat {

class DbText : public QLabel {
public:
    explicit DbText(QWidget *parent = nullptr);
    ~DbText() override;

    void setDataSource(db::DataSource *source);
    void setDataField(const QString &fieldName);
    void setAutoSize(bool autoSize) { FAutoSize = autoSize; refresh(); }

    // Re-reads the field (the data link calls this on every change of record or data).
    void refresh();

private:
    class Link;
    std::unique_ptr<Link> FLink;
    QString FFieldName;
    bool FAutoSize = false;
};

} // namespace plat
