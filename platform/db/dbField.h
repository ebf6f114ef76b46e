// A typed column of a dataset, as the report library and the data-aware controls expect it: name, kind, size,
// display width, alignment and the value of the dataset's current record (or of the record
// being edited) as text, numbers, date-time, Boolean, bytes or variant, with a null test.
// Kinds come from the declared column types: BOOLEAN, INTEGER, BIGINT, VARCHAR(n) (size n),
// TEXT, REAL/FLOAT/DOUBLE, CURRENCY, DATETIME, BLOB. A Boolean field answers true/false and
// the texts "True"/"False" (or its own display values, "yes;no" style, when set). Fields
// are owned by their dataset and live while it is open; reading values touches only the
// dataset's in-memory snapshot, never the connection.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace plat::db {

class Dataset;

enum class FieldKind {
    Unknown,
    String,   // VARCHAR(n), CHAR(n): size n
    Memo,     // TEXT and other text without a declared length
    Integer,  // INTEGER, INT, SMALLINT: 32-bit
    LargeInt, // BIGINT: 64-bit
    Boolean,  // BOOLEAN, BIT: stored 0/1
    Float,    // REAL, FLOAT, DOUBLE
    Currency, // CURRENCY, MONEY
    DateTime, // DATETIME, TIMESTAMP, DATE: ISO 8601 text
    Blob      // BLOB
};

enum class FieldAlignment { Left, Right, Center };

// Kind and size (declared text length, 0 for other kinds) for a declared SQL type.
struct FieldType
{
    FieldKind kind = FieldKind::Unknown;
    int size = 0;
};
FieldType fieldTypeFromDeclared(const QString &declaredType);

class Field
{
public:
    Field(Dataset &dataset, int index, QString name, FieldType type, QString origin = {});
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    Dataset &dataSet() const { return m_dataset; }
    int index() const { return m_index; }              // position in the dataset's field list
    const QString &fieldName() const { return m_name; }
    FieldKind dataType() const { return m_type.kind; }
    int size() const { return m_type.size; }          // declared text length, else 0
    int displayWidth() const;
    FieldAlignment alignment() const;                  // numbers right, everything else left
    bool isCalculated() const { return false; }        // every field is a data field
    // The table column this field reads ("fvPrint.String"), empty for expressions.
    const QString &origin() const { return m_origin; }

    // Boolean display texts "TrueText;FalseText"; empty means "True"/"False".
    const QString &displayValues() const { return m_displayValues; }
    void setDisplayValues(const QString &values) { m_displayValues = values; }
    bool hasDisplayValues() const { return !m_displayValues.isEmpty(); }

    // Values of the current record. A null value reads as "", 0, false or an invalid date.
    bool isNull() const;
    QVariant value() const;           // typed: bool, int, qlonglong, double, QString, QDateTime, QByteArray
    QString asString() const;         // Boolean: "True"/"False" (or display values)
    int32_t asInteger() const;
    int64_t asLargeInt() const;
    double asFloat() const;
    double asCurrency() const;
    bool asBoolean() const;           // text "True"/"False" (any case) and numbers convert
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Setting a value needs the dataset in Edit or Insert state (DbError otherwise). The value
    // is converted to the field's kind; text is checked against nothing here (the database
    // enforces declared lengths when the record is posted).
    void setValue(const QVariant &value);
    void setAsString(const QString &text); // Boolean fields take "True"/"False" (any case)
    void setAsInteger(int32_t value) { setValue(QVariant(value)); }
    void setAsBoolean(bool value) { setValue(QVariant(value)); }
    void clear() { setValue(QVariant()); } // sets NULL

private:
    friend class Dataset; // keeps a field across refetches, updating where it reads from
    Dataset &m_dataset;
    int m_index;
    QString m_name;
    FieldType m_type;
    QString m_origin;
    QString m_displayValues;
};

} // namespace plat::db
