#include "report/devices/ppTextSearch.h"

#include "platform/db/dbSearch.h"
#include "report/devices/ppDevScreen.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QFontMetricsF>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Text is measured for the hit boxes at this resolution: one pixel is ten microns.
constexpr int MeasurePixelsPerInch = 2540;
constexpr int MicronsPerMeasurePixel = 10;
// How often a search waiting for a page looks again.
constexpr int WaitPollMs = 15;

// One line of text as drawn by one command: a single-line text, or one line of a wrapped one.
struct TppTextPiece {
    const TppDrawText *Command = nullptr;
    QString Text;
    int32_t Top = 0;    // microns
    int32_t Height = 0; // microns
    int32_t Left = 0;
    int32_t Right = 0;
    bool OwnLine = false; // a wrapped or turned text's line is read on its own
};

// Where each folded character came from: the piece and the character in its text.
struct TppFoldedLine {
    QString Text;
    std::vector<int> Piece;
    std::vector<int> Offset;
};

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0);
}

// Appends the folded form of a piece's text, keeping where every folded character came from.
void appendFolded(TppFoldedLine &aLine, int aPiece, const QString &aText)
{
    auto push = [&](QChar c, int offset) {
        aLine.Text += c;
        aLine.Piece.push_back(aPiece);
        aLine.Offset.push_back(offset);
    };
    for (int i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (isBlank(c)) {
            if (!aLine.Text.isEmpty() && aLine.Text.back() != QLatin1Char(' '))
                push(QLatin1Char(' '), i);
            continue;
        }
        if (c.unicode() < 0x80) {
            push(c.toLower(), i);
            continue;
        }
        const int length = c.isHighSurrogate() && i + 1 < aText.size() ? 2 : 1;
        const QString folded = plat::db::foldForSearch(QStringView(aText).mid(i, length));
        for (const QChar f : folded)
            push(f, i);
        i += length - 1;
    }
}

// The pieces of text on a page: every text command's line, with its box in microns.
std::vector<TppTextPiece> piecesOf(const TppPage &aPage)
{
    std::vector<TppTextPiece> pieces;
    for (int i = 0; i < aPage.GetDrawCommandCount(); ++i) {
        const auto *text = dynamic_cast<const TppDrawText *>(aPage.GetDrawCommandForIndex(i));
        if (!text)
            continue;
        TppTextPiece piece;
        piece.Command = text;
        piece.Left = text->GetLeft();
        piece.Right = text->GetLeft() + text->GetWidth();
        if (text->GetIsMultiLine()) {
            const QStringList &lines = text->GetWrappedText();
            const int32_t pitch = text->GetDeviceLineHeight() > 0
                ? text->GetDeviceLineHeight()
                : text->GetHeight() / std::max<int32_t>(static_cast<int32_t>(lines.size()), 1);
            for (int l = 0; l < lines.size(); ++l) {
                piece.Text = lines[l];
                piece.Top = text->GetTop() + l * pitch;
                piece.Height = pitch;
                piece.OwnLine = true;
                pieces.push_back(piece);
            }
            continue;
        }
        piece.Text = text->GetText();
        piece.Top = text->GetTop();
        piece.Height = text->GetHeight();
        piece.OwnLine = text->GetAngle() != 0;
        pieces.push_back(piece);
    }
    return pieces;
}

// The pieces grouped into lines: pieces whose tops lie within half the lower one's height of each
// other share a line; each line left to right, the lines top to bottom.
std::vector<std::vector<TppTextPiece>> linesOf(std::vector<TppTextPiece> aPieces)
{
    std::stable_sort(aPieces.begin(), aPieces.end(), [](const TppTextPiece &a, const TppTextPiece &b) {
        return a.Top != b.Top ? a.Top < b.Top : a.Left < b.Left;
    });
    std::vector<std::vector<TppTextPiece>> lines;
    for (const TppTextPiece &piece : aPieces) {
        if (!lines.empty() && !piece.OwnLine && !lines.back().front().OwnLine) {
            const TppTextPiece &first = lines.back().front();
            if (std::abs(piece.Top - first.Top) * 2 <= std::min(piece.Height, first.Height)) {
                lines.back().push_back(piece);
                continue;
            }
        }
        lines.push_back({piece});
    }
    for (std::vector<TppTextPiece> &line : lines)
        std::stable_sort(line.begin(), line.end(), [](const TppTextPiece &a, const TppTextPiece &b) { return a.Left < b.Left; });
    return lines;
}

