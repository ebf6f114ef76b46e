// A preview window without a window, for tests of the runs that open one: shown modally it has
// the report generate at once (its activation) and ends with the result it was given.
#pragma once

#include "report/publish/ppForms.h"

namespace fvtest {

class WindowlessPreviewer : public TppCustomPreviewer {
public:
    explicit WindowlessPreviewer(TppModalResult aResult = mrOK) : FResult(aResult) {}
    void Init() override {}
    void Show() override {}
    TppModalResult ShowModal() override
    {
        if (OnActivate)
            OnActivate(this);
        return FResult;
    }
    void Close() override {}
    void SetModalResult(TppModalResult aResult) override { FResult = aResult; }

private:
    TppModalResult FResult;
};

} // namespace fvtest
