#pragma once
// The preview window the library makes for a report, handed to the benchmark as it is made,
// before it is shown, so that a benchmark can time what the window shows and when.

#include "report/preview/ppPrvDlg.h"
#include "report/publish/ppForms.h"

#include <functional>
#include <memory>

// Called with each preview window as it is made; empty for none.
inline std::function<void(TppPrintPreview *)> &onPreviewMade()
{
    static std::function<void(TppPrintPreview *)> hook;
    return hook;
}

// Has the library make its preview windows through onPreviewMade (after ppRegisterPrintPreview).
inline void registerObservedPreview()
{
    ppRegisterForm(QStringLiteral("TppCustomPreviewer"), [] {
        auto form = std::make_unique<TppPrintPreview>();
        if (onPreviewMade())
            onPreviewMade()(form.get());
        return form;
    });
}
