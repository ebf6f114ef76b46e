// System variables: texts whose value the report itself knows (the date and time, the page number
// and count, "Page 3 of 10", the document name, the copy number, the search description). Library
// texts ("Page", "of") come from the current language's string table.
#pragma once

#include "report/model/ppCtrlsText.h"

// The base of texts that compute a value; it has no state of its own.
class TppCustomVariable : public TppCustomText {
public:
    using TppCustomText::TppCustomText;
    ~TppCustomVariable() override;
};

// AutoSize is on by default. Outside a run the page number and count are both 1, so an unprinted
// report shows "Page 1 of 1".
class TppSystemVariable : public TppCustomVariable {
public:
    explicit TppSystemVariable(plat::Component *owner = nullptr);
    ~TppSystemVariable() override;

    TppVarType GetVarType() const { return FVarType; }
    // vtPageSet and vtPageSetDesc, set outside loading, switch the report to two passes (the
    // page count is only known after a first pass).
    void SetVarType(TppVarType varType);
    void SetDisplayFormat(const QString &format) override;

    // dtNotKnown for a value outside the known types.
    TppDataType GetDataType() const override;
    // The value before formatting: a date, date-time, time, integer or string (invalid for an
    // unknown type).
    QVariant GetStandardValue() const;
    QString GetTheText() override;
    void PropertiesToDrawCommand(TppTextDrawData &data) override;

private:
    // The caption follows the text outside a run (the box measures it).
    void refreshCaption();

    TppVarType FVarType = vtDate;
};

// Registers TppCustomVariable and TppSystemVariable (and the text classes), once.
void ppRegisterVariableClasses();
