// Save As from the preview: the pages of the report shown, as the preview's page cache holds
// them, written through a file device (PDF, report archive, text file, report text file) for a
// page selection typed as in the print dialog ("1,3,5-12", "7-"), or the page shown written as a
// PNG picture at 96 to 600 dots per inch, drawn by the page rendering the screen draws with.
//
// Pages not made yet are made in the background first (the window stays usable, Cancel stops
// them and the save). Every output goes to a temporary file beside the target and takes the
// target's name only once complete: a save that fails (a folder that cannot be written, a full
// disk) or is cancelled leaves nothing, and an earlier file of that name as it was.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TppCustomReport;
class TppPage;
class TppScrollableScreenDevice;
class TppThreadedPageCache;

// What to save: a registered file device by name, or a picture (DeviceName "PNG").
struct TppSaveRequest {
    QString DeviceName;
    QString FileName;
    // The pages, as the print dialog takes them; empty for every page.
    QString PageRange;
    // The picture's resolution (PNG only).
    int32_t Dpi = 96;
    // The page the picture shows.
    int32_t PageNo = 1;
};

inline constexpr int32_t ppMinPictureDpi = 96;
inline constexpr int32_t ppMaxPictureDpi = 600;
inline const QString ppPictureDeviceName = QStringLiteral("PNG");

// The page drawn at the resolution (clamped to 96..600 dpi) by the screen's page rendering.
QImage ppPagePicture(TppPage &aPage, int32_t aDpi);
// Writes the page's picture as PNG under the name; EPrintError naming the file and the reason.
void ppSavePagePicture(TppPage &aPage, const QString &aFileName, int32_t aDpi);

// Writes the stored pages, in the order given, through the file device registered under the
// name; a text device follows the report's text-export settings (none: its own). EPrintError when
// the device cannot make or complete the file.
void ppSavePages(const QString &aDeviceName, const QString &aFileName, const TppThreadedPageCache &aCache,
                 const std::vector<int32_t> &aPages, TppCustomReport *aReport);

// One Save As while it waits for pages: made by the window, ended by its completion.
class TppPreviewSave {
public:
    // aReport may be none (a report that is not banded has no text-export settings).
    TppPreviewSave(TppScrollableScreenDevice &aDevice, TppCustomReport *aReport);
    ~TppPreviewSave();
    TppPreviewSave(const TppPreviewSave &) = delete;
    TppPreviewSave &operator=(const TppPreviewSave &) = delete;

    // Starts the save; it may be done before this returns. OnDone tells the outcome.
    void Start(const TppSaveRequest &aRequest);
    // Stops waiting for pages; nothing is written. OnDone tells of it.
    void Cancel();
    bool Running() const { return FRunning; }

    // The save ended: aError empty when the file was written, else what went wrong.
    std::function<void(const QString &aError)> OnDone;

private:
    void step();
    void finish(const QString &aError);
    // The pages the selection names once the report's length is known (or it names none open
    // at its end); false while it is not known.
    bool resolvePages();

    TppScrollableScreenDevice &FDevice;
    TppCustomReport *FReport;
    TppSaveRequest FRequest;
    std::vector<int32_t> FPages;
    int32_t FPagesFrom = 0;
    bool FResolved = false;
    bool FRunning = false;
    std::unique_ptr<QObject> FContext;
    QTimer *FTimer;
};
