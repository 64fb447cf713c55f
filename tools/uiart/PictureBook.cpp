/*
 * Turns a picture's name into drawing commands on a Painter. PictureBook::Draw first looks the
 * name up in a static table of lambdas, then falls back to DrawNumbered, which accepts a known
 * prefix followed by a number; it returns false when neither matches. Table entries share helpers
 * for recurring shapes such as pills, round buttons, banners and titles, and read the canvas size
 * from the Painter, though many offsets are fixed pixels. Line caps, joins and the source colour
 * set by one step stay in the cairo context for the next, so the order of steps matters.
 */
#include "tools/uiart/PictureBook.h"

#include <cmath>
#include <functional>
#include <map>

#include "framework/UIPictures.h"
#include "tools/uiart/Painter.h"

namespace {

using P = Painter;

// Strokes a tick that reaches from 0.55 s left of cx to 0.58 s right of it. The round cap and join
// stay set on the context afterwards, so later strokes in the same picture inherit them.
void Check(Painter& p, double cx, double cy, double s, P::Rgba c, double width)
{
    cairo_t* cr = p.cr();
    cairo_move_to(cr, cx - s * 0.55, cy + s * 0.02);
    cairo_line_to(cr, cx - s * 0.15, cy + s * 0.40);
    cairo_line_to(cr, cx + s * 0.58, cy - s * 0.38);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    p.Stroke(c, width);
}

// Here s is half the side, so the arms span 2 s each way. Both arms go into one path and one
// stroke, so a translucent colour would not be painted twice where they cross.
void Cross(Painter& p, double cx, double cy, double s, P::Rgba c, double width)
{
    cairo_t* cr = p.cr();
    cairo_move_to(cr, cx - s, cy - s);
    cairo_line_to(cr, cx + s, cy + s);
    cairo_move_to(cr, cx + s, cy - s);
    cairo_line_to(cr, cx - s, cy + s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    p.Stroke(c, width);
}

// dir mirrors the shape: 1 points right, -1 points left. With s = 18 and dir = 1 the open ends lie
// at cx - 7.2, the tip at cx + 9, and the height is 36, since s is half the height.
void Chevron(Painter& p, double cx, double cy, double s, double dir, P::Rgba c, double width)
{
    cairo_t* cr = p.cr();
    cairo_move_to(cr, cx - dir * s * 0.4, cy - s);
    cairo_line_to(cr, cx + dir * s * 0.5, cy);
    cairo_line_to(cr, cx - dir * s * 0.4, cy + s);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    p.Stroke(c, width);
}

// A round button: dark disc, brass ring.
void RoundButton(Painter& p, bool lit)
{
    double w = p.Width(), h = p.Height();
    // The 4 pixel margin leaves room for the ring, whose 2.5 wide stroke reaches 1.25 beyond the
    // path. A 128 pixel square gives a radius of 60.
    double r = std::min(w, h) / 2 - 4;
    p.Circle(w / 2, h / 2, r);
    // Both branches keep the path after filling, because the ring below is stroked along the same
    // circle.
    if (lit)
        p.FillVertical(P::AMBER, P::AMBER_DEEP, h / 2 - r, h / 2 + r, true);
    else
        p.FillVertical({ P::INK_LIGHT.r, P::INK_LIGHT.g, P::INK_LIGHT.b, 0.92 }, { P::INK.r, P::INK.g, P::INK.b, 0.92 }, h / 2 - r, h / 2 + r, true);
    p.Stroke(lit ? P::CREAM : P::BRASS, 2.5, lit ? 0.6 : 1);
}

void Pill(Painter& p, bool filled)
{
    double w = p.Width(), h = p.Height();
    // A radius of half the height turns the ends into semicircles, provided the canvas is at least
    // as wide as it is high.
    p.RoundRect(3, 3, w - 6, h - 6, (h - 6) / 2);
    if (filled) {
        p.FillVertical(P::AMBER, P::AMBER_DEEP, 3, h - 3, true);
        p.Stroke({ 0.35, 0.24, 0.13 }, 1.5, 0.8);
        // A soft highlight along the top edge.
        p.RoundRect(12, 8, w - 24, h / 2 - 10, (h / 2 - 10) / 2);
        // With h = 80 the highlight is a strip from y = 8 to y = 38 with radius 15. Its height is
        // h / 2 - 10, so the pill has to be more than 20 pixels high.
        p.Set(P::CREAM, 0.18);
        cairo_fill(p.cr());
    } else {
        // The unfilled pill keeps a see-through body, so whatever lies behind it shows at 45%, and
        // the brass outline alone marks its edge.
        p.Set(P::INK, 0.55);
        cairo_fill_preserve(p.cr());
        p.Stroke(P::BRASS, 2.5);
    }
}

// Paints back to front: the band, the two edge lines, the diamonds, then the words. The band and
// lines use fixed 18 pixel margins, so the canvas must be higher than 36.
void Banner(Painter& p, const std::string& text, P::Rgba textColor)
{
    double w = p.Width(), h = p.Height();
    cairo_t* cr = p.cr();
    // A band that fades out at both ends.
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(band, 0, P::INK.r, P::INK.g, P::INK.b, 0);
    cairo_pattern_add_color_stop_rgba(band, 0.2, P::INK.r, P::INK.g, P::INK.b, 0.92);
    cairo_pattern_add_color_stop_rgba(band, 0.8, P::INK.r, P::INK.g, P::INK.b, 0.92);
    cairo_pattern_add_color_stop_rgba(band, 1, P::INK.r, P::INK.g, P::INK.b, 0);
    // The band stops 18 pixels short of the top and bottom, and the loop below centres a 2 pixel
    // line on each of those edges, for example from y = 17 to y = 19.
    cairo_rectangle(cr, 0, 18, w, h - 36);
    cairo_set_source(cr, band);
    cairo_fill(cr);
    // The context took its own reference in cairo_set_source, so ours can be dropped now; the
    // pattern is freed when the context lets go of it too.
    cairo_pattern_destroy(band);
    for (double y : { 18.0, h - 18 }) {
        cairo_pattern_t* line = cairo_pattern_create_linear(0, 0, w, 0);
        cairo_pattern_add_color_stop_rgba(line, 0, P::BRASS.r, P::BRASS.g, P::BRASS.b, 0);
        cairo_pattern_add_color_stop_rgba(line, 0.5, P::BRASS.r, P::BRASS.g, P::BRASS.b, 1);
        cairo_pattern_add_color_stop_rgba(line, 1, P::BRASS.r, P::BRASS.g, P::BRASS.b, 0);
        cairo_rectangle(cr, 0, y - 1, w, 2);
        cairo_set_source(cr, line);
        cairo_fill(cr);
        cairo_pattern_destroy(line);
    }
    // The size and weight must match those given to Text below, or the diamonds would drift from
    // the words. With w = 600 and tw = 200 they are centred at x = 166 and x = 434.
    double tw = p.TextWidth(text, h * 0.4, true);
    p.Diamond(w / 2 - tw / 2 - 34, h / 2, 7, P::BRASS);
    p.Diamond(w / 2 + tw / 2 + 34, h / 2, 7, P::BRASS);
    p.Text(text, w / 2, h / 2, h * 0.4, textColor, true);
}

// The text sits 6 pixels above the middle to leave room for the underline at h - 16. That line
// overshoots the text by 10 on each side, and the diamonds, centred 18 out with radius 5, leave a
// 3 pixel gap after it.
void TitleLabel(Painter& p, const std::string& text)
{
    double w = p.Width(), h = p.Height();
    p.Text(text, w / 2, h / 2 - 6, h * 0.42, P::CREAM, true);
    double tw = p.TextWidth(text, h * 0.42, true);
    cairo_t* cr = p.cr();
    cairo_move_to(cr, w / 2 - tw / 2 - 10, h - 16);
    cairo_line_to(cr, w / 2 + tw / 2 + 10, h - 16);
    p.Stroke(P::BRASS, 2);
    p.Diamond(w / 2 - tw / 2 - 18, h - 16, 5, P::BRASS);
    p.Diamond(w / 2 + tw / 2 + 18, h - 16, 5, P::BRASS);
}

void EndingTitle(Painter& p, const std::string& text, P::Rgba color)
{
    double w = p.Width(), h = p.Height();
    cairo_t* cr = p.cr();
    double size = h * 0.46;
    double tw = p.TextWidth(text, size, true);
    // A soft glow behind the words.
    cairo_pattern_t* glow = cairo_pattern_create_radial(w / 2, h / 2, 10, w / 2, h / 2, w / 2);
    cairo_pattern_add_color_stop_rgba(glow, 0, color.r, color.g, color.b, 0.25);
    cairo_pattern_add_color_stop_rgba(glow, 1, color.r, color.g, color.b, 0);
    cairo_set_source(cr, glow);
    // Painting covers the whole surface, so this must come before the words. Beyond the outer
    // radius w / 2 a cairo gradient repeats its last stop, which is fully transparent here, so
    // nothing is tinted there.
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    p.Text(text, w / 2, h / 2, size, color, true);
    for (double side : { -1.0, 1.0 }) {
        // side mirrors the ornament. Its line runs from 24 to 110 pixels outside the text, and the
        // diamond at 118 reaches to 124, so text 200 wide needs a canvas of at least 448.
        double x0 = w / 2 + side * (tw / 2 + 24), x1 = w / 2 + side * (tw / 2 + 110);
        cairo_move_to(cr, x0, h / 2);
        cairo_line_to(cr, x1, h / 2);
        p.Stroke(P::BRASS, 2);
        p.Diamond(x1 + side * 8, h / 2, 6, P::BRASS);
    }
}

// Covers the whole canvas, so it has to be the first step of a picture. FillVertical consumes the
// rectangle's path, and the vignette then darkens the finished gradient towards the corners.
void Background(Painter& p, P::Rgba top, P::Rgba bottom, double vignette)
{
    cairo_rectangle(p.cr(), 0, 0, p.Width(), p.Height());
    p.FillVertical(top, bottom, 0, p.Height());
    p.Vignette(vignette);
}

// Scatters 160 slanted streaks with a small generator of its own instead of a library one. The
// same seed and canvas size therefore give the same picture on each run, while another seed gives
// another pattern.
void Rain(Painter& p, double alpha, unsigned seed)
{
    cairo_t* cr = p.cr();
    unsigned s = seed;
    auto next = [&s] {
        // Unsigned arithmetic wraps modulo 2^32, which is the modulus this generator depends on; a
        // signed type would overflow with undefined behaviour.
        s = s * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones in such a generator, and divides the
        // remaining 24 by 2^24, so the result is at least 0 and always below 1.
        return (s >> 8) / double(1u << 24);
    };
    for (int i = 0; i < 160; ++i) {
        // The declarators are evaluated left to right, so x, y and the length take successive
        // values in a fixed order. Reordering them would change the pattern for a given seed.
        // Lengths run from 12 to just under 38.
        double x = next() * p.Width(), y = next() * p.Height(), len = 12 + next() * 26;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x - len * 0.25, y + len);
        // Streaks are stroked one by one because their opacity differs: the factor runs from 0.4
        // to 1, so alpha = 0.10 yields between 0.04 and 0.10.
        p.Stroke(P::CREAM, 1, alpha * (0.4 + next() * 0.6));
    }
}

// Builds one closed silhouette from the bottom left corner, along the roofs and down to the bottom
// right, then fills it once. A single fill keeps a translucent colour even, with no darker seams
// between neighbouring buildings.
void Skyline(Painter& p, P::Rgba c, double alpha)
{
    cairo_t* cr = p.cr();
    double w = p.Width(), h = p.Height();
    double base = h * 0.78;
    cairo_move_to(cr, 0, h);
    double x = 0;
    // A fixed start value makes the roof line repeat: on a given canvas size, pictures using this
    // helper get the same buildings.
    unsigned s = 7;
    while (x < w) {
        s = s * 1103515245u + 12345u;
        // Width and height come from different bits of one value: 30 to 89 wide and 40 to 189
        // above the base. The first step from 7 gives a building 42 wide and 167 high.
        double bw = 30 + (s >> 16) % 60;
        double bh = 40 + (s >> 8) % 150;
        cairo_line_to(cr, x, base - bh);
        cairo_line_to(cr, x + bw, base - bh);
        x += bw;
    }
    // The last building may run past the right edge. The line back to the corner then stays
    // outside the canvas, so its slant is not seen.
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    p.Set(c, alpha);
    cairo_fill(cr);
}

// Adds a path without painting it, so the caller chooses fill and outline. Two mirrored curves run
// from the lower tip at cy + 0.9 s up to the notch at cy - 0.45 s and back.
void Heart(Painter& p, double cx, double cy, double s)
{
    cairo_t* cr = p.cr();
    cairo_move_to(cr, cx, cy + s * 0.9);
    cairo_curve_to(cr, cx - s * 1.4, cy - s * 0.1, cx - s * 0.7, cy - s * 1.2, cx, cy - s * 0.45);
    cairo_curve_to(cr, cx + s * 0.7, cy - s * 1.2, cx + s * 1.4, cy - s * 0.1, cx, cy + s * 0.9);
    cairo_close_path(cr);
}

// Path only, like Heart. The control points lie 1.3 ry from the middle, and a curve of this form
// reaches three quarters of that, so each lid peaks at 0.975 ry, close to the height asked for.
void Eye(Painter& p, double cx, double cy, double rx, double ry)
{
    cairo_t* cr = p.cr();
    cairo_move_to(cr, cx - rx, cy);
    cairo_curve_to(cr, cx - rx * 0.5, cy - ry * 1.3, cx + rx * 0.5, cy - ry * 1.3, cx + rx, cy);
    cairo_curve_to(cr, cx + rx * 0.5, cy + ry * 1.3, cx - rx * 0.5, cy + ry * 1.3, cx - rx, cy);
    cairo_close_path(cr);
}

void AttrBox(Painter& p, bool love)
{
    double w = p.Width(), h = p.Height();
    // The radius comes from the width while the gradient spans the height, so the two agree only
    // on a square canvas.
    p.Circle(w / 2, h / 2, w / 2 - 8);
    p.FillVertical(P::INK_LIGHT, P::INK, 8, h - 8, true);
    p.Stroke(P::BRASS, 3);
    p.Circle(w / 2, h / 2, w / 2 - 20);
    p.Stroke(P::BRASS, 1, 0.4);
    if (love) {
        Heart(p, w / 2, h / 2 + 6, w * 0.26);
        p.Set(P::CRIMSON, 0.85);
        // Filling must keep the path, since the amber outline is stroked along the same heart.
        cairo_fill_preserve(p.cr());
        p.Stroke(P::AMBER, 2);
    } else {
        Eye(p, w / 2, h / 2, w * 0.3, h * 0.14);
        p.Stroke(P::AMBER, 3);
        // The pupil stays inside the lids: with h = 200 they open about 27 pixels from the middle,
        // and the pupil's radius is 18.
        p.Circle(w / 2, h / 2, h * 0.09);
        p.Set(P::AMBER);
        cairo_fill(p.cr());
    }
}

void AttrBar(Painter& p, P::Rgba accent)
{
    double w = p.Width(), h = p.Height();
    p.RoundRect(4, 4, w - 8, h - 8, 40);
    p.FillVertical(P::INK_LIGHT, P::INK, 4, h - 4, true);
    p.Stroke(accent, 2.5);
    // Moves in by 10 and takes 10 off the radius, so both outlines share their corner centres.
    // This also holds for low bars, where RoundRect caps the radii: h = 60 gives 26 and 16.
    p.RoundRect(14, 14, w - 28, h - 28, 30);
    p.Stroke(accent, 1, 0.35);
}

// Turns the glyphs into a path instead of showing them as text, because the same shape is both
// stroked and filled. Otherwise the centring on the ink follows Painter::Text, with the canvas
// centre as the target.
void Digit(Painter& p, const std::string& text, double size, P::Rgba fill)
{
    cairo_t* cr = p.cr();
    // A dark outline keeps the digit readable over any background.
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    double x = p.Width() / 2.0 - (ext.width / 2 + ext.x_bearing);
    double y = p.Height() / 2.0 - (ext.height / 2 + ext.y_bearing);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    p.Set(P::INK);
    cairo_set_line_width(cr, 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The outline goes first and keeps the path. Of its 6 pixels, 3 fall inside the glyph and are
    // covered by the fill, leaving a 3 pixel rim; in the opposite order the outline would eat into
    // thin strokes.
    cairo_stroke_preserve(cr);
    p.Set(fill);
    cairo_fill(cr);
}

using Drawing = std::function<void(Painter&)>;

// The table is built on the first call and reused afterwards; the lambdas capture nothing and run
// only when a picture is drawn. Names must be distinct, as a map keeps one entry per key and would
// silently drop a second.
const std::map<std::string, Drawing>& Drawings()
{
    static const std::map<std::string, Drawing> drawings = {
        { UIPictures::TOAST_BG, [](Painter& p) {
             // RoundRect caps the radius of 36, so on a toast less than 78 pixels high the ends
             // become semicircles.
             p.RoundRect(3, 3, p.Width() - 6, p.Height() - 6, 36);
             p.Set(P::INK, 0.94);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::BRASS, 2);
         } },
        { UIPictures::TOAST_RIGHT, [](Painter& p) {
             // Half the width serves as both centre coordinates, so the picture must be square.
             // Many of the round icons below make the same assumption.
             double c = p.Width() / 2.0;
             p.Circle(c, c, c - 3);
             p.FillVertical(P::AMBER, P::AMBER_DEEP, 3, p.Height() - 3);
             Check(p, c, c, c * 0.55, P::INK, 5);
         } },
        { UIPictures::TOAST_WRONG, [](Painter& p) {
             double c = p.Width() / 2.0;
             p.Circle(c, c, c - 3);
             p.FillVertical({ 0.78, 0.34, 0.40 }, { 0.55, 0.18, 0.24 }, 3, p.Height() - 3);
             Cross(p, c, c, c * 0.32, P::CREAM, 5);
         } },
        { UIPictures::DIALOG_BG, [](Painter& p) {
             // The panel's fine inner line runs 12 pixels from the edge. The diamonds, centred at
             // 24 with radius 5, begin at 19 and so sit clear inside it.
             p.Panel(3, 26);
             for (double x : { 24.0, p.Width() - 24.0 })
                 for (double y : { 24.0, p.Height() - 24.0 })
                     p.Diamond(x, y, 5, P::BRASS);
         } },
        { "Common/panel_frame", [](Painter& p) { p.Panel(3, 18); } },
        { UIPictures::BTN_SURE, [](Painter& p) { Pill(p, true); } },
        { "Common/btn_primary", [](Painter& p) { Pill(p, true); } },
        { UIPictures::BTN_CANCLE, [](Painter& p) { Pill(p, false); } },
        { "Common/btn_secondary", [](Painter& p) { Pill(p, false); } },
        { UIPictures::LOADING_MARK, [](Painter& p) {
             double c = p.Width() / 2.0, r = c - 12;
             cairo_t* cr = p.cr();
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             // A ring that brightens towards its head, so the spin reads at a glance.
             const int steps = 48;
             for (int i = 0; i < steps; ++i) {
                 // The ring covers 1.7 pi, or 306 degrees, clockwise from the top, and leaves a
                 // gap of 54. Split into 48 steps, an arc spans 6.375 degrees.
                 double a0 = -M_PI / 2 + i * (1.7 * M_PI / steps);
                 double a1 = a0 + 1.7 * M_PI / steps;
                 cairo_arc(cr, c, c, r, a0, a1);
                 // A separate stroke per arc is what lets the opacity climb, from 0.08 to about
                 // 0.98. It also clears the path, so the next arc starts fresh.
                 p.Stroke(P::AMBER, 9, 0.08 + 0.92 * i / steps);
             }
             // This is the end angle of the last arc, so the bright dot sits exactly on the ring's
             // head. Change the 1.7 here together with the one in the loop.
             double head = -M_PI / 2 + 1.7 * M_PI;
             p.Circle(c + r * std::cos(head), c + r * std::sin(head), 8);
             p.Set(P::CREAM);
             cairo_fill(cr);
             p.Circle(c, c, r - 20);
             p.Stroke(P::BRASS, 1.5, 0.35);
         } },
        { UIPictures::PARTICLE_DOT, [](Painter& p) {
             double c = p.Width() / 2.0;
             cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 0, c, c, c);
             // Both stops are white and only the opacity falls, so the rim fades out without
             // turning grey.
             cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
             cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
             cairo_set_source(p.cr(), g);
             cairo_paint(p.cr());
             cairo_pattern_destroy(g);
         } },
        { "Common/btn_back", [](Painter& p) {
             RoundButton(p, false);
             Chevron(p, p.Width() / 2.0 - 4, p.Height() / 2.0, p.Height() * 0.2, -1, P::AMBER, 5);
         } },
        { "Common/btn_close", [](Painter& p) {
             RoundButton(p, false);
             Cross(p, p.Width() / 2.0, p.Height() / 2.0, p.Width() * 0.15, P::AMBER, 4);
         } },
        { "Common/arrow_next", [](Painter& p) {
             double w = p.Width(), h = p.Height();
             cairo_t* cr = p.cr();
             cairo_move_to(cr, w * 0.2, h * 0.3);
             cairo_line_to(cr, w * 0.8, h * 0.3);
             // Cairo's y axis points down, so the corner at 0.78 h is the lower one and the
             // triangle points downwards.
             cairo_line_to(cr, w * 0.5, h * 0.78);
             cairo_close_path(cr);
             p.Set(P::AMBER);
             cairo_fill(cr);
         } },
        { "Common/arrow_left", [](Painter& p) { Chevron(p, p.Width() / 2.0, p.Height() / 2.0, p.Height() * 0.3, -1, P::AMBER, 6); } },
        { "Common/arrow_right", [](Painter& p) { Chevron(p, p.Width() / 2.0, p.Height() / 2.0, p.Height() * 0.3, 1, P::AMBER, 6); } },
        { "Common/toggle_on", [](Painter& p) {
             double w = p.Width(), h = p.Height();
             p.RoundRect(2, 2, w - 4, h - 4, (h - 4) / 2);
             p.FillVertical(P::AMBER, P::AMBER_DEEP, 2, h - 2);
             // The knob shares its centre with the track's rounded end. Its radius is h / 2 - 7
             // against the track's h / 2 - 2, which leaves an even 5 pixel margin; toggle_off
             // mirrors this at the left end.
             p.Circle(w - h / 2, h / 2, h / 2 - 7);
             p.Set(P::CREAM);
             cairo_fill(p.cr());
         } },
        { "Common/toggle_off", [](Painter& p) {
             double w = p.Width(), h = p.Height();
             p.RoundRect(2, 2, w - 4, h - 4, (h - 4) / 2);
             p.Set(P::INK);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::MUTED, 2);
             p.Circle(h / 2, h / 2, h / 2 - 7);
             p.Set(P::MUTED);
             cairo_fill(p.cr());
         } },
        { "Common/check_on", [](Painter& p) {
             p.RoundRect(4, 4, p.Width() - 8, p.Height() - 8, 8);
             p.FillVertical(P::AMBER, P::AMBER_DEEP, 4, p.Height() - 4);
             Check(p, p.Width() / 2.0, p.Height() / 2.0, p.Width() * 0.3, P::INK, 4);
         } },
        { "Common/check_off", [](Painter& p) {
             p.RoundRect(4, 4, p.Width() - 8, p.Height() - 8, 8);
             p.Set(P::INK, 0.8);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::BRASS, 2);
         } },
        // An option not picked carries dark text, a picked one light text.
        { "Common/option_bg_normal", [](Painter& p) {
             p.RoundRect(3, 3, p.Width() - 6, p.Height() - 6, 20);
             p.FillVertical({ 0.94, 0.92, 0.86, 0.96 }, { 0.84, 0.80, 0.71, 0.96 }, 3, p.Height() - 3, true);
             p.Stroke(P::BRASS, 2);
         } },
        { "Common/option_bg_selected", [](Painter& p) {
             p.RoundRect(3, 3, p.Width() - 6, p.Height() - 6, 20);
             p.FillVertical({ 0.25, 0.19, 0.13, 0.95 }, { 0.13, 0.11, 0.10, 0.95 }, 3, p.Height() - 3, true);
             p.Stroke(P::AMBER, 2.5);
         } },
        { "Common/red_point", [](Painter& p) {
             p.Circle(p.Width() / 2.0, p.Height() / 2.0, p.Width() / 2.0 - 2);
             p.Set(P::CRIMSON);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::CREAM, 1.5, 0.8);
         } },
        { "Common/dim_mask", [](Painter& p) {
             cairo_set_source_rgba(p.cr(), 0.02, 0.03, 0.06, 0.72);
             cairo_paint(p.cr());
         } },
        { "Read/read_acceleratel_btn", [](Painter& p) {
             RoundButton(p, false);
             double c = p.Width() / 2.0;
             Chevron(p, c - 10, c, 18, 1, P::AMBER, 5);
             Chevron(p, c + 12, c, 18, 1, P::AMBER, 5);
         } },
        { "Read/read_auto_normal_btn", [](Painter& p) {
             RoundButton(p, false);
             double c = p.Width() / 2.0;
             cairo_t* cr = p.cr();
             // Sweeps clockwise from -63 to 261 degrees, leaving a 36 degree gap near the top.
             // RoundButton's final stroke has cleared the path, so no line joins this arc to the
             // ring.
             cairo_arc(cr, c, c, 28, -M_PI * 0.35, M_PI * 1.45);
             p.Stroke(P::AMBER, 4);
             cairo_move_to(cr, c - 8, c - 13);
             cairo_line_to(cr, c + 14, c);
             cairo_line_to(cr, c - 8, c + 13);
             cairo_close_path(cr);
             p.Set(P::AMBER);
             cairo_fill(cr);
         } },
        { "Read/read_auto_selected_btn", [](Painter& p) {
             // Shown by whichever of auto and fast reading is running: tap to stop.
             RoundButton(p, true);
             double c = p.Width() / 2.0;
             // Two bars 10 wide, 12 apart and symmetric about the centre. RoundRect opens a new
             // sub-path for each, so one fill paints both.
             p.RoundRect(c - 16, c - 18, 10, 36, 3);
             p.RoundRect(c + 6, c - 18, 10, 36, 3);
             p.Set(P::INK);
             cairo_fill(p.cr());
         } },
        { "Read/wink_pic", [](Painter& p) {
             // Eyelids: black everywhere but an almond opening that widens as it is scaled.
             cairo_t* cr = p.cr();
             cairo_set_source_rgba(cr, 0, 0, 0, 1);
             cairo_paint(cr);
             // From here on drawing erases: the source's opacity decides how much of the existing
             // black is removed, and its colour no longer matters.
             cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
             for (int i = 0; i < 8; ++i) {
                 // The openings shrink from 0.30 to 0.216 of the width and from 0.16 to 0.09 of
                 // the height, all around one centre. A pass leaves 78% of the black, so where all
                 // eight overlap about 14% remains, and the edge softens in steps.
                 Eye(p, p.Width() / 2.0, p.Height() / 2.0, p.Width() * (0.30 - i * 0.012), p.Height() * (0.16 - i * 0.01));
                 cairo_set_source_rgba(cr, 0, 0, 0, 0.22);
                 cairo_fill(cr);
             }
             // The operator persists in the context, so anything drawn afterwards would still
             // erase if it were not put back.
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         } },
        { "Read/read_special_frame", [](Painter& p) {
             // A close-up's frame: a brass border with a fine inner line round a dark mount.
             double w = p.Width(), h = p.Height();
             p.RoundRect(4, 4, w - 8, h - 8, 14);
             p.FillVertical(P::INK_LIGHT, P::INK, 4, h - 4, true);
             p.Stroke(P::BRASS, 5);
             p.RoundRect(18, 18, w - 36, h - 36, 6);
             p.Stroke(P::AMBER, 1.5, 0.7);
         } },
        { "Read/read_key_words_refute_star", [](Painter& p) { Banner(p, "开始辩驳", P::CREAM); } },
        { "Read/read_key_words_refute_success", [](Painter& p) { Banner(p, "辩驳成功", P::AMBER); } },
        { "Read/read_key_words_refute_fail", [](Painter& p) { Banner(p, "辩驳失败", { 0.86, 0.42, 0.46 }); } },
        { "Read/pieces_success_prompt", [](Painter& p) { Banner(p, "推理成功", P::AMBER); } },
        { "Read/save_progress_top_label_name", [](Painter& p) { TitleLabel(p, "存档"); } },
        { "Read/read_progress_top_label_name", [](Painter& p) { TitleLabel(p, "读档"); } },
        { "Read/pieces_top_label_name", [](Painter& p) { TitleLabel(p, "记忆碎片"); } },
        { "Read/dialy_top_label_name", [](Painter& p) { TitleLabel(p, "日记"); } },
        { "Read/property_top_label_name", [](Painter& p) { TitleLabel(p, "属性"); } },
        { "Read/team_top_label_name", [](Painter& p) { TitleLabel(p, "制作团队"); } },
        { "Read/illustration_top_label_name", [](Painter& p) { TitleLabel(p, "人物图鉴"); } },
        { "Read/notes_top_label_name", [](Painter& p) { TitleLabel(p, "推理笔记"); } },
        { "Read/system_top_label_name", [](Painter& p) { TitleLabel(p, "系统"); } },
        { "Read/net_abnormal_icon", [](Painter& p) {
             double c = p.Width() / 2.0;
             cairo_t* cr = p.cr();
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             for (int i = 1; i <= 3; ++i) {
                 // Negative angles point up, so the arcs, from about -140 to -40 degrees, form a
                 // fan above the dot at c + 50. Stroking inside the loop stops cairo from joining
                 // one arc's end to the next one's start.
                 cairo_arc(cr, c, c + 50, 34.0 * i, -M_PI * 0.78, -M_PI * 0.22);
                 p.Stroke(P::MUTED, 10);
             }
             p.Circle(c, c + 50, 9);
             p.Set(P::MUTED);
             cairo_fill(cr);
             // The crimson slash comes last so that it crosses over the fan.
             cairo_move_to(cr, c - 80, c - 70);
             cairo_line_to(cr, c + 80, c + 90);
             p.Stroke(P::CRIMSON, 10);
         } },
        { "Read/pieces_blank_icon", [](Painter& p) {
             cairo_t* cr = p.cr();
             // Absolute pixels, not fractions of the canvas: the corners span x from 60 to 190 and
             // y from 50 to 200, so the canvas must be larger than that.
             double pts[3][6] = { { 60, 80, 120, 50, 110, 130 }, { 130, 60, 190, 100, 140, 140 }, { 80, 150, 150, 160, 110, 200 } };
             for (auto& t : pts) {
                 cairo_move_to(cr, t[0], t[1]);
                 cairo_line_to(cr, t[2], t[3]);
                 cairo_line_to(cr, t[4], t[5]);
                 cairo_close_path(cr);
                 p.Set(P::INK_LIGHT, 0.8);
                 cairo_fill_preserve(cr);
                 // A dash count of zero switches dashing off, so the outlines are solid.
                 cairo_set_dash(cr, nullptr, 0, 0);
                 p.Stroke(P::MUTED, 3);
             }
         } },
        { "Read/illustration_blank_icon", [](Painter& p) {
             double c = p.Width() / 2.0;
             cairo_t* cr = p.cr();
             p.Circle(c, c - 30, 42);
             // This source serves both fills. The head ends at c + 12 and the shoulders begin near
             // c + 39, so the translucent shapes never overlap and show no darker patch.
             p.Set(P::MUTED, 0.8);
             cairo_fill(cr);
             cairo_move_to(cr, c - 80, c + 95);
             cairo_curve_to(cr, c - 80, c + 20, c + 80, c + 20, c + 80, c + 95);
             cairo_close_path(cr);
             cairo_fill(cr);
             p.Text("?", c, c - 30, 52, P::INK, true);
         } },
        { "Read/ending_wwdx_title", [](Painter& p) { EndingTitle(p, "未完待续", P::CREAM); } },
        { "Read/ending_otherend_title", [](Painter& p) { EndingTitle(p, "支线结局", P::AMBER); } },
        { "Read/ending_end_title", [](Painter& p) { EndingTitle(p, "全剧终", P::AMBER); } },
        { "Read/ending_dead_title", [](Painter& p) { EndingTitle(p, "死亡结局", { 0.84, 0.30, 0.32 }); } },
        { "Read/ending_failure_title", [](Painter& p) { EndingTitle(p, "冒险失败", P::MUTED); } },
        { "Read/ending_dead_bg", [](Painter& p) {
             Background(p, { 0.16, 0.03, 0.05 }, { 0.04, 0.01, 0.02 }, 0.85);
             // The rain follows the vignette inside Background, so streaks near the corners are
             // not darkened by it.
             Rain(p, 0.10, 3);
         } },
        { "Read/ending_failure_bg", [](Painter& p) {
             Background(p, { 0.16, 0.18, 0.22 }, { 0.05, 0.06, 0.08 }, 0.8);
             Skyline(p, P::INK, 0.9);
         } },
        { "Read/main_interface_bg", [](Painter& p) {
             Background(p, { 0.10, 0.14, 0.23 }, P::INK, 0.7);
             // The skyline hides the gradient behind it, the rain then falls in front of the
             // buildings, and the windows come last so that no streak crosses them.
             Skyline(p, { 0.03, 0.04, 0.07 }, 1);
             Rain(p, 0.12, 11);
             // A lit window or two in the dark city.
             cairo_rectangle(p.cr(), p.Width() * 0.31, p.Height() * 0.62, 6, 9);
             cairo_rectangle(p.cr(), p.Width() * 0.72, p.Height() * 0.58, 6, 9);
             p.Set(P::AMBER, 0.9);
             cairo_fill(p.cr());
         } },
        // Speaker boxes: dark for the lead (light name), light for everyone else (dark name).
        { "Read/read_name_box_lead", [](Painter& p) {
             double w = p.Width(), h = p.Height();
             p.RoundRect(3, 3, w - 6, h - 6, 26);
             p.FillVertical(P::INK_LIGHT, P::INK, 3, h - 3, true);
             p.Stroke(P::BRASS, 2.5);
         } },
        { "Read/read_name_box_other", [](Painter& p) {
             double w = p.Width(), h = p.Height();
             p.RoundRect(3, 3, w - 6, h - 6, 26);
             p.FillVertical(P::AMBER, P::BRASS, 3, h - 3, true);
             p.Stroke(P::AMBER_DEEP, 2.5);
         } },
        { "Read/property_love_box", [](Painter& p) { AttrBox(p, true); } },
        { "Read/property_spiritl_box", [](Painter& p) { AttrBox(p, false); } },
        { "Read/property_love_bg", [](Painter& p) { AttrBar(p, P::CRIMSON); } },
        { "Read/property_spiritl_bg", [](Painter& p) { AttrBar(p, P::AMBER); } },
        { "Read/system_logout_icon", [](Painter& p) {
             RoundButton(p, false);
             double c = p.Width() / 2.0;
             cairo_t* cr = p.cr();
             cairo_rectangle(cr, c - 20, c - 20, 22, 40);
             p.Stroke(P::AMBER, 3.5);
             cairo_move_to(cr, c - 4, c);
             cairo_line_to(cr, c + 22, c);
             p.Stroke(P::AMBER, 3.5);
             // The chevron's tip lies at c + 18 + 0.5 * 8 = c + 22, exactly where the arrow's
             // shaft ends.
             Chevron(p, c + 18, c, 8, 1, P::AMBER, 3.5);
         } },
        { "Read/read_top_menu_debris", [](Painter& p) {
             // Three shards of a broken clue.
             RoundButton(p, false);
             cairo_t* cr = p.cr();
             double c = p.Width() / 2.0;
             // Corners are offsets from the centre and lie within 25 pixels of it, so the button's
             // disc has to be larger than that to hold them.
             double shards[3][6] = { { -22, -8, -4, -22, -6, 4 }, { 2, -20, 22, -6, 4, 6 }, { -14, 10, 12, 10, -2, 24 } };
             for (auto& t : shards) {
                 cairo_move_to(cr, c + t[0], c + t[1]);
                 cairo_line_to(cr, c + t[2], c + t[3]);
                 cairo_line_to(cr, c + t[4], c + t[5]);
                 cairo_close_path(cr);
                 p.Set(P::AMBER, 0.85);
                 cairo_fill_preserve(cr);
                 p.Stroke(P::CREAM, 1.2, 0.6);
             }
         } },
        { "Read/read_top_menu_dialy", [](Painter& p) {
             // An open book.
             RoundButton(p, false);
             cairo_t* cr = p.cr();
             double c = p.Width() / 2.0;
             // One pass draws the left page and the other its mirror image, both starting at the
             // spine. The spine is stroked again after the loop, over the two pages' inner edges.
             for (double side : { -1.0, 1.0 }) {
                 cairo_move_to(cr, c, c - 14);
                 cairo_curve_to(cr, c + side * 8, c - 20, c + side * 18, c - 20, c + side * 24, c - 16);
                 cairo_line_to(cr, c + side * 24, c + 18);
                 cairo_curve_to(cr, c + side * 18, c + 14, c + side * 8, c + 14, c, c + 20);
                 cairo_close_path(cr);
                 p.Stroke(P::AMBER, 3);
             }
             cairo_move_to(cr, c, c - 14);
             cairo_line_to(cr, c, c + 20);
             p.Stroke(P::AMBER, 2);
         } },
        { "Read/read_top_menu_map", [](Painter& p) {
             // Head and shoulders of a character.
             RoundButton(p, false);
             cairo_t* cr = p.cr();
             double c = p.Width() / 2.0;
             p.Circle(c, c - 9, 10);
             p.Set(P::AMBER);
             cairo_fill(cr);
             cairo_move_to(cr, c - 22, c + 24);
             cairo_curve_to(cr, c - 22, c + 2, c + 22, c + 2, c + 22, c + 24);
             cairo_close_path(cr);
             // The amber source set for the head is still in force. The shoulders peak about 7.5
             // below the centre and the head ends 1 below it, so a narrow gap separates them.
             cairo_fill(cr);
         } },
        { "Read/read_top_menu_attr", [](Painter& p) {
             RoundButton(p, false);
             double c = p.Width() / 2.0;
             Heart(p, c, c + 3, 18);
             p.Set(P::CRIMSON, 0.85);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::AMBER, 2.5);
         } },
        { "Read/read_top_menu_system", [](Painter& p) {
             // Three bars: the menu.
             RoundButton(p, false);
             cairo_t* cr = p.cr();
             double c = p.Width() / 2.0;
             // Set after RoundButton, so it affects the bars alone. The three lines gather as
             // separate sub-paths and are painted by the one stroke after the loop.
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             for (double dy : { -12.0, 0.0, 12.0 }) {
                 cairo_move_to(cr, c - 18, c + dy);
                 cairo_line_to(cr, c + 18, c + dy);
             }
             p.Stroke(P::AMBER, 4);
         } },
        { "Read/ChapterSplash/chapter_cover_light", [](Painter& p) {
             // A wide soft glow behind the chapter's title.
             cairo_t* cr = p.cr();
             double w = p.Width(), h = p.Height();
             cairo_save(cr);
             cairo_translate(cr, w / 2, h / 2);
             // Stretches the round glow into an ellipse that touches the canvas edges: at 800 by
             // 200 the scale is 4, so the radius of 100 becomes 400 horizontally.
             cairo_scale(cr, w / h, 1);
             cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, h / 2);
             cairo_pattern_add_color_stop_rgba(glow, 0, P::AMBER.r, P::AMBER.g, P::AMBER.b, 0.55);
             cairo_pattern_add_color_stop_rgba(glow, 0.5, P::BRASS.r, P::BRASS.g, P::BRASS.b, 0.2);
             cairo_pattern_add_color_stop_rgba(glow, 1, P::BRASS.r, P::BRASS.g, P::BRASS.b, 0);
             cairo_set_source(cr, glow);
             cairo_paint(cr);
             cairo_pattern_destroy(glow);
             // Undoes the translation and scaling, which would otherwise distort any drawing that
             // followed.
             cairo_restore(cr);
         } },
        { "Read/weather_rain", [](Painter& p) {
             // One streak: faint at its tail (top), bright at its head (bottom).
             cairo_t* cr = p.cr();
             double w = p.Width(), h = p.Height();
             cairo_pattern_t* streak = cairo_pattern_create_linear(0, 0, 0, h);
             cairo_pattern_add_color_stop_rgba(streak, 0, 1, 1, 1, 0);
             cairo_pattern_add_color_stop_rgba(streak, 1, 1, 1, 1, 0.9);
             // The streak fills the middle half of the width, leaving a transparent quarter on
             // either side.
             cairo_rectangle(cr, w * 0.25, 0, w * 0.5, h);
             cairo_set_source(cr, streak);
             cairo_fill(cr);
             cairo_pattern_destroy(streak);
         } },
        { "Read/weather_snow", [](Painter& p) {
             // A soft flake with a brighter core.
             double c = p.Width() / 2.0;
             cairo_pattern_t* g = cairo_pattern_create_radial(c, c, 0, c, c, c);
             cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
             cairo_pattern_add_color_stop_rgba(g, 0.35, 1, 1, 1, 0.8);
             cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
             cairo_set_source(p.cr(), g);
             cairo_paint(p.cr());
             cairo_pattern_destroy(g);
         } },
        { "Read/Ask/read_ask_stone", [](Painter& p) {
             // An answer stone: a dark faceted shard with a brass edge.
             double w = p.Width(), h = p.Height();
             cairo_t* cr = p.cr();
             cairo_move_to(cr, 26, 6);
             cairo_line_to(cr, w - 40, 4);
             cairo_line_to(cr, w - 4, h * 0.42);
             cairo_line_to(cr, w - 22, h - 6);
             cairo_line_to(cr, 36, h - 4);
             cairo_line_to(cr, 4, h * 0.55);
             cairo_close_path(cr);
             // The path is kept for the brass edge below, which must follow the same six corners.
             p.FillVertical(P::INK_LIGHT, P::INK, 4, h - 4, true);
             p.Stroke(P::BRASS, 3);
             // A pale facet across the top, so the stone reads as cut.
             cairo_move_to(cr, 30, 12);
             cairo_line_to(cr, w - 46, 10);
             cairo_line_to(cr, w - 70, h * 0.36);
             cairo_line_to(cr, 48, h * 0.40);
             cairo_close_path(cr);
             p.Set(P::CREAM, 0.08);
             cairo_fill(cr);
         } },
        { "Read/Ask/read_ask_point_hadnot", [](Painter& p) {
             double c = p.Width() / 2.0;
             p.Circle(c, c, c - 8);
             p.Set(P::INK, 0.8);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::MUTED, 3);
         } },
        { "Read/Ask/read_ask_point_selecting", [](Painter& p) {
             double c = p.Width() / 2.0;
             // The faint disc is 6 pixels larger in radius than the solid one drawn over it, so it
             // shows as a halo around the selected point.
             p.Circle(c, c, c - 3);
             p.Set(P::AMBER, 0.3);
             cairo_fill(p.cr());
             p.Circle(c, c, c - 9);
             p.FillVertical(P::AMBER, P::AMBER_DEEP, 9, p.Height() - 9, true);
             p.Stroke(P::CREAM, 2.5);
         } },
        { "Read/Ask/read_ask_point_selected", [](Painter& p) {
             double c = p.Width() / 2.0;
             p.Circle(c, c, c - 6);
             p.Set(P::CHARCOAL, 0.95);
             cairo_fill_preserve(p.cr());
             p.Stroke(P::BRASS, 3);
         } },
        { "Read/Ask/read_ask_point_right", [](Painter& p) {
             double c = p.Width() / 2.0;
             Check(p, c, c, c * 0.8, { 0.45, 0.80, 0.36 }, 6);
         } },
        { "Read/Ask/read_ask_point_wrong", [](Painter& p) {
             double c = p.Width() / 2.0;
             Cross(p, c, c, c * 0.5, { 0.88, 0.30, 0.30 }, 6);
         } },
        { "Read/Ask/read_ask_time_back", [](Painter& p) {
             // A white frame (tinted by the clock's colour) round a dark face,
             // so the digits stay readable whatever the tint.
             double w = p.Width(), h = p.Height();
             p.RoundRect(3, 3, w - 6, h - 6, 28);
             p.Set({ 1, 1, 1 }, 1);
             cairo_fill(p.cr());
             // Covers all but an 11 pixel white border, since the inner box starts at 14 and the
             // outer one at 3.
             p.RoundRect(14, 14, w - 28, h - 28, 20);
             p.Set(P::INK, 1);
             cairo_fill(p.cr());
         } },
        { "Read/Ask/read_ask_tip_btn", [](Painter& p) {
             // The hint: a round button with a lamp's flame.
             RoundButton(p, false);
             double w = p.Width(), h = p.Height();
             cairo_t* cr = p.cr();
             cairo_move_to(cr, w / 2, h * 0.24);
             // The second curve mirrors the first about w / 2: its control points at 0.34 and 0.30
             // of the width answer 0.66 and 0.70.
             cairo_curve_to(cr, w * 0.70, h * 0.45, w * 0.66, h * 0.66, w / 2, h * 0.70);
             cairo_curve_to(cr, w * 0.34, h * 0.66, w * 0.30, h * 0.45, w / 2, h * 0.24);
             cairo_close_path(cr);
             p.FillVertical(P::CREAM, P::AMBER, h * 0.24, h * 0.70);
             cairo_move_to(cr, w * 0.40, h * 0.78);
             cairo_line_to(cr, w * 0.60, h * 0.78);
             cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
             p.Stroke(P::BRASS, 4);
         } },
    };
    return drawings;
}

