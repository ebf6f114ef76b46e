// TppDevice: the base of every output device (screen preview, printer, file writers). A device
// attaches to a report's publisher, says which pages it wants in its own TppPageRequest, and
// receives pages while it waits for them; the job hooks (StartJob, EndJob, CancelJob) frame one
// run. Concrete devices extend ReceivePage and implement Draw; DrawPage walks a page's draw
// commands for them. Events: OnPageReceive for every page received (event 98 follows on the
// event channel), the job hooks' notification events, OnSetPublisher when the publisher changes.
#pragma once

#include "report/base/ppRelatv.h"
#include "report/publish/ppDevicePageRequest.h"
#include "report/publish/ppDrwCmd.h"

#include <QStringList>

#include <functional>

class TppDevice;
class TppDrawTextComponent;
class TppForm;
class TppPage;
class TppPrinter;
class TppPublisher;

// How a text export writes its fields: delimited by commas or tabs, of fixed length, or in a
// custom form the save handler makes.
enum TppFileType : int32_t { ftComma = 0, ftTab = 1, ftFixedLength = 2, ftCustom = 3 };
// The stored names of TppFileType, in its order.
QStringList ppFileTypeNames();

// Called for each field a text export writes: the device writing it, the component that made the
// text, and the field text, which the handler may change.
using TppSaveTextEvent = std::function<void(TppDevice *aDevice, TppDrawTextComponent *aComponent, QString &aText)>;

// Event numbers of the publishing layer on the component tree's channel.
namespace ppev {
inline constexpr int DeviceReceivePage = 98;    // parameter "Page"
inline constexpr int PublisherReceivePage = 99; // parameter "Page"
inline constexpr int PublisherPageRequest = 100;
inline constexpr int PublisherReset = 109;
} // namespace ppev

class TppDevice : public TppCommunicator, public TppDrawDevice {
public:
    using TNotifyEvent = std::function<void(TppDevice *sender)>;
    using TPageEvent = std::function<void(TppDevice *sender, TppPage *aPage)>;

    explicit TppDevice(plat::Component *owner = nullptr);
    ~TppDevice() override;

    // The name the class is registered under (DeviceType of a report).
    virtual QString DeviceName() const { return QStringLiteral("TppDevice"); }

    // Hooks around each command DrawPage draws; empty here.
    virtual void BeforeProcessDrawCommand(TppDrawCommand *aDrawCommand) { (void)aDrawCommand; }
    virtual void AfterProcessDrawCommand() {}
    // Renders one command; answers whether it drew. The base draws nothing.
    bool Draw(TppDrawCommand *aDrawCommand) override { (void)aDrawCommand; return false; }
    bool DrawUpdateable(TppDrawCommand *aDrawCommand) override { (void)aDrawCommand; return false; }

    // The report hands a file device the name it writes to (path variables still to resolve):
    // its ArchiveFileName when WritesArchive, its TextFileName otherwise. A device without a
    // file has no use for a name.
    virtual void SetOutputFileName(const QString &aFileName) { (void)aFileName; }
    virtual bool WritesArchive() const { return false; }
    // The report hands a text export device its field format and its save handler; a device that
    // exports no fields has no use for either.
    virtual void SetTextExport(TppFileType aFileType, const TppSaveTextEvent &aOnSave)
    {
        (void)aFileType;
        (void)aOnSave;
    }

    // The printer a printing device prints on (the report hands it its printer setup, the print
    // dialog edits it); none for every other device.
    virtual TppPrinter *GetPrinter() const { return nullptr; }

    // Job state. StartJob acts only when not busy, EndJob only when busy.
    virtual void StartJob();
    virtual void EndJob();
    virtual void CancelJob();
    // Back to "all pages", not cancelled, waiting.
    virtual void Reset();
    // True: first-pass (not final) pages arrive as message pages. A device that shows the pages
    // while the report is still counting answers false.
    virtual bool FinalPagesOnly() const { return true; }
    // One page from the publisher; classifies it (IsRequestedPage, IsMessagePage), fires
    // OnPageReceive and stops waiting once the own request is complete.
    virtual void ReceivePage(TppPage &aPage);

