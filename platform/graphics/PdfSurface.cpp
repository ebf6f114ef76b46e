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
#include <cstring>
#include <deque>
#include <optional>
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

// The fontconfig face that holds the given family and style, or that covers the given text when
// the family cannot draw it (Qt falls back the same way).
cairo_font_face_t *matchFace(const QString &family, const QString &style, int weight, bool italic,
                             const QString &coverage)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style.toUtf8().constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!coverage.isEmpty()) {
        FcCharSet *chars = FcCharSetCreate();
        for (const char32_t c : coverage.toUcs4())
            FcCharSetAddChar(chars, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    cairo_font_face_t *face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return face;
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
        FCairo = cairo_create(FSurface);
        cairo_font_options_t *options = cairo_font_options_create();
        // Positions come from Qt's layout; outlines are not hinted in a PDF.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_set_font_options(FCairo, options);
        cairo_font_options_destroy(options);
        return healthy();
    }

    bool nextPage(const QSizeF &points)
    {
        cairo_show_page(FCairo);
        cairo_pdf_surface_set_size(FSurface, points.width(), points.height());
        return healthy();
    }

    bool close()
    {
        if (!FSurface)
            return true;
        cairo_destroy(FCairo);
        FCairo = nullptr;
        cairo_surface_finish(FSurface);
        const cairo_status_t status = cairo_surface_status(FSurface);
        cairo_surface_destroy(FSurface);
        FSurface = nullptr;
        FRun = Run();
        for (Face &face : FFaces)
            cairo_font_face_destroy(face.Cairo);
        FFaces.clear();
        for (auto &fallback : FFallbacks)
            cairo_font_face_destroy(fallback.second);
        FFallbacks.clear();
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
    // A text laid out in one face: glyphs, their advances and the whole width.
    struct Run {
        const Face *In = nullptr;
        QString Text;
        QList<quint32> Glyphs;
        QList<QPointF> Advances;
        qreal Width = 0;
        // Every character has its glyph in the face.
        bool Covered = false;
    };

    // The last text laid out is kept: a text is measured and then drawn.
    const Run &layout(const QFont &font, const QString &text)
    {
        const Face &face = faceFor(font);
        if (FRun.In == &face && FRun.Text == text)
            return FRun;
        FRun.In = &face;
        FRun.Text = text;
        FRun.Glyphs = face.Raw.glyphIndexesForString(text);
        FRun.Covered = !FRun.Glyphs.isEmpty() && !FRun.Glyphs.contains(0u);
        FRun.Width = 0;
        if (FRun.Covered) {
            FRun.Advances =
                face.Raw.advancesForGlyphIndexes(FRun.Glyphs, QRawFont::SeparateAdvances | QRawFont::KernedAdvances);
            for (const QPointF &advance : FRun.Advances)
                FRun.Width += advance.x();
        } else if (!text.isEmpty()) {
            // Characters the face lacks are measured in the face that has them.
            cairo_scaled_font_t *scaled = scaledFallback(face, text);
            const QByteArray utf8 = text.toUtf8();
            cairo_text_extents_t extents;
            cairo_scaled_font_text_extents(scaled, utf8.constData(), &extents);
            FRun.Width = extents.x_advance;
            cairo_scaled_font_destroy(scaled);
        }
        return FRun;
    }

    cairo_scaled_font_t *scaledFallback(const Face &face, const QString &text)
    {
        cairo_matrix_t size, identity;
        cairo_matrix_init_scale(&size, face.Raw.pixelSize(), face.Raw.pixelSize());
        cairo_matrix_init_identity(&identity);
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_scaled_font_t *scaled = cairo_scaled_font_create(fallbackFace(face, text), &size, &identity, options);
        cairo_font_options_destroy(options);
        return scaled;
    }

    // Writes the text with its baseline starting at p, in the current user space.
    const Run &showText(const QPointF &p, const QString &text, const QFont &font, const QColor &color)
    {
        const Run &run = layout(font, text);
        if (text.isEmpty())
            return run;
        setColor(FCairo, color, FOpacity);
        const QByteArray utf8 = text.toUtf8();
        if (!run.Covered) {
            cairo_set_font_face(FCairo, fallbackFace(*run.In, text));
            cairo_set_font_size(FCairo, run.In->Raw.pixelSize());
            cairo_move_to(FCairo, p.x(), p.y());
            cairo_show_text(FCairo, utf8.constData());
            cairo_new_path(FCairo);
            return run;
        }
        const qsizetype n = run.Glyphs.size();
        FGlyphs.resize(static_cast<size_t>(n));
        FClusters.resize(static_cast<size_t>(n));
        QPointF pen = p;
        const QList<uint> codes = text.toUcs4();
        // One glyph for each character, so the file maps every glyph back to its text.
        const bool oneToOne = codes.size() == n;
        for (qsizetype i = 0; i < n; ++i) {
            FGlyphs[static_cast<size_t>(i)] = {run.Glyphs[i], pen.x(), pen.y()};
            pen += run.Advances[i];
            if (oneToOne) {
                const char32_t c = codes[i];
                FClusters[static_cast<size_t>(i)] = {c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4, 1};
            }
        }
        cairo_set_font_face(FCairo, run.In->Cairo);
        cairo_set_font_size(FCairo, run.In->Raw.pixelSize());
        if (oneToOne)
            cairo_show_text_glyphs(FCairo, utf8.constData(), static_cast<int>(utf8.size()), FGlyphs.data(),
                                   static_cast<int>(n), FClusters.data(), static_cast<int>(n), cairo_text_cluster_flags_t(0));
        else
            cairo_show_glyphs(FCairo, FGlyphs.data(), static_cast<int>(n));
        return run;
    }

    bool healthy()
    {
        const cairo_status_t status = cairo_status(FCairo);
        if (status != CAIRO_STATUS_SUCCESS)
            FError = QString::fromUtf8(cairo_status_to_string(status));
        return status == CAIRO_STATUS_SUCCESS;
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
        face.Cairo = matchFace(face.Raw.familyName(), face.Raw.styleName(), face.Raw.weight(),
                               face.Raw.style() != QFont::StyleNormal, QString());
        if (!face.Cairo)
            face.Cairo = cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        FFaces.push_back(face);
        return FFaces.back();
    }

    cairo_font_face_t *fallbackFace(const Face &face, const QString &text)
    {
        const QString key = face.Raw.familyName() + QLatin1Char('\n') + face.Raw.styleName() + QLatin1Char('\n') + text;
        for (const auto &fallback : FFallbacks)
            if (fallback.first == key)
                return fallback.second;
        cairo_font_face_t *cairo = matchFace(face.Raw.familyName(), face.Raw.styleName(), face.Raw.weight(),
                                             face.Raw.style() != QFont::StyleNormal, text);
        if (!cairo)
            return face.Cairo;
        FFallbacks.emplace_back(key, cairo);
        return cairo;
    }

    int FPixelsPerInch;
    cairo_surface_t *FSurface = nullptr;
    cairo_t *FCairo = nullptr;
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
    std::vector<std::pair<QString, cairo_font_face_t *>> FFallbacks;
    std::vector<cairo_glyph_t> FGlyphs;
    std::vector<cairo_text_cluster_t> FClusters;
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