// Handles names made of a known prefix and a number, which the table cannot list one by one. The
// prefixes are tried in turn, and false means that none matched and nothing was drawn.
bool DrawNumbered(const std::string& name, Painter& p)
{
    auto number = [&name](const char* prefix) -> int {
        std::string_view pre = prefix;
        // A bare prefix counts as no match, so at least one character follows it when the number
        // is parsed.
        if (name.size() <= pre.size() || name.compare(0, pre.size(), pre) != 0)
            return -1;
        // The remainder must start with a number, because std::stoi throws if it finds none or if
        // the value does not fit an int. Text after the digits is ignored, and a negative result
        // fails the n >= 0 tests below.
        return std::stoi(name.substr(pre.size()));
    };
    if (int n = number(UIPictures::CHAPTER_NUMBER_PREFIX); n >= 0) {
        // Zero stands for the prologue and has a word of its own; 12 gives "第十二章".
        std::string text = n == 0 ? "序章" : "第" + PictureBook::ChineseNumber(n) + "章";
        double w = p.Width(), h = p.Height();
        double tw = p.TextWidth(text, h * 0.5, true);
        p.Text(text, w / 2, h / 2, h * 0.5, P::CREAM, true);
        p.Diamond(w / 2 - tw / 2 - 24, h / 2, 6, P::BRASS);
        p.Diamond(w / 2 + tw / 2 + 24, h / 2, 6, P::BRASS);
        return true;
    }
    if (int n = number(UIPictures::ASK_DIGIT_PREFIX); n >= 0) {
        Digit(p, std::to_string(n), p.Height() * 0.9, P::AMBER);
        return true;
    }
    if (int n = number(UIPictures::COUNTDOWN_PREFIX); n >= 0) {
        double c = p.Width() / 2.0;
        p.Circle(c, c, c - 8);
        p.Set(P::INK, 0.85);
        cairo_fill_preserve(p.cr());
        p.Stroke(P::BRASS, 4);
        Digit(p, std::to_string(n), p.Height() * 0.62, P::AMBER);
        return true;
    }
    return false;
}

} // namespace

// Writes 1 to 99 in Chinese numerals. Anything outside that range, zero included, comes back in
// ordinary digits.
std::string PictureBook::ChineseNumber(int n)
{
    static const char* digits[] = { "零", "一", "二", "三", "四", "五", "六", "七", "八", "九" };
    if (n <= 0 || n >= 100)
        return std::to_string(n);
    if (n < 10)
        return digits[n];
    // A leading one is left out before the ten and a trailing zero is never written: 12 gives
    // "十二", 20 gives "二十" and 35 gives "三十五".
    std::string out = n / 10 == 1 ? "" : digits[n / 10];
    out += "十";
    if (n % 10)
        out += digits[n % 10];
    return out;
}

// The table takes precedence over the numbered names. True means the name was recognised and its
// drawing ran; cairo errors are not reported here. Use a fresh Painter for each picture, since
// neither the canvas nor the context is reset first.
bool PictureBook::Draw(const std::string& name, Painter& p)
{
    auto& drawings = Drawings();
    if (auto it = drawings.find(name); it != drawings.end()) {
        it->second(p);
        return true;
    }
    return DrawNumbered(name, p);
}
