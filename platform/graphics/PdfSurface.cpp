#include "platform/graphics/PdfSurface.h"

#include "platform/graphics/PdfFile.h"
#include "platform/graphics/PdfFont.h"

#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTransform>

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

// Characters that steer text rather than show it: they get neither a glyph nor a width.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// Characters whose look depends on their neighbours or whose place is not their stored one:
// scripts that join, reorder or stack, right-to-left text, combining marks and the controls of
// direction and joining. Texts without them are laid out glyph by glyph.
bool needsShaping(char32_t c)
{
    if (c < 0x0300)
        return false;
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirNSM:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI: return true;
    default: break;
    }
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic: return QChar::isMark(c) || QChar::category(c) == QChar::Other_Format;
    default: return true;
    }
}

// The fontconfig font that holds the given family and style, as a file and a face index; given a
// character, the nearest font to them that has the character in a file a PDF can embed (Qt falls
// back the same way). Empty when there is none.
std::pair<QByteArray, int> fontFile(const QString &family, const QString &style, int weight, bool italic,
                                    std::optional<char32_t> character)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style.toUtf8().constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (character) {
        FcCharSet *chars = FcCharSetCreate();
        FcCharSetAddChar(chars, *character);
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::pair<QByteArray, int> found{QByteArray(), 0};
    auto take = [&](FcPattern *font) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            return false;
        found.first = reinterpret_cast<const char *>(file);
        FcPatternGetInteger(font, FC_INDEX, 0, &found.second);
        return true;
    };
    FcResult result = FcResultNoMatch;
    if (!character) {
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
            take(match);
            FcPatternDestroy(match);
        }
    } else if (FcFontSet *fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        // The nearest font that has the character and outlines a PDF holds (not Type 1, not bitmaps).
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern *font = fonts->fonts[i];
            FcCharSet *chars = nullptr;
            FcChar8 *format = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !FcCharSetHasChar(chars, *character))
                continue;
            if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch
                || (qstrcmp(reinterpret_cast<const char *>(format), "TrueType") != 0
                    && qstrcmp(reinterpret_cast<const char *>(format), "CFF") != 0))
                continue;
            if (take(font))
                break;
        }
        FcFontSetDestroy(fonts);
    }
    FcPatternDestroy(pattern);
    return found;
}

// Page content: PDF operators with numbers written short (at most three decimals).
class Content {
public:
    QByteArray Bytes;

    Content &operator<<(const char *text)
    {
        Bytes.append(text);
        return *this;
    }
    Content &operator<<(const QByteArray &text)
    {
        Bytes.append(text);
        return *this;
    }
    Content &operator<<(double value)
    {
        // A coordinate that is no number (a degenerate transform) is drawn at 0, not written as junk.
        if (!std::isfinite(value))
            value = 0;
        long long scaled = std::llround(value * 1000.0);
        if (scaled < 0) {
            Bytes.append('-');
            scaled = -scaled;
        }
        char buffer[32];
        char *end = std::to_chars(buffer, buffer + sizeof buffer, scaled / 1000).ptr;
        if (int fraction = static_cast<int>(scaled % 1000)) {
            *end++ = '.';
            for (int digit = 100; fraction; digit /= 10) {
                *end++ = static_cast<char>('0' + fraction / digit);
                fraction %= digit;
            }
        }
        *end++ = ' ';
        Bytes.append(buffer, end - buffer);
        return *this;
    }
    Content &operator<<(int value) { return *this << static_cast<double>(value); }
    void hex4(uint32_t value)
    {
        static const char digits[] = "0123456789ABCDEF";
        const char bytes[4] = {digits[value >> 12 & 15], digits[value >> 8 & 15], digits[value >> 4 & 15], digits[value & 15]};
        Bytes.append(bytes, 4);
    }
    void color(const QColor &c, const char *op)
    {
        *this << c.redF() << c.greenF() << c.blueF() << op;
    }
    void matrix(const QTransform &t)
    {
        *this << t.m11() << t.m12() << t.m21() << t.m22() << t.dx() << t.dy() << "cm\n";
    }
    void path(const QPainterPath &path)
    {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element &e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement: *this << e.x << e.y << "m\n"; break;
            case QPainterPath::LineToElement: *this << e.x << e.y << "l\n"; break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element &c2 = path.elementAt(i + 1);
                const QPainterPath::Element &end = path.elementAt(i + 2);
                *this << e.x << e.y << c2.x << c2.y << end.x << end.y << "c\n";
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement: break;
            }
        }
    }
};

QByteArray pdfString(const QString &text)
{
    // UTF-16, big-endian, with its byte order mark: any text a title may hold.
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return hex + ">";
}

} // namespace

// Translates QPainter's primitives and the surface's own texts into the content of PDF pages.
// The painter's state (pen, brush, transform, clip) is kept here and applied per primitive; the
// clip is held in device pixels, as the painter gives it under the transform in force when it
// was set, and enters the page only when a primitive is drawn under it.
class PdfSurface::Engine : public QPaintEngine {
public:
    explicit Engine(int pixelsPerInch) : QPaintEngine(QPaintEngine::AllFeatures), FPixelsPerInch(pixelsPerInch) {}
    ~Engine() override { close(); }

    // Writes to the stream when there is one, else to the named file (created here).
    bool open(const QString &fileName, QIODevice *stream, const QSizeF &points, const QString &title,
              const QString &creator)
    {
        if (!stream) {
            FOwnFile = std::make_unique<QFile>(fileName);
            if (!FOwnFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                FError = FOwnFile->errorString();
                FOwnFile.reset();
                return false;
            }
            stream = FOwnFile.get();
        }
        FFile = std::make_unique<PdfFile>(*stream);
        FPagesObject = FFile->Reserve();
        FResourcesObject = FFile->Reserve();
        FTitle = title;
        FCreator = creator;
        FWriter = std::thread([this] { writePages(); });
        startPage(points);
        return healthy();
    }

