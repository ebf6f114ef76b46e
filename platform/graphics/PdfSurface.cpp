#include "platform/graphics/PdfSurface.h"

#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTransform>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace plat {

namespace {

cairo_matrix_t cairoMatrix(const QTransform &t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
    return m;
}

void addPath(cairo_t *cr, const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement: cairo_move_to(cr, e.x, e.y); break;
        case QPainterPath::LineToElement: cairo_line_to(cr, e.x, e.y); break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element &c2 = path.elementAt(i + 1);
            const QPainterPath::Element &end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement: break;
        }
    }
}

void setColor(cairo_t *cr, const QColor &color, double opacity)
{
    cairo_set_source_rgba(cr, color.redF(), color.greenF(), color.blueF(), color.alphaF() * opacity);
}

// The fontconfig font that holds the given family and style, or, given a character, the font
// nearest to them that has the character (Qt falls back the same way). The caller destroys it.
FcPattern *matchPattern(const QString &family, const QString &style, int weight, bool italic,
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
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

bool hasCharacter(FcPattern *font, char32_t c)
{
    FcCharSet *chars = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, c);
}

// Characters that steer text rather than show it: they get neither a glyph nor a width.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

// Translates QPainter's primitives into cairo drawing on the PDF surface. The painter's state
// (pen, brush, transform, clip) is kept here and applied per primitive; the clip is held in
// device pixels, as the painter gives it under the transform in force when it was set.
class PdfSurface::Engine : public QPaintEngine {
public:
    explicit Engine(int pixelsPerInch) : QPaintEngine(QPaintEngine::AllFeatures), FPixelsPerInch(pixelsPerInch) {}
    ~Engine() override { close(); }