// The box, in microns, of characters [aFrom, aTo) of a piece, as the piece's alignment places its
// text in the command's box.
QRect boxOf(const TppTextPiece &aPiece, int aFrom, int aTo)
{
    const TppDrawText &text = *aPiece.Command;
    if (text.GetAngle() != 0)
        return QRect(text.GetLeft(), text.GetTop(), text.GetWidth(), text.GetHeight());
    const QFontMetricsF metrics(text.Font().ToQFont(MeasurePixelsPerInch));
    const double whole = metrics.horizontalAdvance(aPiece.Text) * MicronsPerMeasurePixel;
    const double before = metrics.horizontalAdvance(aPiece.Text.left(aFrom)) * MicronsPerMeasurePixel;
    const double width = metrics.horizontalAdvance(aPiece.Text.mid(aFrom, aTo - aFrom)) * MicronsPerMeasurePixel;
    const double boxWidth = aPiece.Right - aPiece.Left;
    double x = aPiece.Left;
    switch (text.GetTextAlignment()) {
    case taRightJustified:
        x = aPiece.Right - whole;
        break;
    case taCentered:
        x = aPiece.Left + (boxWidth - whole) / 2;
        break;
    default:
        break;
    }
    const int32_t height = std::min<int32_t>(aPiece.Height, static_cast<int32_t>(std::lround(metrics.height() * MicronsPerMeasurePixel)));
    return QRect(static_cast<int>(std::lround(x + before)), aPiece.Top, std::max(1, static_cast<int>(std::lround(width))),
                 std::max(1, height));
}

} // namespace

QString ppFoldForFind(const QString &aText)
{
    TppFoldedLine line;
    appendFolded(line, 0, aText);
    QString folded = line.Text;
    if (folded.endsWith(QLatin1Char(' ')))
        folded.chop(1);
    return folded;
}

std::vector<TppTextHit> ppFindOnPage(const TppPage &aPage, const QString &aFolded)
{
    std::vector<TppTextHit> hits;
    if (aFolded.isEmpty())
        return hits;
    const int32_t pageNo = aPage.GetAbsolutePageNo();
    for (const std::vector<TppTextPiece> &pieces : linesOf(piecesOf(aPage))) {
        TppFoldedLine line;
        for (size_t p = 0; p < pieces.size(); ++p) {
            // Texts whose boxes touch read on without a break; others are separate words.
            if (p > 0 && pieces[p].Left > pieces[p - 1].Right && !line.Text.isEmpty() && line.Text.back() != QLatin1Char(' ')) {
                line.Text += QLatin1Char(' ');
                line.Piece.push_back(static_cast<int>(p));
                line.Offset.push_back(-1);
            }
            appendFolded(line, static_cast<int>(p), pieces[p].Text);
        }
        for (qsizetype at = line.Text.indexOf(aFolded); at >= 0; at = line.Text.indexOf(aFolded, at + aFolded.size())) {
            TppTextHit hit;
            hit.PageNo = pageNo;
            // One box per piece the hit runs over, from its first to its last character there.
            const qsizetype end = at + aFolded.size();
            for (qsizetype i = at; i < end;) {
                const int piece = line.Piece[static_cast<size_t>(i)];
                qsizetype j = i;
                int from = -1, to = -1;
                while (j < end && line.Piece[static_cast<size_t>(j)] == piece) {
                    const int offset = line.Offset[static_cast<size_t>(j)];
                    if (offset >= 0) {
                        from = from < 0 ? offset : std::min(from, offset);
                        to = std::max(to, offset + 1);
                    }
                    ++j;
                }
                if (from >= 0) {
                    const QString &text = pieces[static_cast<size_t>(piece)].Text;
                    // A surrogate pair is one character.
                    if (to < text.size() && text[to].isLowSurrogate())
                        ++to;
                    hit.Boxes.push_back(boxOf(pieces[static_cast<size_t>(piece)], from, to));
                }
                i = j;
            }
            hits.push_back(std::move(hit));
        }
    }
    return hits;
}