    bool nextPage(const QSizeF &points)
    {
        endPage();
        startPage(points);
        return healthy();
    }

    bool close()
    {
        if (!FFile)
            return true;
        endPage();
        {
            std::unique_lock lock(FMutex);
            FPages.push_back({});
        }
        FChanged.notify_all();
        FWriter.join();
        int tag = 0;
        QByteArray fonts;
        for (auto &[file, font] : FFonts)
            if (font.Font && font.Font->Used()) {
                font.Font->Write(*FFile, font.Object, ++tag);
                fonts += "/F" + QByteArray::number(font.Number) + " " + QByteArray::number(font.Object) + " 0 R ";
            }
        FFile->Write(FResourcesObject, "<< /Font << " + fonts + ">> /XObject << " + FImageNames + ">> /ExtGState << "
                                           + FStateNames + ">> /Shading << " + FShadingNames + ">> >>");
        QByteArray kids;
        for (const int kid : FKids)
            kids += QByteArray::number(kid) + " 0 R ";
        FFile->Write(FPagesObject, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(FKids.size()) + " >>");
        const int info = FFile->Reserve();
        QByteArray information = "<<";
        if (!FTitle.isEmpty())
            information += " /Title " + pdfString(FTitle);
        if (!FCreator.isEmpty())
            information += " /Creator " + pdfString(FCreator);
        FFile->Write(info, information + " >>");
        const int catalog = FFile->Reserve();
        FFile->Write(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(FPagesObject) + " 0 R >>");
        bool written = FFile->Finish(catalog, info);
        if (!written)
            FError = FFile->ErrorString();
        if (FOwnFile) {
            if (written && !FOwnFile->flush()) {
                FError = FOwnFile->errorString();
                written = false;
            }
            FOwnFile->close();
            FOwnFile.reset();
        }
        FFile.reset();
        FFonts.clear();
        FFaces.clear();
        FRun = Run();
        return written;
    }

    bool opened() const { return FFile != nullptr; }
    const QString &error() const { return FError; }

    bool begin(QPaintDevice *) override { return FFile != nullptr; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyPen)
            FPen = state.pen();
        if (flags & DirtyBrush)
            FBrush = state.brush();
        if (flags & DirtyTransform)
            FTransform = state.transform();
        if (flags & DirtyOpacity)
            FOpacity = state.opacity();
        if (flags & DirtyCompositionMode)
            FMultiply = state.compositionMode() == QPainter::RasterOp_SourceAndDestination;
        if (flags & DirtyClipEnabled) {
            FClipEnabled = state.isClipEnabled();
            FClipDirty = true;
        }
        if (flags & (DirtyClipPath | DirtyClipRegion)) {
            QPainterPath area;
            if (flags & DirtyClipPath)
                area = state.clipPath();
            else
                area.addRegion(state.clipRegion());
            setClip(state.clipOperation(), FTransform.map(area));
            // A clip set without a word on enabling it takes effect.
            if (!(flags & DirtyClipEnabled))
                FClipEnabled = FClip.has_value();
            FClipDirty = true;
        }
    }

    void drawRects(const QRectF *rects, int rectCount) override
    {
        // The common case, a solid rectangle with no outline, is written as such.
        if (FPen.style() == Qt::NoPen && FBrush.style() == Qt::SolidPattern && FTransform.isIdentity() && FOpacity >= 1
            && !FMultiply) {
            usePainterClip();
            fillColor(FBrush.color());
            for (int i = 0; i < rectCount; ++i)
                FPage << rects[i].x() << rects[i].y() << rects[i].width() << rects[i].height() << "re\n";
            FPage << "f\n";
            return;
        }
        QPainterPath path;
        for (int i = 0; i < rectCount; ++i)
            path.addRect(rects[i]);
        fillAndStroke(path, true);
    }

    void drawLines(const QLineF *lines, int lineCount) override
    {
        QPainterPath path;
        for (int i = 0; i < lineCount; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        fillAndStroke(path, false);
    }

    void drawPath(const QPainterPath &path) override { fillAndStroke(path, true); }

    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override
    {
        if (pointCount <= 0)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < pointCount; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        fillAndStroke(path, mode != PolylineMode);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull() || sr.isEmpty())
            return;
        const QImage part = sr == QRectF(image.rect()) ? image : image.copy(sr.toAlignedRect());
        const QByteArray name = imageName(part);
        usePainterClip();
        FPage << "q\n";
        FPage.matrix(FTransform);
        FPage << r.x() << r.y() << r.width() << r.height() << "re W n\n";
        // Copy mode "and": white leaves the paper as it is, black stays black.
        useState(FOpacity, FMultiply);
        // The image fills the unit square, its first row at the top.
        FPage << r.width() << 0 << 0 << -r.height() << r.x() << r.y() + r.height() << "cm /" << name << " Do\nQ\n";
        forgetState();
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        if (FPen.style() == Qt::NoPen)
            return;
        // The painter draws the text's decorations itself.
        usePainterClip();
        const bool turned = !FTransform.isIdentity();
        if (turned) {
            FPage << "q\n";
            FPage.matrix(FTransform);
        }
        showText(p, textItem.text(), textItem.font(), FPen.color());
        if (turned) {
            FPage << "Q\n";
            forgetState();
        }
    }

    // Width of the text as it is placed on the page, in device pixels.
    qreal advance(const QFont &font, const QString &text) { return layout(font, text).Width; }

    // Text straight onto the page, in device pixels, with its decorations, clipped to the given
    // rectangle (or not at all), whatever the painter's clip.
    void drawText(const QPointF &p, const QString &text, const QFont &font, const QColor &color, const QRectF *clip)
    {
        leavePainterClip();
        if (clip) {
            FPage << "q\n" << clip->x() << clip->y() << clip->width() << clip->height() << "re W n\n";
        }
        const Run &run = showText(p, text, font, color);
        if (font.underline() || font.strikeOut()) {
            const qreal thickness = std::max<qreal>(1, run.In->Raw.lineThickness());
            fillColor(color);
            if (font.underline())
                FPage << p.x() << p.y() + run.In->Raw.underlinePosition() - thickness / 2 << run.Width << thickness << "re\n";
            if (font.strikeOut())
                FPage << p.x() << p.y() - run.In->Raw.ascent() / 3 - thickness / 2 << run.Width << thickness << "re\n";
            FPage << "f\n";
        }
        if (clip) {
            FPage << "Q\n";
            forgetState();
        }
    }

