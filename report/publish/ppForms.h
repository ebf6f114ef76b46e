// The report's windows as the report and its devices drive them: the preview window, the print dialog and the
// cancel dialog. The windows themselves are widgets and sit above the report, so the report knows
// them only through these abstract forms and creates them from the form registry, keyed by the
// abstract form's name ("TppCustomPreviewer", "TppCustomPrintDialog", "TppCustomCancelDialog",
// "TppCustomNoDataDialog").
// A window unit registers its concrete form at start-up; while none is registered the report
// runs without that window (no preview window opens; printing goes on without dialog;
// an empty report is not announced in a window).
#pragma once

#include "report/base/ppComm.h"
#include "report/publish/ppDevicePageRequest.h"

#include <QString>
#include <functional>
#include <memory>

class TppPrinter;

// The outcome of a modal form.
enum TppModalResult : int32_t { mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3 };

class TppForm {
public:
    using TNotifyEvent = std::function<void(TppForm *sender)>;

    virtual ~TppForm() = default;

    // The report the form serves (not owned) and the library language of its texts.
    TppCommunicator *GetReport() const { return FReport; }
    virtual void SetReport(TppCommunicator *report) { FReport = report; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    virtual void SetLanguageIndex(int32_t value) { FLanguageIndex = value; }

    // Shows the form and returns at once.
    virtual void Show() = 0;
    // Shows the form until it closes; answers its modal result. OnActivate fires once it is up.
    virtual TppModalResult ShowModal() = 0;
    // Closes the form; a modal form ends with the result given.
    virtual void Close() = 0;
    virtual void SetModalResult(TppModalResult result) = 0;

    // Wired by the report: the form is up, has closed. The report owns the forms it makes: a
    // form never frees itself.
    TNotifyEvent OnActivate, OnClose;

private:
    TppCommunicator *FReport = nullptr;
    int32_t FLanguageIndex = 0;
};

// The preview window: Init binds its viewer to the report; the viewer's screen device attaches
// itself to the report's publisher and waits for pages.
class TppCustomPreviewer : public TppForm {
public:
    // Builds what does not depend on the report (controls, their layout, the window itself), for
    // a window made before it is needed; Init and showing then do the rest.
    virtual void Prepare() {}
    virtual void Init() = 0;
};

// The print dialog: edits the printer and fills a page request for the chosen device.
class TppCustomPrintDialog : public TppForm {
public:
    QString DeviceType;
    QString DefaultFileDeviceType;
    QString TextFileName;
    QString ArchiveFileName;
    bool AllowPrintToArchive = false;
    bool AllowPrintToFile = false;
    int32_t CurrentPage = 1;
    // In: the report's page count once generation has found it; 0 while it is not known.
    int32_t PageCount = 0;
    TppPrinter *Printer = nullptr; // the printer device's printer (not owned), none without one
    TppPageRequest PageRequest;    // filled by the dialog
    // In: offer to mail the written file; out: whether the user asked for it.
    bool AllowEmail = false;
    // Out: the chosen file type's extension and save-dialog filter, whether output goes to a
    // file (PrintToFile) or a report archive (PrintToArchive) instead of the printer.
    QString DefaultFileExt;
    QString FileFilter;
    bool PrintToFile = false;
    bool PrintToArchive = false;
    // Out: the printer's own properties were edited and confirmed.
    bool PrinterChanged = false;
    // In: the designer shows the dialog; background printing is then not offered.
    bool DesignState = false;
    // In: background printing is offered (Enabled) and preset (Active); out: Active as chosen.
    struct TBackgroundPrintSettings {
        bool Enabled = false;
        bool Active = false;
    } BackgroundPrintSettings;
};

// The cancel dialog shown while a report prints; its cancel button fires OnCancel. The devices
// tell the user how far printing got through PrintProgress.
class TppCustomCancelDialog : public TppForm {
public:
    // Whether the Cancel button may be pressed; the report allows it for its own runs.
    bool AllowPrintCancel = false;

    const QString &GetPrintProgress() const { return FPrintProgress; }
    virtual void SetPrintProgress(const QString &value) { FPrintProgress = value; }

    TNotifyEvent OnCancel;

private:
    QString FPrintProgress;
};

// Tells the user that the report found no data; Message is the text it shows.
class TppCustomNoDataDialog : public TppForm {
public:
    QString Message;
};

using TppFormClass = std::function<std::unique_ptr<TppForm>()>;

// Registers the concrete form for an abstract form name, replacing an earlier registration.
void ppRegisterForm(const QString &aAbstractFormName, TppFormClass aFormClass);
void ppUnRegisterForm(const QString &aAbstractFormName);
// The registered concrete form, or none.
TppFormClass ppGetFormClass(const QString &aAbstractFormName);

// Creates the form registered for the abstract one; none when no form is registered (or the
// registered one is not of the abstract kind).
template <class F>
std::unique_ptr<F> ppCreateForm(const QString &aAbstractFormName)
{
    TppFormClass formClass = ppGetFormClass(aAbstractFormName);
    if (!formClass)
        return nullptr;
    std::unique_ptr<TppForm> form = formClass();
    if (!dynamic_cast<F *>(form.get()))
        return nullptr;
    return std::unique_ptr<F>(static_cast<F *>(form.release()));
}