// --- TppTextSearch ------------------------------------------------------------------------------

struct TppTextSearch::TWorkerHits {
    QString Folded; // set before the reader is, never changed
    std::mutex Lock;
    std::map<int32_t, std::vector<TppTextHit>> Pages; // under Lock: pages read, with their hits
};

TppTextSearch::TppTextSearch(TppScrollableScreenDevice &aDevice)
    : FDevice(aDevice), FContext(std::make_unique<QObject>()), FTimer(new QTimer(FContext.get()))
{
    FTimer->setSingleShot(true);
    QObject::connect(FTimer, &QTimer::timeout, FContext.get(), [this] {
        if (Step())
            schedule();
    });
}

TppTextSearch::~TppTextSearch()
{
    if (FWorkerHits)
        FDevice.Cache().SetPageReader(nullptr);
}

void TppTextSearch::Clear()
{
    FTimer->stop();
    if (FWorkerHits)
        FDevice.Cache().SetPageReader(nullptr);
    FWorkerHits.reset();
    FText.clear();
    FFolded.clear();
    FHits.clear();
    FSearched.clear();
    FHitCount = 0;
    FCurrentPage = 0;
    FCurrentIndex = -1;
    FFinal = false;
    FWrapped = false;
    FWantNext = false;
}

void TppTextSearch::Start(const QString &aText, int32_t aFromPage)
{
    Clear();
    FText = aText;
    FFolded = ppFoldForFind(aText);
    FStartPage = std::max(aFromPage, 1);
    FNextPage = FStartPage;
    if (OnChange)
        OnChange();
    if (!Active())
        return;
    // The pages made from now on are searched where they are made, not read back here.
    FWorkerHits = std::make_shared<TWorkerHits>();
    FWorkerHits->Folded = FFolded;
    FDevice.Cache().SetPageReader([hits = FWorkerHits](int32_t pageNo, const TppPage &page) {
        std::vector<TppTextHit> found = ppFindOnPage(page, hits->Folded);
        const std::lock_guard<std::mutex> lock(hits->Lock);
        hits->Pages[pageNo] = std::move(found);
    });
    // A hit on the page shown is there at once, not at the event loop's next turn.
    if (Step())
        schedule();
}

void TppTextSearch::Restart()
{
    if (Active())
        Start(QString(FText), FStartPage);
}

void TppTextSearch::SetGenerate(bool aGenerate)
{
    FGenerate = aGenerate;
    if (aGenerate && Active() && !FFinal)
        schedule();
}

void TppTextSearch::schedule()
{
    // Pages wait to be searched: the next slice as soon as the events queued meanwhile are done;
    // else a look now and then for the page being made.
    FTimer->start(FWaiting ? WaitPollMs : 0);
}

bool TppTextSearch::finished() const
{
    const int32_t last = FDevice.GetPageCount();
    return (FWrapped && FNextPage >= FStartPage) || (FStartPage == 1 && last > 0 && FNextPage > last);
}