private:
    // A font file of the document: its embedded subset (null when the file cannot be embedded)
    // and its resource name /F<Number>.
    struct FontEntry {
        std::unique_ptr<PdfFont> Font;
        int Object = 0;
        int Number = 0;
    };
    // A font as Qt makes it, and the font file that holds its face.
    struct Face {
        QFont Font;
        QRawFont Raw;
        FontEntry *File = nullptr;
        double PixelSize = 0;
        // Qt's glyphs of the face by character: the first 64K, then the rest (0 = none).
        std::vector<int32_t> Basic;
        std::unordered_map<char32_t, uint32_t> Other;
        // Faces that draw the characters this one lacks (null: none has it).
        std::unordered_map<char32_t, FontEntry *> Fallbacks;
    };
    struct Glyph {
        FontEntry *File; // null: drawn as an outline of the face Qt chose
        uint32_t Index;
        double X; // from the text's start, device pixels
        int Kerning; // after this glyph, in its font's units
        char32_t Character;
        double Y = 0;     // below the baseline, device pixels (a mark placed by shaping)
        int Cluster = -1; // shaped: the characters it shows, in the run's Clusters
    };
    // A text laid out: its glyphs placed from the origin and the whole width.
    struct Run {
        const Face *In = nullptr;
        QString Text;
        std::vector<Glyph> Glyphs;
        // Shaped text: the characters of each cluster, which its glyphs show together.
        std::vector<QString> Clusters;
        qreal Width = 0;
        bool Blank = true; // nothing but blanks (or nothing) drawn
    };

    // The last text laid out is kept: a text is measured and then drawn.
    const Run &layout(const QFont &font, const QString &text)
    {
        Face &face = faceFor(font);
        if (FRun.In == &face && FRun.Text == text)
            return FRun;
        Run &run = FRun;
        run.In = &face;
        run.Text = text;
        run.Glyphs.clear();
        run.Clusters.clear();
        run.Blank = true;
        double x = 0;
        Glyph *previous = nullptr; // the last glyph in the text's own face, while the face goes on
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            const qsizetype units = pair ? 2 : 1;
            if (isControl(c)) {
                i += units - 1;
                continue;
            }
            run.Blank = run.Blank && QChar::isSpace(c);
            uint32_t glyph = glyphOf(face, text.constData() + i, units, c);
            // Text that joins or reorders is shaped as a whole, as the screen shapes it, and so is
            // a character no face has (it must read back as itself); a symbol another face has
            // needs no more than that face's glyph. A face that cannot be embedded keeps glyph by
            // glyph outlines.
            if (face.File && (needsShaping(c) || (glyph == 0 && !fallbackFor(face, c)))) {
                layoutShaped(face, text, run);
                return run;
            }
            FontEntry *file = face.File;
            double scale = face.File ? face.PixelSize / face.File->Font->UnitsPerEm() : 0;
            if (glyph == 0) {
                // A character the face lacks is drawn in the face that has it; when none has it,
                // the text's face draws its missing-glyph sign.
                if (FontEntry *other = fallbackFor(face, c)) {
                    file = other;
                    glyph = other->Font->Glyph(c);
                    scale = face.PixelSize / other->Font->UnitsPerEm();
                }
            }
            if (previous && file == face.File && file) {
                previous->Kerning = file->Font->Kerning(previous->Index, glyph);
                x += previous->Kerning * scale;
            }
            run.Glyphs.push_back({file, glyph, x, 0, c});
            if (file) {
                x += file->Font->Advance(glyph) * scale;
            } else {
                x += face.Raw.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x();
            }
            previous = file == face.File ? &run.Glyphs.back() : nullptr;
            i += units - 1;
        }
        run.Width = x;
        return run;
    }

    // A text laid out as the screen's painter lays it out: put in display order by the
    // bidirectional algorithm, the paragraph's direction that of its first letter (left to right
    // when it has none), the text still starting at its left end; each run of one direction and one
    // script cut into pieces where the face that draws it changes (the text's own face for the
    // characters it has, else the face the neighbouring characters fell back to, else the nearest
    // face that has the character); each piece shaped in its face with the whole text around it as
    // context, so letters join and marks sit across a change of face. A character no face has is
    // the text's face's missing-glyph sign.
    void layoutShaped(Face &face, const QString &text, Run &run)
    {
        run.Glyphs.clear();
        run.Clusters.clear();
        QString shown;
        shown.reserve(text.size());
        for (const QChar unit : text)
            if (!isControl(unit.unicode()))
                shown += unit;
        const qsizetype size = shown.size();
        const auto *units = reinterpret_cast<const uint16_t *>(shown.utf16());
        run.Blank = true;

        // The face and the script of each character, written at each of its UTF-16 units.
        std::vector<FontEntry *> faceAt(static_cast<size_t>(size), nullptr);
        std::vector<hb_script_t> scriptAt(static_cast<size_t>(size), HB_SCRIPT_UNKNOWN);
        FontEntry *last = nullptr;
        hb_script_t script = HB_SCRIPT_UNKNOWN;
        for (qsizetype i = 0; i < size;) {
            const bool pair = shown[i].isHighSurrogate() && i + 1 < size && shown[i + 1].isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(shown[i], shown[i + 1]) : shown[i].unicode();
            const qsizetype length = pair ? 2 : 1;
            run.Blank = run.Blank && QChar::isSpace(c);
            FontEntry *chosen = nullptr;
            const bool format = QChar::category(c) == QChar::Other_Format;
            if (last && (format || (QChar::isMark(c) && last->Font->Glyph(c) != 0)))
                chosen = last; // joiners and marks stay with the character they belong to
            else if (face.File->Font->Glyph(c) != 0 || format)
                chosen = face.File;
            else if (last && last != face.File && last->Font->Glyph(c) != 0)
                chosen = last;
            else if (FontEntry *other = fallbackFor(face, c))
                chosen = other;
            else
                chosen = face.File;
            last = chosen;
            const hb_script_t own = hb_unicode_script(hb_unicode_funcs_get_default(), c);
            if (own != HB_SCRIPT_COMMON && own != HB_SCRIPT_INHERITED && own != HB_SCRIPT_UNKNOWN)
                script = own;
            for (qsizetype k = i; k < i + length; ++k) {
                faceAt[static_cast<size_t>(k)] = chosen;
                scriptAt[static_cast<size_t>(k)] = script;
            }
            i += length;
        }
        // Neutral characters before the first of a script take that script.
        const auto first = std::find_if(scriptAt.begin(), scriptAt.end(), [](hb_script_t s) { return s != HB_SCRIPT_UNKNOWN; });
        if (first != scriptAt.end())
            std::fill(scriptAt.begin(), first, *first);

        // The runs of one direction in display order; all one left-to-right run if ICU fails.
        std::vector<std::tuple<int32_t, int32_t, bool>> runs;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBiDi, void (*)(UBiDi *)> bidi(ubidi_openSized(static_cast<int32_t>(size), 0, &status), ubidi_close);
        if (U_SUCCESS(status))
            ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(units), static_cast<int32_t>(size), UBIDI_DEFAULT_LTR,
                          nullptr, &status);
        const int32_t count = U_SUCCESS(status) ? ubidi_countRuns(bidi.get(), &status) : 0;
        for (int32_t r = 0; U_SUCCESS(status) && r < count; ++r) {
            int32_t start = 0, length = 0;
            const bool rtl = ubidi_getVisualRun(bidi.get(), r, &start, &length) == UBIDI_RTL;
            runs.emplace_back(start, length, rtl);
        }
        if (U_FAILURE(status)) {
            runs.clear();
            runs.emplace_back(0, static_cast<int32_t>(size), false);
        }

        std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t *)> buffer(hb_buffer_create(), hb_buffer_destroy);
        double x = 0;
        std::vector<uint32_t> starts;
        for (const auto &[start, length, rtl] : runs) {
            // The pieces of the run, in stored order.
            std::vector<std::pair<int32_t, int32_t>> pieces;
            for (int32_t i = start; i < start + length;) {
                int32_t end = i + 1;
                while (end < start + length && faceAt[static_cast<size_t>(end)] == faceAt[static_cast<size_t>(i)]
                       && scriptAt[static_cast<size_t>(end)] == scriptAt[static_cast<size_t>(i)])
                    ++end;
                pieces.emplace_back(i, end);
                i = end;
            }
            if (rtl)
                std::reverse(pieces.begin(), pieces.end());
            for (const auto &[from, to] : pieces) {
                FontEntry *file = faceAt[static_cast<size_t>(from)];
                hb_buffer_t *b = buffer.get();
                hb_buffer_clear_contents(b);
                hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
                // Joiners and direction marks steer the shaping but leave no glyph to map back.
                hb_buffer_set_flags(b, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
                hb_buffer_add_utf16(b, units, static_cast<int>(size), static_cast<unsigned>(from), to - from);
                hb_buffer_set_direction(b, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
                hb_buffer_set_script(b, scriptAt[static_cast<size_t>(from)]);
                hb_buffer_guess_segment_properties(b);
                file->Font->Shape(b);
                unsigned glyphs = 0;
                const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(b, &glyphs);
                const hb_glyph_position_t *position = hb_buffer_get_glyph_positions(b, &glyphs);
                // Where each cluster's characters end: at the next cluster's start.
                starts.clear();
                for (unsigned g = 0; g < glyphs; ++g)
                    starts.push_back(info[g].cluster);
                starts.push_back(static_cast<uint32_t>(to));
                std::sort(starts.begin(), starts.end());
                const double scale = face.PixelSize / file->Font->UnitsPerEm();
                for (unsigned g = 0; g < glyphs; ++g) {
                    const uint32_t cluster = info[g].cluster;
                    if (g == 0 || info[g - 1].cluster != cluster) {
                        const uint32_t end = *std::upper_bound(starts.begin(), starts.end(), cluster);
                        run.Clusters.push_back(shown.mid(cluster, end - cluster));
                    }
                    const QString &characters = run.Clusters.back();
                    Glyph glyph{file, info[g].codepoint, x + position[g].x_offset * scale, 0,
                                characters.isEmpty() ? U' ' : characters.toUcs4().value(0)};
                    glyph.Y = -position[g].y_offset * scale;
                    glyph.Cluster = static_cast<int>(run.Clusters.size()) - 1;
                    run.Glyphs.push_back(glyph);
                    x += position[g].x_advance * scale;
                }
            }
        }
        run.Width = x;
    }

    uint32_t glyphOf(Face &face, const QChar *chars, qsizetype units, char32_t c)
    {
        if (c < 0x10000) {
            int32_t &known = face.Basic[c];
            if (known < 0)
                known = static_cast<int32_t>(face.Raw.glyphIndexesForString(QString(chars, units)).value(0, 0));
            return static_cast<uint32_t>(known);
        }
        const auto found = face.Other.find(c);
        if (found != face.Other.end())
            return found->second;
        const uint32_t glyph = face.Raw.glyphIndexesForString(QString(chars, units)).value(0, 0);
        face.Other.emplace(c, glyph);
        return glyph;
    }

    // Writes the text with its baseline starting at p, in the current user space (device pixels
    // unless a transform is in force).
    const Run &showText(const QPointF &p, const QString &text, const QFont &font, const QColor &color)
    {
        const Run &run = layout(font, text);
        // Blanks alone leave no mark on the page.
        if (run.Glyphs.empty() || run.Blank)
            return run;
        fillColor(color);
        const double size = run.In->PixelSize;
        const std::vector<bool> carried = carriedClusters(run);
        auto sameCluster = [&](size_t a, size_t b) { return run.Glyphs[a].Cluster == run.Glyphs[b].Cluster; };
        bool inText = false;
        for (size_t i = 0; i < run.Glyphs.size();) {
            FontEntry *file = run.Glyphs[i].File;
            if (!file) {
                if (inText) {
                    FPage << "ET\n";
                    inText = false;
                }
                outline(p, run.Glyphs[i]);
                ++i;
                continue;
            }
            if (!inText) {
                FPage << "BT\n";
                inText = true;
            }
            const bool carries = carried[i];
            if (carries && (i == 0 || !sameCluster(i - 1, i)))
                FPage << "/Span << /ActualText " << pdfString(run.Clusters[static_cast<size_t>(run.Glyphs[i].Cluster)])
                      << " >> BDC\n";
            if (FCurrentFont != file || FCurrentSize != size) {
                FPage << "/F" << QByteArray::number(file->Number) << " " << size << "Tf\n";
                FCurrentFont = file;
                FCurrentSize = size;
            }
            // The glyph space turned upright on a page whose y axis runs down.
            const double y = run.Glyphs[i].Y;
            FPage << "1 0 0 -1 " << p.x() + run.Glyphs[i].X << p.y() + y << "Tm [<";
            const double perUnit = 1000.0 / file->Font->UnitsPerEm();
            const double scale = size / file->Font->UnitsPerEm();
            // One show of glyphs in one face on one line, within one carried cluster.
            auto continues = [&](size_t next) {
                return next < run.Glyphs.size() && run.Glyphs[next].File == file && run.Glyphs[next].Y == y
                    && carried[next] == carries && (!carries || sameCluster(next - 1, next));
            };
            for (;;) {
                const Glyph &glyph = run.Glyphs[i];
                FPage.hex4(glyph.Index);
                if (!continues(i + 1))
                    break;
                // Kerning, and whatever else shaping moved the next glyph by.
                const double moved = run.Glyphs[i + 1].X - glyph.X - (file->Font->Advance(glyph.Index) + glyph.Kerning) * scale;
                const double adjust = glyph.Kerning * perUnit + moved * perUnit / scale;
                if (std::abs(adjust) >= 0.0005)
                    FPage << "> " << -adjust << "<";
                ++i;
            }
            FPage << ">] TJ\n";
            if (carries && (i + 1 == run.Glyphs.size() || !sameCluster(i, i + 1)))
                FPage << "EMC\n";
            ++i;
        }
        if (inText)
            FPage << "ET\n";
        return run;
    }

    // Records each glyph of the run as drawn and answers, per glyph, whether its cluster must
    // carry its own text: a cluster that is not one glyph the font's map gives back as the
    // cluster's characters (a missing-glyph sign, a glyph the map holds for other characters, a
    // character drawn as several glyphs). Glyph by glyph text maps each glyph to its character.
    std::vector<bool> carriedClusters(const Run &run)
    {
        std::vector<bool> carried(run.Glyphs.size(), false);
        for (size_t i = 0; i < run.Glyphs.size();) {
            const Glyph &glyph = run.Glyphs[i];
            if (!glyph.File) {
                ++i;
                continue;
            }
            if (glyph.Cluster < 0) {
                glyph.File->Font->Use(glyph.Index, glyph.Character);
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < run.Glyphs.size() && run.Glyphs[end].Cluster == glyph.Cluster)
                ++end;
            const QString &characters = run.Clusters[static_cast<size_t>(glyph.Cluster)];
            const bool mapped = end == i + 1 && glyph.File->Font->Use(glyph.Index, characters);
            for (size_t k = i; k < end; ++k) {
                if (!mapped)
                    run.Glyphs[k].File->Font->Use(run.Glyphs[k].Index, QString());
                carried[k] = !mapped;
            }
            i = end;
        }
        return carried;
    }

    // A glyph of a face no PDF font can hold, filled as its outline.
    void outline(const QPointF &p, const Glyph &glyph)
    {
        QPainterPath path = FRun.In->Raw.pathForGlyph(glyph.Index);
        path.translate(p.x() + glyph.X, p.y());
        FPage.path(path);
        FPage << "f\n";
    }

    Face &faceFor(const QFont &font)
    {
        // A canvas hands the same font again and again: a shared copy is found without comparing.
        for (Face &face : FFaces)
            if (face.Font.isCopyOf(font))
                return face;
        for (Face &face : FFaces)
            if (face.Font == font)
                return face;
        Face face;
        face.Font = font;
        face.Raw = QRawFont::fromFont(font);
        face.PixelSize = face.Raw.pixelSize();
        face.Basic.assign(0x10000, -1);
        const auto [file, index] = fontFile(face.Raw.familyName(), face.Raw.styleName(), face.Raw.weight(),
                                            face.Raw.style() != QFont::StyleNormal, std::nullopt);
        face.File = fontEntry(file, index);
        FFaces.push_back(std::move(face));
        return FFaces.back();
    }

    // The document's font of the file, made on first use; null when the file cannot be embedded.
    FontEntry *fontEntry(const QByteArray &file, int index)
    {
        if (file.isEmpty())
            return nullptr;
        const auto key = std::make_pair(file, index);
        auto known = FFonts.find(key);
        if (known == FFonts.end()) {
            FontEntry entry;
            entry.Font = PdfFont::Open(file, index);
            if (entry.Font) {
                entry.Object = FFile->Reserve();
                entry.Number = static_cast<int>(FFonts.size()) + 1;
            }
            known = FFonts.emplace(key, std::move(entry)).first;
        }
        return known->second.Font ? &known->second : nullptr;
    }

    FontEntry *fallbackFor(Face &face, char32_t c)
    {
        const auto known = face.Fallbacks.find(c);
        if (known != face.Fallbacks.end())
            return known->second;
        const auto [file, index] = fontFile(face.Raw.familyName(), face.Raw.styleName(), face.Raw.weight(),
                                            face.Raw.style() != QFont::StyleNormal, c);
        FontEntry *entry = fontEntry(file, index);
        if (entry && entry->Font->Glyph(c) == 0)
            entry = nullptr;
        face.Fallbacks.emplace(c, entry);
        return entry;
    }

    // False once writing failed; the error says why.
    bool healthy()
    {
        if (FFile->Failed()) {
            FError = FFile->ErrorString();
            return false;
        }
        return true;
    }

    // Page content is in device pixels, y down: the page's matrix turns it into points, y up.
    void startPage(const QSizeF &points)
    {
        FPagePoints = points;
        FPage.Bytes.clear();
        FPage.Bytes.reserve(1 << 16);
        const double scale = 72.0 / FPixelsPerInch;
        const QByteArray factor = QByteArray::number(scale, 'g', 12);
        FPage << "q " << factor << " 0 0 -" << factor << " 0 " << QByteArray::number(points.height(), 'g', 12) << " cm\n";
        FClipOpen = false;
        FClipDirty = true;
        forgetState();
    }

    // Hands the page to the writer, waiting while it is some pages behind: memory stays that of
    // a few pages, however many the file has.
    void endPage()
    {
        if (FClipOpen)
            FPage << "Q\n";
        FPage << "Q\n";
        PendingPage page{std::move(FPage.Bytes), FFile->Reserve(), FFile->Reserve(), FPagePoints};
        FKids.push_back(page.PageObject);
        FPage.Bytes = QByteArray();
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FPages.size() < kPagesAhead; });
        FPages.push_back(std::move(page));
        lock.unlock();
        FChanged.notify_all();
    }

    // The writer thread: compresses each page's content and writes it with the page, in order;
    // after a failure the pages are only dropped. Ends at the empty page close() sends.
    void writePages()
    {
        for (;;) {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FPages.empty(); });
            PendingPage page = std::move(FPages.front());
            FPages.pop_front();
            lock.unlock();
            FChanged.notify_all();
            if (page.PageObject == 0)
                break;
            if (FFile->Failed())
                continue;
            FFile->WriteStream(page.ContentObject, QByteArray(), page.Content, true);
            FFile->Write(page.PageObject, "<< /Type /Page /Parent " + QByteArray::number(FPagesObject) + " 0 R /MediaBox [0 0 "
                                              + QByteArray::number(page.Points.width(), 'g', 8) + " "
                                              + QByteArray::number(page.Points.height(), 'g', 8) + "] /Resources "
                                              + QByteArray::number(FResourcesObject) + " 0 R /Contents "
                                              + QByteArray::number(page.ContentObject) + " 0 R >>");
        }
    }

    void setClip(Qt::ClipOperation operation, const QPainterPath &area)
    {
        switch (operation) {
        case Qt::NoClip: FClip.reset(); break;
        case Qt::ReplaceClip: FClip = area; break;
        case Qt::IntersectClip: FClip = FClip ? FClip->intersected(area) : area; break;
        }
    }

    // Puts the painter's clip in force on the page (a level of its own, left when it changes).
    void usePainterClip()
    {
        const bool wanted = FClipEnabled && FClip;
        if (!FClipDirty && FClipOpen == wanted)
            return;
        leavePainterClip();
        if (wanted) {
            FPage << "q\n";
            FPage.path(*FClip);
            FPage << (FClip->fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n");
            FClipOpen = true;
        }
        FClipDirty = false;
    }

    void leavePainterClip()
    {
        if (!FClipOpen)
            return;
        FPage << "Q\n";
        FClipOpen = false;
        FClipDirty = true;
        forgetState();
    }

    // After a Q the colours, line and font in force are those before the q: written anew.
    void forgetState()
    {
        FFill.reset();
        FStroke.reset();
        FLine.reset();
        FCurrentFont = nullptr;
        FCurrentSize = 0;
    }

    void fillColor(const QColor &color)
    {
        const QRgb rgb = color.rgb();
        if (FFill == rgb)
            return;
        FPage.color(color, "rg\n");
        FFill = rgb;
    }

    // Fills the path with the brush and strokes it with the pen, each in its own colour.
    void fillAndStroke(const QPainterPath &path, bool fill)
    {
        const bool filled = fill && FBrush.style() != Qt::NoBrush;
        const bool stroked = FPen.style() != Qt::NoPen;
        if (!filled && !stroked)
            return;
        usePainterClip();
        const bool special = FOpacity < 1 || FMultiply;
        if (special) {
            FPage << "q\n";
            useState(FOpacity, FMultiply);
        }
        if (filled) {
            const char *rule = path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
            if (FBrush.style() == Qt::LinearGradientPattern) {
                gradientFill(path);
            } else if (FTransform.isIdentity()) {
                fillColor(FBrush.color());
                FPage.path(path);
                FPage << rule;
            } else {
                FPage << "q\n";
                FPage.matrix(FTransform);
                FPage.color(FBrush.color(), "rg\n");
                FPage.path(path);
                FPage << rule << "Q\n";
            }
        }
        if (stroked)
            stroke(path);
        if (special) {
            FPage << "Q\n";
            forgetState();
        }
    }

    void gradientFill(const QPainterPath &path)
    {
        const auto *gradient = static_cast<const QLinearGradient *>(FBrush.gradient());
        const QGradientStops stops = gradient->stops();
        if (stops.isEmpty())
            return;
        auto rgb = [](const QColor &c) {
            return "[" + QByteArray::number(c.redF(), 'g', 4) + " " + QByteArray::number(c.greenF(), 'g', 4) + " "
                + QByteArray::number(c.blueF(), 'g', 4) + "]";
        };
        // One colour blend between each two stops, stitched over the whole run.
        QByteArray functions, bounds, encode;
        for (qsizetype i = 0; i + 1 < stops.size(); ++i) {
            functions += "<< /FunctionType 2 /Domain [0 1] /C0 " + rgb(stops[i].second) + " /C1 " + rgb(stops[i + 1].second)
                + " /N 1 >> ";
            if (i > 0)
                bounds += QByteArray::number(stops[i].first, 'g', 6) + " ";
            encode += "0 1 ";
        }
        const QByteArray function = stops.size() == 1
            ? "<< /FunctionType 2 /Domain [0 1] /C0 " + rgb(stops[0].second) + " /C1 " + rgb(stops[0].second) + " /N 1 >>"
            : "<< /FunctionType 3 /Domain [" + QByteArray::number(stops.first().first, 'g', 6) + " "
                + QByteArray::number(stops.last().first, 'g', 6) + "] /Functions [" + functions + "] /Bounds [" + bounds
                + "] /Encode [" + encode + "] >>";
        const int object = FFile->Reserve();
        FFile->Write(object, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [" + QByteArray::number(gradient->start().x(), 'g', 10)
                                 + " " + QByteArray::number(gradient->start().y(), 'g', 10) + " "
                                 + QByteArray::number(gradient->finalStop().x(), 'g', 10) + " "
                                 + QByteArray::number(gradient->finalStop().y(), 'g', 10) + "] /Function " + function
                                 + " /Extend [true true] >>");
        const QByteArray name = "Sh" + QByteArray::number(++FShadingCount);
        FShadingNames += "/" + name + " " + QByteArray::number(object) + " 0 R ";
        FPage << "q\n";
        FPage.matrix(FTransform);
        FPage.path(path);
        FPage << (path.fillRule() == Qt::OddEvenFill ? "W* n\n/" : "W n\n/") << name << " sh\nQ\n";
    }

    void stroke(const QPainterPath &path)
    {
        double width = FPen.widthF();
        // A cosmetic pen is as wide in device pixels whatever the transform: its path is turned
        // into device pixels here; another pen is drawn under the transform.
        const bool cosmetic = FPen.isCosmetic();
        const bool transformed = !cosmetic && !FTransform.isIdentity();
        if (cosmetic)
            width = std::max(1.0, width);
        if (transformed) {
            FPage << "q\n";
            FPage.matrix(FTransform);
        }
        if (FStroke != FPen.color().rgb() || transformed) {
            FPage.color(FPen.color(), "RG\n");
            FStroke = transformed ? std::optional<QRgb>() : FPen.color().rgb();
        }
        const char cap = FPen.capStyle() == Qt::FlatCap ? '0' : FPen.capStyle() == Qt::RoundCap ? '1' : '2';
        const char join = FPen.joinStyle() == Qt::RoundJoin ? '1' : FPen.joinStyle() == Qt::BevelJoin ? '2' : '0';
        Content line;
        line << width << "w " << QByteArray(1, cap) << " J " << QByteArray(1, join) << " j ";
        if (join == '0')
            line << FPen.miterLimit() << "M ";
        line << "[";
        if (FPen.style() != Qt::SolidLine) {
            // Dash lengths are in pen widths.
            const double unit = std::max(1.0, width);
            for (const qreal d : FPen.dashPattern())
                line << d * unit;
            line << "] " << FPen.dashOffset() * unit << "d\n";
        } else {
            line << "] 0 d\n";
        }
        if (FLine != line.Bytes || transformed) {
            FPage << line.Bytes;
            FLine = transformed ? std::optional<QByteArray>() : line.Bytes;
        }
        FPage.path(cosmetic ? FTransform.map(path) : path);
        FPage << "S\n";
        if (transformed) {
            FPage << "Q\n";
            forgetState();
        }
    }

    // Sets the opacity and blending named in the file's shared graphics states.
    void useState(double opacity, bool multiply)
    {
        if (opacity >= 1 && !multiply)
            return;
        const QByteArray key = QByteArray::number(opacity, 'g', 4) + (multiply ? "m" : "n");
        QByteArray &name = FStates[key];
        if (name.isEmpty()) {
            name = "GS" + QByteArray::number(FStates.size());
            const int object = FFile->Reserve();
            FFile->Write(object, "<< /Type /ExtGState /ca " + QByteArray::number(opacity, 'g', 4) + " /CA "
                                     + QByteArray::number(opacity, 'g', 4) + (multiply ? " /BM /Multiply" : "") + " >>");
            FStateNames += "/" + name + " " + QByteArray::number(object) + " 0 R ";
        }
        FPage << "/" << name << " gs\n";
    }

    // The image as an object of the file, written once however often it is drawn (a logo on
    // every page): its colours, and its transparency as a mask of its own.
    QByteArray imageName(const QImage &image)
    {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        QByteArray colours(static_cast<qsizetype>(rgba.width()) * rgba.height() * 3, Qt::Uninitialized);
        QByteArray alpha(static_cast<qsizetype>(rgba.width()) * rgba.height(), Qt::Uninitialized);
        bool opaque = true;
        char *c = colours.data();
        char *a = alpha.data();
        for (int y = 0; y < rgba.height(); ++y) {
            const uchar *row = rgba.constScanLine(y);
            for (int x = 0; x < rgba.width(); ++x, row += 4) {
                *c++ = static_cast<char>(row[0]);
                *c++ = static_cast<char>(row[1]);
                *c++ = static_cast<char>(row[2]);
                *a++ = static_cast<char>(row[3]);
                opaque = opaque && row[3] == 255;
            }
        }
        const QByteArray key = QByteArray::number(rgba.width()) + "x" + QByteArray::number(rgba.height()) + ":"
            + QByteArray::number(qHash(colours)) + ":" + QByteArray::number(opaque ? 0 : qHash(alpha));
        QByteArray &name = FImages[key];
        if (!name.isEmpty())
            return name;
        name = "Im" + QByteArray::number(FImages.size());
        const QByteArray size = " /Width " + QByteArray::number(rgba.width()) + " /Height " + QByteArray::number(rgba.height())
            + " /BitsPerComponent 8";
        QByteArray mask;
        if (!opaque) {
            const int maskObject = FFile->Reserve();
            FFile->WriteStream(maskObject, "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size, alpha, true);
            mask = " /SMask " + QByteArray::number(maskObject) + " 0 R";
        }
        const int object = FFile->Reserve();
        FFile->WriteStream(object, "/Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size + mask, colours, true);
        FImageNames += "/" + name + " " + QByteArray::number(object) + " 0 R ";
        return name;
    }

    int FPixelsPerInch;
    std::unique_ptr<QFile> FOwnFile;
    std::unique_ptr<PdfFile> FFile;
    int FPagesObject = 0;
    int FResourcesObject = 0;
    QString FTitle;
    QString FCreator;
    std::vector<int> FKids;
    // The page being drawn.
    Content FPage;
    QSizeF FPagePoints;
    // Pages drawn and not yet written, for the writer thread; an empty page ends it.
    struct PendingPage {
        QByteArray Content;
        int ContentObject = 0;
        int PageObject = 0;
        QSizeF Points;
    };
    static constexpr size_t kPagesAhead = 4;
    std::thread FWriter;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<PendingPage> FPages;
    QString FError;
    // The painter's state.
    QPen FPen;
    QBrush FBrush;
    QTransform FTransform;
    double FOpacity = 1.0;
    bool FMultiply = false;
    bool FClipEnabled = false;
    std::optional<QPainterPath> FClip;
    bool FClipOpen = false;  // the page is inside a level that holds the painter's clip
    bool FClipDirty = false; // the clip changed since it entered the page
    // What the page has in force, so that it is written only when it changes.
    std::optional<QRgb> FFill;
    std::optional<QRgb> FStroke;
    std::optional<QByteArray> FLine;
    FontEntry *FCurrentFont = nullptr;
    double FCurrentSize = 0;
    // Fonts are few in a report: a short list searched from the front (a deque, so a face stays
    // where it is while others are added).
    std::deque<Face> FFaces;
    std::map<std::pair<QByteArray, int>, FontEntry> FFonts;
    Run FRun;
    // Shared resources of every page, by name.
    std::map<QByteArray, QByteArray> FImages;
    QByteArray FImageNames;
    std::map<QByteArray, QByteArray> FStates;
    QByteArray FStateNames;
    int FShadingCount = 0;
    QByteArray FShadingNames;
};

PdfSurface::PdfSurface(const QString &fileName, int pixelsPerInch)
    : FFileName(fileName), FPixelsPerInch(pixelsPerInch), FEngine(std::make_unique<Engine>(pixelsPerInch))
{
}

PdfSurface::PdfSurface(QIODevice &stream, int pixelsPerInch)
    : FStream(&stream), FPixelsPerInch(pixelsPerInch), FEngine(std::make_unique<Engine>(pixelsPerInch))
{
}

PdfSurface::~PdfSurface()
{
    FEngine->close();
}

bool PdfSurface::NewPage(const QSizeF &points)
{
    const bool ok = FEngine->opened() ? FEngine->nextPage(points) : FEngine->open(FFileName, FStream, points, FTitle, FCreator);
    if (!ok)
        return false;
    FPagePoints = points;
    ++FPageCount;
    return true;
}

bool PdfSurface::Finish()
{
    return FEngine->close();
}

qreal PdfSurface::TextAdvance(const QFont &font, const QString &text)
{
    return FEngine->advance(font, text);
}

void PdfSurface::DrawText(const QPointF &baseline, const QString &text, const QFont &font, const QColor &color,
                          const QRectF *clip)
{
    if (FEngine->opened())
        FEngine->drawText(baseline, text, font, color, clip);
}

QString PdfSurface::ErrorString() const
{
    return FEngine->error();
}

QPaintEngine *PdfSurface::paintEngine() const
{
    return FEngine.get();
}

int PdfSurface::metric(PaintDeviceMetric metric) const
{
    const double inchesWide = FPagePoints.width() / 72.0;
    const double inchesHigh = FPagePoints.height() / 72.0;
    switch (metric) {
    case PdmWidth: return qRound(inchesWide * FPixelsPerInch);
    case PdmHeight: return qRound(inchesHigh * FPixelsPerInch);
    case PdmWidthMM: return qRound(inchesWide * 25.4);
    case PdmHeightMM: return qRound(inchesHigh * 25.4);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return FPixelsPerInch;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
    }
    return 0;
}

} // namespace plat
