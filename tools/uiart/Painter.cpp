/*
 * Wraps one ARGB32 cairo surface and the context that draws into it, and supplies the shapes,
 * gradients and centred text that pictures are built from. RoundRect and Circle only add to the
 * context's current path; FillVertical, Stroke or a direct cairo call then paints it, so geometry
 * comes before colour. Source, line width and path live in that shared context and carry over from
 * one call to the next. Save writes the surface out as a PNG.
 */
#include "tools/uiart/Painter.h"

#include <cmath>

// mCr is created from mSurface, so the header must keep declaring mSurface first: members are
// initialised in declaration order.
Painter::Painter(int width, int height)
    : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), mCr(cairo_create(mSurface)),
      mWidth(width), mHeight(height)
{
    cairo_set_antialias(mCr, CAIRO_ANTIALIAS_BEST);
}

Painter::~Painter()
{
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
}

void Painter::Set(Rgba c, double alpha) { cairo_set_source_rgba(mCr, c.r, c.g, c.b, c.a * alpha); }

void Painter::RoundRect(double x, double y, double w, double h, double r)
{
    // Caps the radius at half the shorter side, or the corner arcs would overlap: a 100 by 40 box
    // asked for 48 gets 20 and becomes a pill.
    r = std::min(r, std::min(w, h) / 2);
    // Without a new sub-path, the first arc would be joined by a line to any current point left on
    // the path.
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(mCr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(mCr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(mCr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(mCr);
}

void Painter::FillVertical(Rgba top, Rgba bottom, double y0, double y1, bool preserve)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(mCr, p);
    if (preserve)
        cairo_fill_preserve(mCr);
    else
        cairo_fill(mCr);
    cairo_pattern_destroy(p);
}

void Painter::Panel(double inset, double radius, double alpha)
{
    double w = mWidth - 2 * inset, h = mHeight - 2 * inset;
    RoundRect(inset, inset, w, h, radius);
    FillVertical({ INK_LIGHT.r, INK_LIGHT.g, INK_LIGHT.b, alpha }, { INK.r, INK.g, INK.b, alpha }, inset, inset + h, true);
    Stroke(BRASS, 2.5);
    // Moving in by 9 and shrinking the radius by 9 keeps the corners concentric: inset 3 with
    // radius 26 gives 12 and 17.
    double in = inset + 9;
    RoundRect(in, in, mWidth - 2 * in, mHeight - 2 * in, std::max(2.0, radius - 9));
    Stroke(BRASS, 1, 0.35);
}

void Painter::Circle(double cx, double cy, double r)
{
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * M_PI);
}

namespace {
void SelectFont(cairo_t* cr, double size, bool bold)
{
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}
}

double Painter::TextWidth(const std::string& text, double size, bool bold)
{
    SelectFont(mCr, size, bold);
    cairo_text_extents_t ext;
    cairo_text_extents(mCr, text.c_str(), &ext);
    return ext.x_advance;
}

void Painter::Text(const std::string& text, double cx, double cy, double size, Rgba color, bool bold)
{
    SelectFont(mCr, size, bold);
    cairo_text_extents_t ext;
    cairo_text_extents(mCr, text.c_str(), &ext);
    // Centre the ink, not the advance box, so CJK and digits sit optically true.
    double x = cx - (ext.width / 2 + ext.x_bearing);
    // y_bearing is negative for ink above the baseline: height 40 with bearing -36 puts the
    // baseline at cy + 16.
    double y = cy - (ext.height / 2 + ext.y_bearing);
    cairo_move_to(mCr, x, y);
    Set(color);
    cairo_show_text(mCr, text.c_str());
    // Showing text leaves a current point at its end, which a following arc would connect to.
    cairo_new_path(mCr);
}

void Painter::Stroke(Rgba c, double width, double alpha)
{
    Set(c, alpha);
    cairo_set_line_width(mCr, width);
    cairo_stroke(mCr);
}

void Painter::Diamond(double cx, double cy, double r, Rgba c)
{
    cairo_move_to(mCr, cx, cy - r);
    cairo_line_to(mCr, cx + r, cy);
    cairo_line_to(mCr, cx, cy + r);
    cairo_line_to(mCr, cx - r, cy);
    cairo_close_path(mCr);
    Set(c);
    cairo_fill(mCr);
}

void Painter::Vignette(double strength)
{
    double cx = mWidth / 2.0, cy = mHeight / 2.0;
    // Half the diagonal, so full strength is reached exactly in the corners and the inner 35%
    // stays untouched.
    double r = std::hypot(cx, cy);
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, r * 0.35, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, strength);
    cairo_set_source(mCr, p);
    cairo_paint(mCr);
    cairo_pattern_destroy(p);
}

bool Painter::Save(const std::string& path)
{
    cairo_surface_flush(mSurface);
    return cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