bool TppTextSearch::Step(std::chrono::milliseconds aBudget)
{
    if (!Active() || FFinal)
        return false;
    // The screen hears of the pages stored first, so a hit found is on a page it can go to.
    FDevice.Cache().DeliverNow();
    const auto deadline = std::chrono::steady_clock::now() + aBudget;
    FWaiting = false;
    while (!finished()) {
        const int32_t last = FDevice.GetPageCount();
        if (last > 0 && FNextPage > last) {
            FWrapped = true;
            FNextPage = 1;
            continue;
        }
        if (FNextPage <= static_cast<int32_t>(FSearched.size()) && FSearched[static_cast<size_t>(FNextPage - 1)]) {
            advance();
            continue;
        }
        if (FWorkerHits) {
            std::unique_lock<std::mutex> lock(FWorkerHits->Lock);
            const auto read = FWorkerHits->Pages.find(FNextPage);
            if (read != FWorkerHits->Pages.end()) {
                std::vector<TppTextHit> hits = std::move(read->second);
                FWorkerHits->Pages.erase(read);
                lock.unlock();
                found(FNextPage, std::move(hits));
                advance();
                continue;
            }
        }
        const std::unique_ptr<TppPage> page = FDevice.Cache().GetPage(FNextPage);
        if (!page) {
            // Not made yet: made in the background, unless the user stopped generation or it failed.
            const bool wait = FGenerate && !FDevice.GetFailed();
            if (wait)
                FDevice.MakePagesFrom(FNextPage);
            FWaiting = true;
            return wait;
        }
        searchPage(FNextPage, *page);
        advance();
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (!finished())
        return true;
    finish();
    return false;
}

void TppTextSearch::finish()
{
    FFinal = true;
    // A Next still waiting wraps to the first hit.
    if (std::exchange(FWantNext, false) && FHitCount > 0)
        setCurrent(FHits.begin()->first, 0);
    if (OnChange)
        OnChange();
}

void TppTextSearch::advance()
{
    ++FNextPage;
}

void TppTextSearch::searchPage(int32_t aPageNo, const TppPage &aPage)
{
    found(aPageNo, ppFindOnPage(aPage, FFolded));
}

void TppTextSearch::found(int32_t aPageNo, std::vector<TppTextHit> hits)
{
    if (FSearched.size() < static_cast<size_t>(aPageNo))
        FSearched.resize(static_cast<size_t>(aPageNo), false);
    FSearched[static_cast<size_t>(aPageNo - 1)] = true;
    if (hits.empty())
        return;
    for (TppTextHit &hit : hits)
        hit.PageNo = aPageNo;
    FHitCount += static_cast<int32_t>(hits.size());
    FHits[aPageNo] = std::move(hits);
    if (FCurrentPage == 0 || FWantNext) {
        FWantNext = false;
        setCurrent(aPageNo, 0);
    }
    if (OnChange)
        OnChange();
}

void TppTextSearch::setCurrent(int32_t aPageNo, int aIndex)
{
    FCurrentPage = aPageNo;
    FCurrentIndex = aIndex;
    if (OnCurrent)
        OnCurrent(*Current());
}

int32_t TppTextSearch::CurrentNumber() const
{
    if (FCurrentPage == 0)
        return 0;
    int32_t before = 0;
    for (auto it = FHits.begin(); it != FHits.end() && it->first < FCurrentPage; ++it)
        before += static_cast<int32_t>(it->second.size());
    return before + FCurrentIndex + 1;
}

const TppTextHit *TppTextSearch::Current() const
{
    const auto found = FHits.find(FCurrentPage);
    if (found == FHits.end() || FCurrentIndex < 0 || FCurrentIndex >= static_cast<int>(found->second.size()))
        return nullptr;
    return &found->second[static_cast<size_t>(FCurrentIndex)];
}

const std::vector<TppTextHit> &TppTextSearch::HitsOn(int32_t aPageNo) const
{
    static const std::vector<TppTextHit> none;
    const auto found = FHits.find(aPageNo);
    return found == FHits.end() ? none : found->second;
}

bool TppTextSearch::Next()
{
    if (FCurrentPage == 0) {
        // Nothing found yet: the first hit found is gone to.
        FWantNext = !FFinal && Active();
        return false;
    }
    const std::vector<TppTextHit> &here = FHits.at(FCurrentPage);
    if (FCurrentIndex + 1 < static_cast<int>(here.size())) {
        setCurrent(FCurrentPage, FCurrentIndex + 1);
        return true;
    }
    const auto after = FHits.upper_bound(FCurrentPage);
    if (after != FHits.end()) {
        setCurrent(after->first, 0);
        return true;
    }
    // Past the last hit known: wrap once every page is searched, else the next one found.
    if (FFinal) {
        setCurrent(FHits.begin()->first, 0);
        return true;
    }
    FWantNext = true;
    return false;
}

bool TppTextSearch::Prior()
{
    if (FCurrentPage == 0)
        return false;
    if (FCurrentIndex > 0) {
        setCurrent(FCurrentPage, FCurrentIndex - 1);
        return true;
    }
    auto before = FHits.lower_bound(FCurrentPage);
    if (before != FHits.begin()) {
        --before;
        setCurrent(before->first, static_cast<int>(before->second.size()) - 1);
        return true;
    }
    // Before the first hit: wrap to the last once every page is searched.
    if (!FFinal)
        return false;
    const auto &last = *FHits.rbegin();
    setCurrent(last.first, static_cast<int>(last.second.size()) - 1);
    return true;
}