    // Writes to the stream when there is one, else to the named file.
    bool open(const QString &fileName, QIODevice *stream, const QSizeF &points, const QString &title,
              const QString &creator)
    {
        FSurface = stream ? cairo_pdf_surface_create_for_stream(writeToStream, stream, points.width(), points.height())
                          : cairo_pdf_surface_create(QFile::encodeName(fileName).constData(), points.width(), points.height());
        if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
            FError = QString::fromUtf8(cairo_status_to_string(cairo_surface_status(FSurface)));
            cairo_surface_destroy(FSurface);
            FSurface = nullptr;
            return false;
        }
        if (!title.isEmpty())
            cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
        if (!creator.isEmpty())
            cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_CREATOR, creator.toUtf8().constData());
        FWriter = std::thread([this] { writePages(); });
        startPage(points);
        return healthy();
    }

    bool nextPage(const QSizeF &points)
    {
        const bool drawn = healthy();
        endPage();
        startPage(points);
        return drawn && healthy();
    }

    bool close()
    {
        if (!FSurface)
            return true;
        const bool drawn = healthy();
        endPage();
        {
            std::unique_lock lock(FMutex);
            FPages.push_back({nullptr, {}});
        }
        FChanged.notify_all();
        FWriter.join();
        cairo_surface_finish(FSurface);
        const cairo_status_t status = cairo_surface_status(FSurface);
        cairo_surface_destroy(FSurface);
        FSurface = nullptr;
        FRun = Run();
        for (Face &face : FFaces)
            cairo_font_face_destroy(face.Cairo);
        FFaces.clear();
        for (const ScaledFont &scaled : FScaledFonts)
            cairo_scaled_font_destroy(scaled.Scaled);
        FScaledFonts.clear();
        FCharacterFaces.clear();
        for (auto &fallback : FFallbacks)
            cairo_font_face_destroy(fallback.second);
        FFallbacks.clear();
        if (!drawn)
            return false;
        if (!FWriteError.isEmpty()) {
            FError = FWriteError;
            return false;
        }
        if (status != CAIRO_STATUS_SUCCESS)
            FError = QString::fromUtf8(cairo_status_to_string(status));
        return status == CAIRO_STATUS_SUCCESS;
    }

    bool opened() const { return FSurface != nullptr; }

    // cairo's writer: a short write is an error cairo keeps and reports when the file is finished.
    static cairo_status_t writeToStream(void *closure, const unsigned char *data, unsigned int length)
    {
        auto *stream = static_cast<QIODevice *>(closure);
        return stream->write(reinterpret_cast<const char *>(data), length) == qint64(length) ? CAIRO_STATUS_SUCCESS
                                                                                             : CAIRO_STATUS_WRITE_ERROR;
    }
    const QString &error() const { return FError; }

    bool begin(QPaintDevice *) override { return FSurface != nullptr; }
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
        bool clipChanged = false;
        if (flags & DirtyClipEnabled) {
            FClipEnabled = state.isClipEnabled();
            clipChanged = true;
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
            clipChanged = true;
        }
        if (clipChanged)
            applyClip();
    }

    // Each primitive draws a path of its own: it starts from an empty path and consumes it, so
    // nothing drawn before is filled or stroked again in another primitive's colours.
    void drawRects(const QRectF *rects, int rectCount) override
    {
        useMatrix();
        cairo_new_path(FCairo);
        for (int i = 0; i < rectCount; ++i)
            cairo_rectangle(FCairo, rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height());
        fillAndStroke(CAIRO_FILL_RULE_WINDING, true);
    }

    void drawLines(const QLineF *lines, int lineCount) override
    {
        if (FPen.style() == Qt::NoPen)
            return;
        useMatrix();
        cairo_new_path(FCairo);
        for (int i = 0; i < lineCount; ++i) {
            cairo_move_to(FCairo, lines[i].x1(), lines[i].y1());
            cairo_line_to(FCairo, lines[i].x2(), lines[i].y2());
        }
        stroke();
        cairo_new_path(FCairo);
    }

    void drawPath(const QPainterPath &path) override
    {
        useMatrix();
        cairo_new_path(FCairo);
        addPath(FCairo, path);
        fillAndStroke(path.fillRule() == Qt::OddEvenFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING, true);
    }

    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override
    {
        if (pointCount <= 0)
            return;
        useMatrix();
        cairo_new_path(FCairo);
        cairo_move_to(FCairo, points[0].x(), points[0].y());
        for (int i = 1; i < pointCount; ++i)
            cairo_line_to(FCairo, points[i].x(), points[i].y());
        if (mode != PolylineMode)
            cairo_close_path(FCairo);
        fillAndStroke(mode == OddEvenMode ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING, mode != PolylineMode);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull() || sr.isEmpty())
            return;
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The PDF surface keeps the image until its page is written: it gets its own copy.
        cairo_surface_t *source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb.width(), argb.height());
        cairo_surface_flush(source);
        unsigned char *data = cairo_image_surface_get_data(source);
        const int stride = cairo_image_surface_get_stride(source);
        for (int y = 0; y < argb.height(); ++y)
            std::memcpy(data + static_cast<size_t>(y) * stride, argb.constScanLine(y), static_cast<size_t>(argb.width()) * 4);
        cairo_surface_mark_dirty(source);

        useMatrix();
        cairo_save(FCairo);
        cairo_new_path(FCairo);
        cairo_rectangle(FCairo, r.x(), r.y(), r.width(), r.height());
        cairo_clip(FCairo);
        cairo_translate(FCairo, r.x(), r.y());
        cairo_scale(FCairo, r.width() / sr.width(), r.height() / sr.height());
        cairo_set_source_surface(FCairo, source, -sr.x(), -sr.y());
        // Pixels stay sharp squares, as the painter draws them on the screen.
        cairo_pattern_set_filter(cairo_get_source(FCairo), CAIRO_FILTER_NEAREST);
        // Copy mode "and": white leaves the paper as it is, black stays black.
        if (FMultiply)
            cairo_set_operator(FCairo, CAIRO_OPERATOR_MULTIPLY);
        cairo_paint_with_alpha(FCairo, FOpacity);
        cairo_restore(FCairo);
        cairo_surface_destroy(source);
    }

    void drawTextItem(const QPointF &p, const QTextItem &textItem) override
    {
        if (FPen.style() == Qt::NoPen)
            return;
        // The painter draws the text's decorations itself.
        useMatrix();
        showText(p, textItem.text(), textItem.font(), FPen.color());
    }

    // Width of the text as it is placed on the page, in device pixels.
    qreal advance(const QFont &font, const QString &text) { return layout(font, text).Width; }

    // Text straight onto the page, in device pixels, with its decorations, clipped to the given
    // rectangle (or not at all), whatever the painter's clip.
    void drawText(const QPointF &p, const QString &text, const QFont &font, const QColor &color, const QRectF *clip)
    {
        const bool clipping = clip || (FClipEnabled && FClip);
        if (clipping) {
            cairo_save(FCairo);
            cairo_reset_clip(FCairo);
            if (clip) {
                usePixels();
                cairo_new_path(FCairo);
                cairo_rectangle(FCairo, clip->x(), clip->y(), clip->width(), clip->height());
                cairo_clip(FCairo);
            }
        }
        usePixels();
        const Run &run = showText(p, text, font, color);
        if (font.underline() || font.strikeOut()) {
            const qreal thickness = std::max<qreal>(1, run.In->Raw.lineThickness());
            cairo_new_path(FCairo);
            if (font.underline())
                cairo_rectangle(FCairo, p.x(), p.y() + run.In->Raw.underlinePosition() - thickness / 2, run.Width, thickness);
            if (font.strikeOut())
                cairo_rectangle(FCairo, p.x(), p.y() - run.In->Raw.ascent() / 3 - thickness / 2, run.Width, thickness);
            cairo_fill(FCairo);
        }
        if (clipping)
            cairo_restore(FCairo);
    }

