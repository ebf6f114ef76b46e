// Pages into one PDF file: each page is drawn through the same page rendering as the screen, on a
// PDF page of the paper size its printer setup gives (the margins are where the page's commands
// already sit), with real text in embedded subset fonts, so the file can be searched and its text
// selected. The PDF file device writes each job (or each group that asks for its own file) through
// one of these. Pages are drawn and written out by threads of their own while the report makes
// the next ones: a job of any length holds a few pages at a time. A failure on those threads
// shows at the next page added or at Close.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include <QString>
#include <memory>

class QIODevice;
class TppPage;

class TppPDFRender {
public:
    // Positions are placed on a grid of this many points per inch: fine enough that no rounding
    // shows, coarse enough to keep the coordinates short.
    static constexpr int Resolution = 1200;

    // The file is created when the first page is added.
    explicit TppPDFRender(const QString &fileName, const QString &title = QString());
    // The file written into an open stream the caller owns; the name is only told in errors.
    TppPDFRender(QIODevice &stream, const QString &fileName, const QString &title = QString());
    ~TppPDFRender();
    TppPDFRender(const TppPDFRender &) = delete;
    TppPDFRender &operator=(const TppPDFRender &) = delete;

    // Draws the page as the next page of the file. A page without paper size is skipped. Raises
    // EPrintError when the file cannot be written.
    void AddPage(const TppPage &page);
    // Completes the file; no page added leaves no file. Raises EPrintError when writing failed.
    void Close();
    int PageCount() const { return FPageCount; }

private:
    struct Surface;
    QString failureReason() const;
    // Raises what went wrong drawing or writing the pages sent so far.
    void throwFailure();
    QString FFileName;
    QString FTitle;
    QIODevice *FStream = nullptr;
    std::unique_ptr<Surface> FSurface;
    int FPageCount = 0;
};