    // Detaches from the old publisher and attaches to the new one (none detaches).
    void SetPublisher(TppPublisher *aPublisher);
    TppPublisher *GetPublisher() const { return FPublisher; }
    // Asks the publisher for the own request's pages and returns once they were delivered (or the
    // run stopped). The publisher's job is ended whenever the device no longer waits, also after
    // an error, which then continues to the caller. Nothing happens without a publisher.
    void MakePageRequest();
    // Fires OnPageRequest, the last moment to adjust the request.
    void DoOnPageRequest();
    // Draws each command of the page that starts within the paper (a command starting exactly
    // on the right or bottom edge is drawn); AfterProcessDrawCommand runs also when drawing fails.
    void DrawPage(TppPage &aPage);

    // Skipped by every broadcast when false; unchanged while busy.
    bool GetActive() const { return FActive; }
    void SetActive(bool value);
    bool GetBusy() const { return FBusy; }
    bool GetCancelled() const { return FCancelled; }
    // The report's cancel dialog while it shows one (not owned).
    TppForm *GetCancelDialog() const { return FCancelDialog; }
    void SetCancelDialog(TppForm *dialog) { FCancelDialog = dialog; }
    bool GetIsMessagePage() const { return FIsMessagePage; }
    bool GetIsRequestedPage() const { return FIsRequestedPage; }
    int32_t GetLanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int32_t value) { FLanguageIndex = value; }
    TppPageRequest &PageRequest() { return FPageRequest; }
    const TppPageRequest &PageRequest() const { return FPageRequest; }
    TppPageSettingType GetPageSetting() const { return FPageRequest.GetPageSetting(); }
    void SetPageSetting(TppPageSettingType value) { FPageRequest.SetPageSetting(value); }
    int32_t GetPageRequested() const { return FPageRequest.GetPageRequested(); }
    void SetPageRequested(int32_t value) { FPageRequest.SetPageRequested(value); }
    const QStringList &GetPageList() const { return FPageRequest.GetPageList(); }
    void SetPageList(const QStringList &value) { FPageRequest.SetPageList(value); }
    // Stacking: only while the device has no publisher and is not busy.
    bool GetStackable() const { return FStackable; }
    virtual void SetStackable(bool value);
    const QString &GetStackName() const { return FStackName; }
    virtual void SetStackName(const QString &value);
    const QString &GetStatus() const { return FStatus; }
    virtual void SetStatus(const QString &value) { FStatus = value; }
    bool GetWaitingForPage() const { return FWaitingForPage; }
    void SetWaitingForPage(bool value) { FWaitingForPage = value; }

    TNotifyEvent OnCancelJob, OnStartJob, OnEndJob, OnSetPublisher, OnPageRequest;
    TPageEvent OnPageReceive;

protected:
    void Destroying() override;

private:
    friend class TppPublisher;
    // The publisher is going away.
    void PublisherDestroyed();

    bool FActive = true;
    bool FBusy = false;
    bool FCancelled = false;
    TppForm *FCancelDialog = nullptr;
    bool FIsMessagePage = false;
    bool FIsRequestedPage = false;
    int32_t FLanguageIndex = 0;
    TppPageRequest FPageRequest;
    TppPublisher *FPublisher = nullptr;
    bool FStackable = false;
    QString FStackName;
    QString FStatus;
    bool FWaitingForPage = true;
};

// Whether the page is one the request asks for. A single-page request beyond the report's end
// is lowered to the last page when that page arrives, so the request can still be met.
bool ppIsRequestedPage(TppPageRequest &aPageRequest, const TppPage &aPage);
// Whether the request is complete once this page has arrived.
bool ppAllPagesReceived(const TppPageRequest &aPageRequest, const TppPage &aPage);

// Registers TppDevice with the class registry, once.
void ppRegisterDeviceClass();