private:
    struct Face {
        QFont Font;
        QRawFont Raw;
        cairo_font_face_t *Cairo = nullptr;
    };
    // Consecutive characters of a text drawn in one face: the text's own, or one that has
    // characters it lacks. Indexes into the run's glyphs, clusters and UTF-8 text.
    struct Piece {
        cairo_font_face_t *Cairo = nullptr;
        size_t FirstGlyph = 0;
        size_t FirstCluster = 0;
        int FirstByte = 0;
        size_t GlyphCount = 0;
        size_t ClusterCount = 0;
        int ByteCount = 0;
    };
    // A text laid out: its glyphs placed from the origin, clusters mapping them back to the
    // characters drawn (control characters left out), the pieces by face and the whole width.
    struct Run {
        const Face *In = nullptr;
        QString Text;
        QByteArray Utf8;
        std::vector<cairo_glyph_t> Glyphs;
        std::vector<cairo_text_cluster_t> Clusters;
        std::vector<Piece> Pieces;
        qreal Width = 0;
        bool Blank = true; // nothing but blanks (or nothing) drawn
    };

    // The last text laid out is kept: a text is measured and then drawn.
    const Run &layout(const QFont &font, const QString &text)
    {
        const Face &face = faceFor(font);
        if (FRun.In == &face && FRun.Text == text)
            return FRun;
        Run &run = FRun;
        run.In = &face;
        run.Text = text;
        run.Utf8.clear();
        run.Glyphs.clear();
        run.Clusters.clear();
        run.Pieces.clear();
        run.Width = 0;
        const QList<quint32> glyphs = face.Raw.glyphIndexesForString(text);
        // Qt gives one glyph per character (a surrogate pair is one character).
        qsizetype characters = text.size();
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
                --characters;
                ++i;
            }
        const bool glyphPerCharacter = glyphs.size() == characters;
        run.Blank = true;
        // The characters of one piece: in the text's face with their glyphs, or in another.
        QString chars;
        chars.reserve(text.size());
        QList<quint32> own;
        own.reserve(glyphs.size());
        cairo_font_face_t *current = nullptr;
        auto flush = [&] {
            if (!chars.isEmpty())
                addPiece(run, current, chars, own);
            chars.clear();
            own.clear();
        };
        qsizetype character = 0;
        for (qsizetype i = 0; i < text.size(); ++i, ++character) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            const qsizetype units = pair ? 2 : 1;
            if (isControl(c)) {
                i += units - 1;
                continue;
            }
            const quint32 glyph = glyphPerCharacter ? glyphs[character] : 0;
            // A character the face lacks is drawn in the face that has it; when none has it,
            // the text's face draws its missing-glyph sign.
            cairo_font_face_t *in = glyph != 0 ? face.Cairo : fallbackFace(face, c);
            if (!in)
                in = face.Cairo;
            if (in != current) {
                flush();
                current = in;
            }
            run.Blank = run.Blank && QChar::isSpace(c);
            chars.append(text.constData() + i, units);
            own.append(glyph);
            i += units - 1;
        }
        flush();
        return run;
    }

    // Lays out the characters after what the run holds: in the text's face at Qt's advances with
    // its kerning, one glyph per character; in another face as that face places them.
    void addPiece(Run &run, cairo_font_face_t *in, const QString &chars, const QList<quint32> &own)
    {
        Piece piece{in, run.Glyphs.size(), run.Clusters.size(), static_cast<int>(run.Utf8.size())};
        const QByteArray utf8 = chars.toUtf8();
        if (in == run.In->Cairo) {
            const QList<QPointF> advances =
                run.In->Raw.advancesForGlyphIndexes(own, QRawFont::SeparateAdvances | QRawFont::KernedAdvances);
            qsizetype glyph = 0;
            for (qsizetype i = 0; i < chars.size(); ++i, ++glyph) {
                const bool pair = chars[i].isHighSurrogate() && i + 1 < chars.size() && chars[i + 1].isLowSurrogate();
                run.Glyphs.push_back({own[glyph], run.Width, 0});
                run.Clusters.push_back({pair ? 4 : utf8Length(chars[i].unicode()), 1});
                run.Width += advances[glyph].x();
                i += pair ? 1 : 0;
            }
        } else {
            cairo_scaled_font_t *scaled = scaledFont(in, run.In->Raw.pixelSize());
            cairo_glyph_t *glyphs = nullptr;
            int glyphCount = 0;
            cairo_text_cluster_t *clusters = nullptr;
            int clusterCount = 0;
            cairo_text_cluster_flags_t flags{};
            if (cairo_scaled_font_text_to_glyphs(scaled, run.Width, 0, utf8.constData(), static_cast<int>(utf8.size()),
                                                 &glyphs, &glyphCount, &clusters, &clusterCount, &flags)
                == CAIRO_STATUS_SUCCESS) {
                run.Glyphs.insert(run.Glyphs.end(), glyphs, glyphs + glyphCount);
                run.Clusters.insert(run.Clusters.end(), clusters, clusters + clusterCount);
                cairo_text_extents_t extents;
                cairo_scaled_font_text_extents(scaled, utf8.constData(), &extents);
                run.Width += extents.x_advance;
            }
            cairo_glyph_free(glyphs);
            cairo_text_cluster_free(clusters);
        }
        run.Utf8 += utf8;
        piece.GlyphCount = run.Glyphs.size() - piece.FirstGlyph;
        piece.ClusterCount = run.Clusters.size() - piece.FirstCluster;
        piece.ByteCount = static_cast<int>(run.Utf8.size()) - piece.FirstByte;
        run.Pieces.push_back(piece);
    }

    // The face at the size, kept for the file: fallback faces are few.
    cairo_scaled_font_t *scaledFont(cairo_font_face_t *face, double pixelSize)
    {
        for (const ScaledFont &known : FScaledFonts)
            if (known.Face == face && known.PixelSize == pixelSize)
                return known.Scaled;
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, pixelSize, pixelSize);
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_scaled_font_t *scaled = cairo_scaled_font_create(face, &size, &identity, options);
        cairo_font_options_destroy(options);
        FScaledFonts.push_back({face, pixelSize, scaled});
        return scaled;
    }

    // Writes the text with its baseline starting at p, in the current user space.
    const Run &showText(const QPointF &p, const QString &text, const QFont &font, const QColor &color)
    {
        const Run &run = layout(font, text);
        // Blanks alone leave no mark on the page.
        if (run.Glyphs.empty() || run.Blank)
            return run;
        setColor(FCairo, color, FOpacity);
        FGlyphs.resize(run.Glyphs.size());
        for (size_t i = 0; i < run.Glyphs.size(); ++i)
            FGlyphs[i] = {run.Glyphs[i].index, p.x() + run.Glyphs[i].x, p.y() + run.Glyphs[i].y};
        cairo_set_font_size(FCairo, run.In->Raw.pixelSize());
        // Each piece maps its glyphs back to its characters, so the file's text can be searched.
        for (const Piece &piece : run.Pieces) {
            cairo_set_font_face(FCairo, piece.Cairo);
            cairo_show_text_glyphs(FCairo, run.Utf8.constData() + piece.FirstByte, piece.ByteCount,
                                   FGlyphs.data() + piece.FirstGlyph, static_cast<int>(piece.GlyphCount),
                                   run.Clusters.data() + piece.FirstCluster, static_cast<int>(piece.ClusterCount),
                                   cairo_text_cluster_flags_t(0));
        }
        return run;
    }

    // False once drawing the page or writing an earlier one failed; the error says why.
    bool healthy()
    {
        const cairo_status_t status = cairo_status(FCairo);
        if (status != CAIRO_STATUS_SUCCESS) {
            FError = QString::fromUtf8(cairo_status_to_string(status));
            return false;
        }
        std::unique_lock lock(FMutex);
        if (!FWriteError.isEmpty())
            FError = FWriteError;
        return FWriteError.isEmpty();
    }

    // A page is drawn into a recording of its own; the writer thread puts finished pages into
    // the file while the next one is drawn, so making pages and writing them share the work.
    void startPage(const QSizeF &points)
    {
        const cairo_rectangle_t extents{0, 0, points.width(), points.height()};
        FPage = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        FPagePoints = points;
        FCairo = cairo_create(FPage);
        cairo_font_options_t *options = cairo_font_options_create();
        // Positions come from Qt's layout; outlines are not hinted in a PDF.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(FCairo, options);
        cairo_font_options_destroy(options);
        // The painter's clip outlives the page.
        applyClip();
    }

    // Hands the page to the writer, waiting while it is some pages behind: memory stays that of
    // a few pages, however many the file has.
    void endPage()
    {
        cairo_destroy(FCairo);
        FCairo = nullptr;
        std::unique_lock lock(FMutex);
        FChanged.wait(lock, [&] { return FPages.size() < kPagesAhead; });
        FPages.push_back({FPage, FPagePoints});
        FPage = nullptr;
        lock.unlock();
        FChanged.notify_all();
    }

    // The writer thread: each page onto the file's page of its size, in order; after a failure
    // the pages are only dropped. Ends at the empty page close() sends.
    void writePages()
    {
        cairo_t *file = cairo_create(FSurface);
        for (;;) {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return !FPages.empty(); });
            const PendingPage page = FPages.front();
            FPages.pop_front();
            const bool failed = !FWriteError.isEmpty();
            lock.unlock();
            FChanged.notify_all();
            if (!page.Recording)
                break;
            if (!failed) {
                cairo_pdf_surface_set_size(FSurface, page.Points.width(), page.Points.height());
                cairo_set_source_surface(file, page.Recording, 0, 0);
                cairo_paint(file);
                cairo_show_page(file);
                // A failed write shows in the file's status, not the context's.
                cairo_status_t status = cairo_status(file);
                if (status == CAIRO_STATUS_SUCCESS)
                    status = cairo_surface_status(FSurface);
                if (status != CAIRO_STATUS_SUCCESS) {
                    lock.lock();
                    FWriteError = QString::fromUtf8(cairo_status_to_string(status));
                }
            }
            cairo_surface_destroy(page.Recording);
        }
        cairo_destroy(file);
    }

    // Device pixels to points. The matrix is set whole, so that cairo keeps its current scaled
    // font while the matrix stays the same.
    void usePixels() { useMatrix(QTransform()); }

    // The painter's transform on top of pixels-to-points.
    void useMatrix() { useMatrix(FTransform); }

    void useMatrix(const QTransform &transform)
    {
        const double points = 72.0 / FPixelsPerInch;
        const cairo_matrix_t m = cairoMatrix(transform * QTransform::fromScale(points, points));
        cairo_set_matrix(FCairo, &m);
    }

    void setClip(Qt::ClipOperation operation, const QPainterPath &area)
    {
        switch (operation) {
        case Qt::NoClip: FClip.reset(); break;
        case Qt::ReplaceClip: FClip = area; break;
        case Qt::IntersectClip: FClip = FClip ? FClip->intersected(area) : area; break;
        }
    }

    void applyClip()
    {
        cairo_reset_clip(FCairo);
        if (!FClipEnabled || !FClip)
            return;
        usePixels();
        cairo_new_path(FCairo);
        addPath(FCairo, *FClip);
        cairo_set_fill_rule(FCairo, FClip->fillRule() == Qt::OddEvenFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(FCairo);
    }

    // Fills the current path with the brush, then strokes it with the pen; the path is consumed.
    void fillAndStroke(cairo_fill_rule_t rule, bool fill)
    {
        if (fill && setBrushSource()) {
            cairo_set_fill_rule(FCairo, rule);
            cairo_fill_preserve(FCairo);
        }
        if (FPen.style() != Qt::NoPen)
            stroke();
        cairo_new_path(FCairo);
    }

    bool setBrushSource()
    {
        switch (FBrush.style()) {
        case Qt::NoBrush: return false;
        case Qt::LinearGradientPattern: {
            const auto *gradient = static_cast<const QLinearGradient *>(FBrush.gradient());
            cairo_pattern_t *pattern = cairo_pattern_create_linear(gradient->start().x(), gradient->start().y(),
                                                                   gradient->finalStop().x(), gradient->finalStop().y());
            for (const QGradientStop &stop : gradient->stops())
                cairo_pattern_add_color_stop_rgba(pattern, stop.first, stop.second.redF(), stop.second.greenF(),
                                                  stop.second.blueF(), stop.second.alphaF() * FOpacity);
            cairo_set_source(FCairo, pattern);
            cairo_pattern_destroy(pattern);
            return true;
        }
        default: setColor(FCairo, FBrush.color(), FOpacity); return true;
        }
    }

    // Strokes the current path with the pen and keeps it; the primitive consumes it.
    void stroke()
    {
        setColor(FCairo, FPen.color(), FOpacity);
        cairo_save(FCairo);
        double width = FPen.widthF();
        if (FPen.isCosmetic()) {
            // A cosmetic pen is as wide in device pixels whatever the transform.
            usePixels();
            width = std::max(1.0, width);
        }
        cairo_set_line_width(FCairo, width);
        switch (FPen.capStyle()) {
        case Qt::FlatCap: cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_BUTT); break;
        case Qt::RoundCap: cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_ROUND); break;
        default: cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_SQUARE); break;
        }
        switch (FPen.joinStyle()) {
        case Qt::RoundJoin: cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_ROUND); break;
        case Qt::BevelJoin: cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_BEVEL); break;
        default:
            cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(FCairo, FPen.miterLimit());
            break;
        }
        if (FPen.style() != Qt::SolidLine) {
            // Dash lengths are in pen widths.
            const double unit = std::max(1.0, width);
            std::vector<double> dashes;
            for (const qreal d : FPen.dashPattern())
                dashes.push_back(d * unit);
            cairo_set_dash(FCairo, dashes.data(), static_cast<int>(dashes.size()), FPen.dashOffset() * unit);
        } else {
            cairo_set_dash(FCairo, nullptr, 0, 0);
        }
        cairo_stroke_preserve(FCairo);
        cairo_restore(FCairo);
    }

    // The face Qt draws the font with: the same family and style resolved to its font file.
    const Face &faceFor(const QFont &font)
    {
        for (const Face &face : FFaces)
            if (face.Font == font)
                return face;
        Face face{font, QRawFont::fromFont(font), nullptr};
        if (FcPattern *match = matchPattern(face.Raw.familyName(), face.Raw.styleName(), face.Raw.weight(),
                                            face.Raw.style() != QFont::StyleNormal, std::nullopt)) {
            face.Cairo = cairo_ft_font_face_create_for_pattern(match);
            FcPatternDestroy(match);
        }
        if (!face.Cairo)
            face.Cairo = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        FFaces.push_back(face);
        return FFaces.back();
    }

    // The face of the font file nearest to the text's face that has the character, or null when
    // no font has it. Each font file becomes one face, however many characters it gives.
    cairo_font_face_t *fallbackFace(const Face &face, char32_t c)
    {
        const auto key = std::make_pair(&face, c);
        if (const auto known = FCharacterFaces.find(key); known != FCharacterFaces.end())
            return known->second;
        cairo_font_face_t *found = nullptr;
        if (FcPattern *match = matchPattern(face.Raw.familyName(), face.Raw.styleName(), face.Raw.weight(),
                                            face.Raw.style() != QFont::StyleNormal, c)) {
            FcChar8 *file = nullptr;
            int index = 0;
            if (hasCharacter(match, c) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(file)) + QLatin1Char('#')
                    + QString::number(index);
                cairo_font_face_t *&fileFace = FFallbacks[name];
                if (!fileFace)
                    fileFace = cairo_ft_font_face_create_for_pattern(match);
                found = fileFace;
            }
            FcPatternDestroy(match);
        }
        FCharacterFaces.emplace(key, found);
        return found;
    }

    int FPixelsPerInch;
    cairo_surface_t *FSurface = nullptr;
    // The page being drawn: a recording, and the context the painter draws through.
    cairo_surface_t *FPage = nullptr;
    QSizeF FPagePoints;
    cairo_t *FCairo = nullptr;
    // Pages drawn and not yet written, for the writer thread; an empty recording ends it.
    struct PendingPage {
        cairo_surface_t *Recording;
        QSizeF Points;
    };
    static constexpr size_t kPagesAhead = 4;
    std::thread FWriter;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<PendingPage> FPages;
    QString FWriteError; // the writer's first failure
    QString FError;
    QPen FPen;
    QBrush FBrush;
    QTransform FTransform;
    double FOpacity = 1.0;
    bool FMultiply = false;
    bool FClipEnabled = false;
    std::optional<QPainterPath> FClip;
    // Fonts are few in a report: a short list searched from the front (a deque, so a face stays
    // where it is while others are added).
    std::deque<Face> FFaces;
    Run FRun;
    // Fallback faces by font file, and the face found for each character a face lacks.
    std::map<QString, cairo_font_face_t *> FFallbacks;
    std::map<std::pair<const Face *, char32_t>, cairo_font_face_t *> FCharacterFaces;
    struct ScaledFont {
        cairo_font_face_t *Face;
        double PixelSize;
        cairo_scaled_font_t *Scaled;
    };
    std::vector<ScaledFont> FScaledFonts;
    std::vector<cairo_glyph_t> FGlyphs;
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
