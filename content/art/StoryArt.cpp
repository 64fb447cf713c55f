// storyart: draws every picture of the sample story — backgrounds, props,
// close-ups, the main menu's character and fog, the character rigs (zip
// packages with "SpineObj" and their part pictures) and the frames of the
// two videos. Everything is drawn from code
// with a fixed random seed, so the output is the same on every build.
//
//   storyart FILESCACHE_DIR FRAMES_DIR RIG_EXTENSION
#include <cairo.h>
#include <zip.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tiny deterministic generator: the pictures must not change between builds.
struct Random {
    // Set to the seed at construction and replaced by each draw, so the same seed and the same
    // order of calls give the same numbers.
    uint32_t state;
    double Next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. The low 8 bits are
        // dropped and the other 24 become a fraction from 0 up to, but not including, 1.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24);
    }
    // Takes one draw and stretches it from a towards b: a draw of 0.5 in Range(10, 26) gives 18.
    // Adding or removing a call shifts the values that follow it, and so changes the rest of the
    // picture.
    double Range(double a, double b) { return a + (b - a) * Next(); }
};

struct Rgb {
    // Channels run from 0 to 1, as cairo expects them.
    double r, g, b;
};

// Sets the colour and paints nothing: the caller still has to fill or stroke its path.
void Fill(cairo_t* cr, Rgb c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void VerticalGradient(cairo_t* cr, int w, int h, Rgb top, Rgb bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    // cairo_set_source holds its own reference, so this gives back just the one from the creation.
    cairo_pattern_destroy(p);
}

// The opacity falls from `alpha` at the centre to 0 at `radius`, so the edge of the disc does not
// show. The arc would join on to an unfinished path, so callers fill or stroke theirs first. The
// glow pattern stays set as the source afterwards, and the next shape has to choose its own
// colour.
void Glow(cairo_t* cr, double x, double y, double radius, Rgb c, double alpha)
{
    cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, x, y, radius, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

// Draws short slanted strokes at places taken from the seed. The same seed repeats the same drops,
// and the video frames pass a different one per frame to make the rain move. Drops starting near
// the bottom run past the edge, where cairo cuts them off.
void Rain(cairo_t* cr, int w, int h, uint32_t seed, int drops, double alpha)
{
    Random rnd { seed };
    cairo_set_line_width(cr, 1.2);
    for (int i = 0; i < drops; ++i) {
        double x = rnd.Range(0, w), y = rnd.Range(0, h), len = rnd.Range(10, 26);
        cairo_set_source_rgba(cr, 0.75, 0.8, 0.9, alpha * rnd.Range(0.4, 1.0));
        cairo_move_to(cr, x, y);
        // A drop of length 20 ends 5 to the left and 20 below its start, so the whole shower leans
        // the same way.
        cairo_line_to(cr, x - len * 0.25, y + len);
        cairo_stroke(cr);
    }
}

// Lays 14 soft bands of 80 pixels over the lower part: on a height of 540 their middles fall
// between 162 and 540. `alpha` is the strength at the middle of a single band, and bands that
// overlap add up to thicker fog.
void Fog(cairo_t* cr, int w, int h, uint32_t seed, double alpha)
{
    Random rnd { seed };
    for (int i = 0; i < 14; ++i) {
        double y = rnd.Range(h * 0.3, h);
        cairo_pattern_t* p = cairo_pattern_create_linear(0, y - 40, 0, y + 40);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.7, 0.75, 0.8, 0);
        cairo_pattern_add_color_stop_rgba(p, 0.5, 0.7, 0.75, 0.8, alpha);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.7, 0.75, 0.8, 0);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, y - 40, w, 80);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

// Angles are counted clockwise from twelve o'clock, so x takes the sine and y the negative cosine,
// because y grows downwards. The rim, the marks and both hands share the `rim` colour, which is
// set once after the face is filled.
void ClockFace(cairo_t* cr, double x, double y, double r, double hour, double minute, Rgb rim, Rgb face)
{
    Fill(cr, face);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    // The circle is kept after the fill because the rim strokes the same path.
    cairo_fill_preserve(cr);
    Fill(cr, rim);
    // Widths follow the radius but stop at a lower limit, so small clocks keep visible lines: a
    // radius of 10 would give 0.8 and gets 1.
    cairo_set_line_width(cr, std::max(1.0, r * 0.08));
    cairo_stroke(cr);
    // The twelve marks are gathered into one path and stroked together after the loop, with the
    // thinner width set there.
    for (int i = 0; i < 12; ++i) {
        double a = i * kPi / 6;
        cairo_move_to(cr, x + std::sin(a) * r * 0.8, y - std::cos(a) * r * 0.8);
        cairo_line_to(cr, x + std::sin(a) * r * 0.92, y - std::cos(a) * r * 0.92);
    }
    cairo_set_line_width(cr, std::max(1.0, r * 0.04));
    cairo_stroke(cr);
    // The hour hand moves on with the minutes: 9:05 puts it at 272.5 degrees and the minute hand
    // at 30.
    double ha = (hour + minute / 60.0) * kPi / 6, ma = minute * kPi / 30;
    cairo_set_line_width(cr, std::max(1.5, r * 0.07));
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + std::sin(ha) * r * 0.5, y - std::cos(ha) * r * 0.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, std::max(1.0, r * 0.045));
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + std::sin(ma) * r * 0.75, y - std::cos(ma) * r * 0.75);
    cairo_stroke(cr);
}

// The outline is made of 2 * teeth arcs that alternate between the full radius and 0.86 of it.
// cairo_arc draws a line from the end of one arc to the start of the next, and these lines are the
// flanks of the teeth. With 24 teeth there are 48 arcs of 7.5 degrees.
void Gear(cairo_t* cr, double x, double y, double r, int teeth, double turn, Rgb c)
{
    // The save and restore also contain the fill rule, line width and colour set below, so they do
    // not leak into later shapes.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, turn);
    cairo_new_path(cr);
    for (int i = 0; i < teeth * 2; ++i) {
        double a0 = i * kPi / teeth, a1 = (i + 1) * kPi / teeth;
        double rr = (i % 2 == 0) ? r : r * 0.86;
        cairo_arc(cr, 0, 0, rr, a0, a1);
    }
    cairo_close_path(cr);
    // Without a new sub-path a line would join the rim to the hole.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, 0, 0, r * 0.35, 2 * kPi, 0);
    // With the even-odd rule the inner circle stays open, and what was drawn behind the gear shows
    // through it.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Fill(cr, c);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// `y` is the baseline and not the top of the text. When centred, `x` is the middle of the inked
// part; otherwise it is where the text starts.
void Text(cairo_t* cr, const std::string& text, double x, double y, double size, Rgb c, bool centred = true)
{
    cairo_select_font_face(cr, "Noto Serif CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    Fill(cr, c);
    // The bearing is the gap between the pen and the first ink, so it is taken off too. With a
    // width of 100, a bearing of 4 and x at 480 the pen starts at 426, and the ink runs from 430
    // to 530.
    cairo_move_to(cr, centred ? x - ext.width / 2 - ext.x_bearing : x, y);
    cairo_show_text(cr, text.c_str());
}

// `height` reaches up to the eaves, and the pointed roof adds 0.9 of the width on top. With a base
// at 540, a width of 140 and a height of 380 the eaves are at 160, the tip at 34 and the clock's
// centre at 223. The hands stand at twelve.
void Tower(cairo_t* cr, double cx, double baseY, double width, double height, bool lit)
{
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.08);
    cairo_move_to(cr, cx - width / 2, baseY);
    cairo_line_to(cr, cx - width / 2, baseY - height);
    cairo_line_to(cr, cx, baseY - height - width * 0.9);
    cairo_line_to(cr, cx + width / 2, baseY - height);
    cairo_line_to(cr, cx + width / 2, baseY);
    cairo_close_path(cr);
    cairo_fill(cr);
    double fy = baseY - height + width * 0.45;
    // Drawn before the clock face, so the light shows around the face and not over it.
    if (lit)
        Glow(cr, cx, fy, width * 1.1, { 1.0, 0.85, 0.5 }, 0.35);
    ClockFace(cr, cx, fy, width * 0.33, 0, 0, { 0.2, 0.15, 0.1 }, lit ? Rgb { 0.95, 0.88, 0.65 } : Rgb { 0.5, 0.5, 0.45 });
}

// Makes the missing parent folders first, since cairo does not create them. A folder that cannot
// be made throws, while a failed PNG write returns false.
bool WritePng(cairo_surface_t* s, const fs::path& path)
{
    fs::create_directories(path.parent_path());
    return cairo_surface_write_to_png(s, path.string().c_str()) == CAIRO_STATUS_SUCCESS;
}

using Painter = std::function<void(cairo_t*, int, int)>;

// Draws one picture and writes it to `path`. The opaque format has no alpha channel and starts out
// black; the transparent one starts clear and keeps whatever the painter leaves unpainted
// see-through. A failed write is reported here and returned, so the caller can go on with the next
// picture.
bool Picture(const fs::path& path, int w, int h, const Painter& paint, bool transparent = false)
{
    cairo_surface_t* s = cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    paint(cr, w, h);
    cairo_destroy(cr);
    bool ok = WritePng(s, path);
    cairo_surface_destroy(s);
    if (!ok)
        std::fprintf(stderr, "storyart: cannot write %s\n", path.string().c_str());
    return ok;
}

// Gives the PNG as bytes in memory, for packing into a rig. The surface has an alpha channel
// because the parts are laid over one another.
std::string PngBytes(int w, int h, const Painter& paint)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    paint(cr, w, h);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        s,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // cairo delivers the PNG in pieces, so each piece is appended. The string travels
            // through the closure pointer, since a lambda with captures could not be passed to
            // this C function.
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(s);
    return bytes;
}

// ---- scenes ---------------------------------------------------------------

void OfficeRain(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.10, 0.11, 0.15 }, { 0.05, 0.05, 0.07 });
    // Window with the rainy night outside.
    cairo_rectangle(cr, w * 0.55, h * 0.12, w * 0.32, h * 0.5);
    cairo_set_source_rgb(cr, 0.12, 0.16, 0.24);
    cairo_fill(cr);
    // The clip holds the street light and the rain inside the window; the rain itself is spread
    // over the whole picture. The restore has to come before the frame and the desk, which would
    // otherwise be clipped as well.
    cairo_save(cr);
    cairo_rectangle(cr, w * 0.55, h * 0.12, w * 0.32, h * 0.5);
    cairo_clip(cr);
    Glow(cr, w * 0.75, h * 0.3, 60, { 0.9, 0.8, 0.5 }, 0.4);
    Rain(cr, w, h, 7, 400, 0.5);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.2, 0.14, 0.1);
    cairo_set_line_width(cr, 8);
    // Stroked after the clip is gone, so the frame keeps its full width of 8, half of it outside
    // the glass. The upright at 0.71 is the middle of the window, 0.55 plus half of 0.32.
    cairo_rectangle(cr, w * 0.55, h * 0.12, w * 0.32, h * 0.5);
    cairo_move_to(cr, w * 0.71, h * 0.12);
    cairo_line_to(cr, w * 0.71, h * 0.62);
    cairo_stroke(cr);
    // Desk and lamp.
    cairo_set_source_rgb(cr, 0.18, 0.11, 0.07);
    cairo_rectangle(cr, 0, h * 0.72, w, h * 0.28);
    cairo_fill(cr);
    Glow(cr, w * 0.25, h * 0.62, 220, { 1.0, 0.75, 0.4 }, 0.45);
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.15);
    cairo_move_to(cr, w * 0.2, h * 0.6);
    cairo_line_to(cr, w * 0.3, h * 0.6);
    cairo_line_to(cr, w * 0.27, h * 0.52);
    cairo_line_to(cr, w * 0.23, h * 0.52);
    cairo_close_path(cr);
    cairo_fill(cr);
    ClockFace(cr, w * 0.18, h * 0.22, 40, 9, 5, { 0.4, 0.3, 0.2 }, { 0.85, 0.8, 0.7 });
}

// Painted from back to front: sky, tower, houses, road, lamps, then fog and rain over everything.
void StreetRain(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.06, 0.07, 0.12 }, { 0.12, 0.12, 0.16 });
    Tower(cr, w * 0.5, h * 0.62, 50, 230, true);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 4; ++i) {
            // Houses step inwards from both edges and get lower towards the middle: their tops go
            // from 0.2 to 0.47 of the height. They reach down to the bottom edge, and the road
            // painted next covers the part below 0.62.
            double x = side == 0 ? w * (0.05 + i * 0.1) : w * (0.95 - i * 0.1);
            double top = h * (0.2 + i * 0.09);
            cairo_set_source_rgb(cr, 0.04, 0.04, 0.06);
            cairo_rectangle(cr, side == 0 ? x - 60 : x - 20, top, 80, h - top);
            cairo_fill(cr);
        }
    // Wet road and gas lamps with their reflections.
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.1);
    cairo_rectangle(cr, 0, h * 0.62, w, h * 0.38);
    cairo_fill(cr);
    // Each lamp's post ends where the road begins. The second, weaker glow on the road below is
    // its reflection.
    for (int i = 0; i < 3; ++i) {
        double x = w * (0.25 + i * 0.25), y = h * (0.42 + i * 0.03);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
        cairo_rectangle(cr, x - 3, y, 6, h * 0.62 - y);
        cairo_fill(cr);
        Glow(cr, x, y, 70, { 1.0, 0.8, 0.45 }, 0.6);
        Glow(cr, x, h * 0.8, 50, { 1.0, 0.8, 0.45 }, 0.18);
    }
    Fog(cr, w, h, 11, 0.12);
    Rain(cr, w, h, 3, 700, 0.45);
}

// Also the ground of the share card and of the bell video's frames, so a change here shows in
// those as well.
void TowerOutside(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.03, 0.04, 0.09 }, { 0.1, 0.11, 0.16 });
    // The seed is fixed, so the stars keep their places from one video frame to the next.
    Random rnd { 5 };
    for (int i = 0; i < 80; ++i) {
        cairo_set_source_rgba(cr, 1, 1, 1, rnd.Range(0.2, 0.7));
        cairo_arc(cr, rnd.Range(0, w), rnd.Range(0, h * 0.4), rnd.Range(0.5, 1.4), 0, 2 * kPi);
        cairo_fill(cr);
    }
    // The tower stands on the bottom edge, and the door is placed against that edge too.
    Tower(cr, w * 0.5, h, 140, 380, true);
    cairo_set_source_rgb(cr, 0.25, 0.18, 0.1);
    cairo_rectangle(cr, w * 0.5 - 22, h - 70, 44, 70);
    cairo_fill(cr);
    Glow(cr, w * 0.5, h - 40, 40, { 1, 0.7, 0.3 }, 0.3);
    Fog(cr, w, h, 17, 0.18);
}

void ClockRoom(cairo_t* cr, int w, int h)
{
    // The gears are laid over the gradient in this order, so a later one would cover an earlier
    // one where they meet.
    VerticalGradient(cr, w, h, { 0.14, 0.1, 0.07 }, { 0.05, 0.04, 0.03 });
    Gear(cr, w * 0.72, h * 0.42, 170, 24, 0.1, { 0.55, 0.42, 0.2 });
    Gear(cr, w * 0.42, h * 0.3, 90, 14, 0.3, { 0.5, 0.38, 0.18 });
    Gear(cr, w * 0.5, h * 0.7, 60, 10, 0.0, { 0.45, 0.35, 0.16 });
    Glow(cr, w * 0.15, h * 0.2, 200, { 0.9, 0.8, 0.6 }, 0.25);
    // The door on the left with its bolt.
    cairo_set_source_rgb(cr, 0.2, 0.13, 0.08);
    cairo_rectangle(cr, w * 0.04, h * 0.3, w * 0.16, h * 0.7);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.75, 0.6, 0.3);
    // The bolt runs from 0.16 to 0.22 of the width, past the door's edge at 0.2, so it reads as
    // pushed across the gap.
    cairo_rectangle(cr, w * 0.16, h * 0.6, w * 0.06, 10);
    cairo_fill(cr);
}

void Attic(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.06, 0.05, 0.04 }, { 0.02, 0.02, 0.02 });
    cairo_set_source_rgb(cr, 0.16, 0.11, 0.07);
    // Five beams fan out from one point above the picture to 0, 0.25, 0.5, 0.75 and 1 of the
    // width. The divisor is 4.0 because whole-number division would put the first four at 0.
    for (int i = 0; i < 5; ++i) {
        cairo_move_to(cr, w * 0.5, -20);
        cairo_line_to(cr, w * (i / 4.0), h * 0.35);
        cairo_set_line_width(cr, 18);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 0, h * 0.35, w, 22);
    cairo_fill(cr);
    // A shaft of light through the roof.
    cairo_pattern_t* p = cairo_pattern_create_linear(w * 0.6, 0, w * 0.45, h);
    // The gradient follows the slant of the shaft, so the light fades out on its way down to the
    // floor.
    cairo_pattern_add_color_stop_rgba(p, 0, 0.9, 0.9, 0.8, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.9, 0.9, 0.8, 0);
    cairo_set_source(cr, p);
    cairo_move_to(cr, w * 0.58, 0);
    cairo_line_to(cr, w * 0.66, 0);
    cairo_line_to(cr, w * 0.55, h);
    cairo_line_to(cr, w * 0.38, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // The pendulum.
    cairo_set_source_rgb(cr, 0.6, 0.48, 0.25);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, w * 0.3, h * 0.36);
    cairo_line_to(cr, w * 0.36, h * 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, w * 0.36, h * 0.8, 26, 0, 2 * kPi);
    cairo_fill(cr);
}

// Draws the depth with one vanishing point: the two side walls are four-sided shapes that run from
// the picture's edges to a small opening of 80 by 60 around it. What they leave uncovered stays
// the dark colour painted first.
void Corridor(cairo_t* cr, int w, int h)
{
    cairo_set_source_rgb(cr, 0.04, 0.03, 0.03);
    cairo_paint(cr);
    double vx = w * 0.5, vy = h * 0.48;
    Rgb wall { 0.2, 0.14, 0.09 };
    Fill(cr, wall);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, vx - 40, vy - 30);
    cairo_line_to(cr, vx - 40, vy + 30);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    // A little darker than the left wall, so the two sides do not look alike.
    Fill(cr, { 0.17, 0.12, 0.08 });
    cairo_move_to(cr, w, 0);
    cairo_line_to(cr, vx + 40, vy - 30);
    cairo_line_to(cr, vx + 40, vy + 30);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    for (int i = 1; i < 6; ++i) {
        // `t` goes from the near edge to the far opening, and both ends of the seam slide along
        // the slanted edges of the left wall. At t = 0.5 and a height of 540 the seam runs from
        // 114.6 to 414.6.
        double t = i / 6.0;
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, (vx - 40) * t, (vy - 30) * t);
        cairo_line_to(cr, (vx - 40) * t, h - (h - vy - 30) * t);
        cairo_stroke(cr);
    }
    // A wide warm glow comes first and a small bright one over it, which gives the light a hot
    // centre.
    Glow(cr, vx, vy, 160, { 1.0, 0.72, 0.35 }, 0.7);
    Glow(cr, vx, vy, 30, { 1.0, 0.9, 0.7 }, 0.9);
}

// Covers the wall with 36 clocks, each with its own size, offset and time from the fixed seed. The
// spacing is in pixels and suits a picture 960 wide: the last column is near x = 900 and the last
// row near y = 345, above the bench that starts at 0.8 of the height.
void Workshop(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.16, 0.12, 0.08 }, { 0.08, 0.06, 0.04 });
    Random rnd { 23 };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 9; ++col) {
            double r = rnd.Range(18, 32);
            ClockFace(cr, 60 + col * 105 + rnd.Range(-10, 10), 60 + row * 95 + rnd.Range(-8, 8), r, rnd.Range(0, 12),
                rnd.Range(0, 60), { 0.35, 0.25, 0.15 }, { 0.8, 0.75, 0.62 });
        }
    cairo_set_source_rgb(cr, 0.22, 0.14, 0.08);
    cairo_rectangle(cr, 0, h * 0.8, w, h * 0.2);
    cairo_fill(cr);
    Glow(cr, w * 0.7, h * 0.75, 180, { 1, 0.75, 0.4 }, 0.35);
}

// The water is painted over the lower part of the sky first, then the boats on its edge, and the
// fog last so that it veils them.
void Harbor(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.08, 0.1, 0.14 }, { 0.16, 0.18, 0.22 });
    cairo_set_source_rgb(cr, 0.05, 0.07, 0.1);
    cairo_rectangle(cr, 0, h * 0.6, w, h * 0.4);
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        double x = w * (0.2 + i * 0.3), y = h * 0.6;
        cairo_set_source_rgb(cr, 0.03, 0.03, 0.04);
        cairo_move_to(cr, x - 70, y - 10);
        cairo_line_to(cr, x + 70, y - 10);
        cairo_line_to(cr, x + 50, y + 15);
        cairo_line_to(cr, x - 50, y + 15);
        cairo_close_path(cr);
        cairo_fill(cr);
        // The mast stands on the deck: from 110 above the waterline down to 10 above it, where the
        // hull begins.
        cairo_rectangle(cr, x - 2, y - 110, 4, 100);
        cairo_fill(cr);
        Glow(cr, x + 30, y - 30, 30, { 1, 0.85, 0.5 }, 0.6);
        // The same light again, weaker and below the waterline, as its reflection.
        Glow(cr, x + 30, y + 40, 25, { 1, 0.85, 0.5 }, 0.2);
    }
    Fog(cr, w, h, 31, 0.25);
}

void Bolt(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.22, 0.15, 0.09 }, { 0.12, 0.08, 0.05 });
    cairo_set_source_rgb(cr, 0.72, 0.56, 0.26);
    cairo_rectangle(cr, w * 0.15, h * 0.42, w * 0.7, h * 0.16);
    cairo_fill(cr);
    cairo_rectangle(cr, w * 0.3, h * 0.3, w * 0.08, h * 0.14);
    cairo_fill(cr);
    // The thin fresh groove the thread left.
    cairo_set_source_rgb(cr, 0.95, 0.85, 0.6);
    cairo_set_line_width(cr, 1.5);
    // The curve starts and ends on the bolt's upper and lower edges, 0.42 and 0.58 of the height,
    // so the groove crosses the metal and goes no further.
    cairo_move_to(cr, w * 0.6, h * 0.42);
    cairo_curve_to(cr, w * 0.61, h * 0.47, w * 0.62, h * 0.52, w * 0.6, h * 0.58);
    cairo_stroke(cr);
}

// The clock's radius comes from the height, so the picture has to be tall enough for its width: at
// 360 by 480 the radius is 144 and the face spans 36 to 324.
void Watch(cairo_t* cr, int w, int h)
{
    VerticalGradient(cr, w, h, { 0.1, 0.1, 0.12 }, { 0.04, 0.04, 0.05 });
    cairo_set_source_rgb(cr, 0.75, 0.62, 0.3);
    cairo_set_line_width(cr, 6);
    cairo_arc(cr, w * 0.5, h * 0.18, 18, 0, 2 * kPi);
    cairo_stroke(cr);
    ClockFace(cr, w * 0.5, h * 0.55, h * 0.3, 11, 10, { 0.75, 0.62, 0.3 }, { 0.92, 0.9, 0.84 });
    // Cracked glass.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, w * 0.42, h * 0.35);
    cairo_line_to(cr, w * 0.5, h * 0.52);
    cairo_line_to(cr, w * 0.46, h * 0.7);
    // The move goes back to the joint of the first crack, so the second one branches off there.
    // Both are stroked together.
    cairo_move_to(cr, w * 0.5, h * 0.52);
    cairo_line_to(cr, w * 0.64, h * 0.6);
    cairo_stroke(cr);
}

void TowerPlan(cairo_t* cr, int w, int h)
{
    cairo_set_source_rgb(cr, 0.93, 0.9, 0.82);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
    cairo_set_line_width(cr, 3);
    cairo_rectangle(cr, w * 0.2, h * 0.2, w * 0.6, h * 0.6);
    cairo_stroke(cr);
    cairo_arc(cr, w * 0.6, h * 0.5, h * 0.18, 0, 2 * kPi);
    cairo_stroke(cr);
    Text(cr, "门", w * 0.2, h * 0.55, 22, { 0.6, 0.1, 0.1 });
    Text(cr, "钟", w * 0.6, h * 0.52, 22, { 0.2, 0.2, 0.3 });
    Text(cr, "天窗", w * 0.45, h * 0.17, 20, { 0.2, 0.2, 0.3 });
}

void ShareCard(cairo_t* cr, int w, int h)
{
    TowerOutside(cr, w, h);
    Text(cr, "雾港钟声", w * 0.5, h * 0.22, 44, { 0.95, 0.88, 0.65 });
    Text(cr, "番外 · 守钟人的夜", w * 0.5, h * 0.33, 22, { 0.85, 0.85, 0.9 });
}

// ---- characters -------------------------------------------------------------

struct Character {
    // Names the rig inside its description and also forms the file names of the rig and the
    // close-up.
    std::string spine;
    Rgb coat;
    Rgb hair;
    // Must hold at least one name: the first is the face a rig starts with, the last is the one in
    // the close-up. Names that DrawFace does not know get level brows and plain round eyes.
    std::vector<std::string> emojis;
    std::map<std::string, Rgb> skins; // extra skins: body colour
    bool longHair = false;
};

// Fills the box from (0, 0) to (w, h) with a shape that is narrow at the neck and widest at the
// hem. A caller places it by translating first, as CloseUp does. The outline ends where it began,
// so it needs no closing line.
void DrawBody(cairo_t* cr, int w, int h, Rgb coat)
{
    Fill(cr, coat);
    cairo_move_to(cr, w * 0.5, 0);
    cairo_curve_to(cr, w * 0.9, h * 0.02, w * 0.98, h * 0.2, w, h);
    cairo_line_to(cr, 0, h);
    cairo_curve_to(cr, w * 0.02, h * 0.2, w * 0.1, h * 0.02, w * 0.5, 0);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.15);
    cairo_move_to(cr, w * 0.5, 0);
    cairo_line_to(cr, w * 0.5, h);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// The order makes the layers: long hair behind, the cap of hair, the face over both, and a fringe
// over the forehead. With y growing downwards, the arc from pi to 2 pi is the upper half of the
// circle.
void DrawHead(cairo_t* cr, int w, int h, const Character& c)
{
    Fill(cr, c.hair);
    if (c.longHair) {
        cairo_rectangle(cr, w * 0.12, h * 0.3, w * 0.76, h * 0.65);
        cairo_fill(cr);
    }
    cairo_arc(cr, w * 0.5, h * 0.45, w * 0.42, kPi, 2 * kPi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.96, 0.84, 0.72);
    cairo_save(cr);
    cairo_translate(cr, w * 0.5, h * 0.55);
    // An ellipse is a unit circle drawn under a scale. cairo stores the path already transformed,
    // so the restore before the fill undoes the scale and leaves the shape as it is.
    cairo_scale(cr, w * 0.36, h * 0.4);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
    Fill(cr, c.hair);
    cairo_arc(cr, w * 0.5, h * 0.4, w * 0.37, kPi * 1.05, kPi * 1.95);
    cairo_fill(cr);
}

// Draws brows and eyes and no skin, so the picture can lie over a head and be exchanged for
// another mood.
void DrawFace(cairo_t* cr, int w, int h, const std::string& emoji)
{
    cairo_set_source_rgb(cr, 0.12, 0.1, 0.1);
    cairo_set_line_width(cr, 3);
    // A positive tilt lowers the inner ends of the brows and a negative one raises them. For
    // "angry" on a face 80 high the inner end is at 26 and the outer one at 14.
    double browTilt = emoji == "angry" ? 6 : emoji == "sad" || emoji == "scared" ? -6 : emoji == "think" ? 3 : 0;
    // Runs twice, with -1 for the left side and 1 for the right; `side` also mirrors the slope of
    // the brow.
    for (int side = -1; side <= 1; side += 2) {
        double x = w * 0.5 + side * w * 0.22;
        cairo_move_to(cr, x - 12, h * 0.25 - browTilt * side * -1);
        cairo_line_to(cr, x + 12, h * 0.25 + browTilt * side * -1);
        cairo_stroke(cr);
        if (emoji == "smile") {
            // Going backwards from 0 to pi passes through the top of the circle, so each eye
            // becomes an arch, as if closed in a smile.
            cairo_arc_negative(cr, x, h * 0.55, 9, 0, kPi);
            cairo_stroke(cr);
        } else {
            // A scared look has larger eyes, and a thinking one has both moved 4 to the same side,
            // which turns the gaze away.
            double r = emoji == "scared" ? 7 : 5;
            cairo_arc(cr, x + (emoji == "think" ? 4 : 0), h * 0.5, r, 0, 2 * kPi);
            cairo_fill(cr);
        }
    }
}

void DrawMouth(cairo_t* cr, int w, int h, bool open)
{
    cairo_set_source_rgb(cr, 0.55, 0.2, 0.2);
    if (open) {
        cairo_save(cr);
        cairo_translate(cr, w * 0.5, h * 0.5);
        cairo_scale(cr, w * 0.3, h * 0.4);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
        cairo_fill(cr);
    } else {
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, w * 0.2, h * 0.5);
        cairo_line_to(cr, w * 0.8, h * 0.5);
        cairo_stroke(cr);
    }
}

// Builds the rig's JSON by joining text. Names go in unescaped, so they must hold no quotes or
// backslashes. The image paths have to match the entries that WriteRig packs, and the attachment
// names used by the slots and animations have to match those listed in the skins.
std::string RigDescription(const Character& c)
{
    std::string s = "{\"version\":1,\"name\":\"" + c.spine + "\",";
    // The head hangs on the body at 520, the height of the body picture, so it sits at the top of
    // the body and follows it.
    s += "\"bones\":[{\"name\":\"root\"},{\"name\":\"body\",\"parent\":\"root\",\"y\":0},"
         "{\"name\":\"head\",\"parent\":\"body\",\"y\":520}],";
    s += "\"slots\":[{\"name\":\"body\",\"bone\":\"body\",\"attachment\":\"body\"},"
         "{\"name\":\"head\",\"bone\":\"head\",\"attachment\":\"head\"},"
         "{\"name\":\"face\",\"bone\":\"head\",\"attachment\":\"face_"
        + c.emojis.front() + "\"},"
                             "{\"name\":\"mouth\",\"bone\":\"head\",\"attachment\":\"mouth_closed\"}],";
    s += "\"skins\":[{\"name\":\"default\",\"attachments\":["
         "{\"slot\":\"body\",\"name\":\"body\",\"image\":\"images/body.png\",\"y\":260},"
         "{\"slot\":\"head\",\"name\":\"head\",\"image\":\"images/head.png\",\"y\":110},";
    for (const auto& e : c.emojis)
        s += "{\"slot\":\"face\",\"name\":\"face_" + e + "\",\"image\":\"images/face_" + e + ".png\",\"y\":120},";
    // Both mouths are cut from one strip: the left 60 pixels are the closed one and the right 60
    // the open one, in the order WriteRig draws them. This entry also closes the default skin,
    // which is why the lines above can end with a comma.
    s += "{\"slot\":\"mouth\",\"name\":\"mouth_closed\",\"image\":\"images/mouth.png\",\"rect\":[0,0,60,30],\"y\":62},"
         "{\"slot\":\"mouth\",\"name\":\"mouth_open\",\"image\":\"images/mouth.png\",\"rect\":[60,0,60,30],\"y\":62}]}";
    // An extra skin lists just the body and keeps its attachment name, so the slots and animations
    // work unchanged with another picture.
    for (const auto& [skin, colour] : c.skins)
        s += ",{\"name\":\"" + skin + "\",\"attachments\":[{\"slot\":\"body\",\"name\":\"body\",\"image\":\"images/body_" + skin
            + ".png\",\"y\":260}]}";
    s += "],\"animations\":[";
    // The first animation has no comma before it, because JSON allows none at the start of a list.
    bool first = true;
    // Gives two animations per mood: "sad" yields "sad" with the mouth shut and "sad_1", where it
    // opens and shuts every 0.15 seconds.
    for (const auto& e : c.emojis) {
        // The still pose breathes; the speaking variant also works the mouth.
        std::string face = "{\"slot\":\"face\",\"attachment\":[{\"time\":0,\"name\":\"face_" + e + "\"}]}";
        std::string breathe = "{\"bone\":\"head\",\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":2},{\"time\":2,\"angle\":0}]}";
        s += std::string(first ? "" : ",") + "{\"name\":\"" + e + "\",\"duration\":2,\"bones\":[" + breathe + "],\"slots\":[" + face
            + ",{\"slot\":\"mouth\",\"attachment\":[{\"time\":0,\"name\":\"mouth_closed\"}]}]}";
        s += ",{\"name\":\"" + e + "_1\",\"duration\":0.6,\"bones\":[" + breathe + "],\"slots\":[" + face
            + ",{\"slot\":\"mouth\",\"attachment\":[{\"time\":0,\"name\":\"mouth_open\"},{\"time\":0.15,\"name\":\"mouth_closed\"},"
              "{\"time\":0.3,\"name\":\"mouth_open\"},{\"time\":0.45,\"name\":\"mouth_closed\"}]}]}";
        first = false;
    }
    s += "]}";
    return s;
}

// Adds one file to the archive, which is not written until zip_close, so the bytes must live until
// then.
bool AddEntry(zip_t* zip, const std::string& name, const std::string& bytes)
{
    // The copy outlasts the caller's string. It comes from malloc because the last argument of
    // zip_source_buffer hands it to libzip, which releases it with free. Asking for at least one
    // byte avoids a request for zero, which may return null.
    void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* src = zip_source_buffer(zip, copy, bytes.size(), 1);
    if (!src)
        return false;
    zip_int64_t index = zip_file_add(zip, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A successful add takes over the source; after a failed one it still belongs to the
        // caller and has to be released here.
        zip_source_free(src);
        return false;
    }
    // A fixed time keeps the archive the same from build to build.
    zip_file_set_mtime(zip, index, 315532800, 0);
    return true;
}

// Packs the description and the part pictures of one character. It makes no folders, so the target
// folder must exist; main has written the backgrounds below it by then.
bool WriteRig(const Character& c, const fs::path& file)
{
    // A sorted map gives the entries the same order in the archive on every run.
    std::map<std::string, std::string> entries;
    entries["SpineObj"] = RigDescription(c);
    entries["images/body.png"] = PngBytes(300, 520, [&](cairo_t* cr, int w, int h) { DrawBody(cr, w, h, c.coat); });
    for (const auto& [skin, colour] : c.skins)
        entries["images/body_" + skin + ".png"] = PngBytes(300, 520, [&](cairo_t* cr, int w, int h) { DrawBody(cr, w, h, colour); });
    entries["images/head.png"] = PngBytes(200, 240, [&](cairo_t* cr, int w, int h) { DrawHead(cr, w, h, c); });
    for (const auto& e : c.emojis)
        entries["images/face_" + e + ".png"] = PngBytes(160, 80, [&](cairo_t* cr, int w, int h) { DrawFace(cr, w, h, e); });
    // The strip holds the closed mouth on the left and the open one on the right, 60 by 30 each,
    // which are the rectangles named in RigDescription.
    entries["images/mouth.png"] = PngBytes(120, 30, [](cairo_t* cr, int w, int h) {
        cairo_save(cr);
        DrawMouth(cr, w / 2, h, false);
        cairo_translate(cr, w / 2, 0);
        DrawMouth(cr, w / 2, h, true);
        cairo_restore(cr);
    });
    std::error_code ec;
    // An old archive goes first. The error code is there so that a missing file does not throw.
    fs::remove(file, ec);
    int error = 0;
    zip_t* zip = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    bool ok = true;
    // The call stands before `ok`, so the remaining entries are still added after one has failed.
    for (const auto& [name, bytes] : entries)
        ok = AddEntry(zip, name, bytes) && ok;
    // The archive is written out at this point, so its result counts as much as those of the
    // single entries.
    ok = zip_close(zip) == 0 && ok;
    return ok;
}

// Puts the body, head and face together by moving the origin, without the rig. The body comes
// first so that the head covers its neck.
void CloseUp(cairo_t* cr, int w, int h, const Character& c)
{
    VerticalGradient(cr, w, h, { 0.15, 0.13, 0.12 }, { 0.05, 0.05, 0.06 });
    cairo_save(cr);
    cairo_translate(cr, w * 0.15, h * 0.55);
    DrawBody(cr, static_cast<int>(w * 0.7), static_cast<int>(h * 0.45), c.coat);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, w * 0.25, h * 0.08);
    DrawHead(cr, static_cast<int>(w * 0.5), static_cast<int>(h * 0.55), c);
    // Counted from the head's corner, because both moves add up. At 400 by 500 the head starts at
    // (100, 40) and the face at (120, 160).
    cairo_translate(cr, w * 0.05, h * 0.24);
    DrawFace(cr, static_cast<int>(w * 0.4), static_cast<int>(h * 0.2), c.emojis.back());
    cairo_restore(cr);
}

// ---- the main menu ------------------------------------------------------------

// The detective under a street lamp, in hat and long coat, on a clear ground:
// the menu tints it to make it breathe.
void MenuRole(cairo_t* cr, int w, int h)
{
    // The light lies behind the figure, so it has to be painted before the coat.
    Glow(cr, w * 0.55, h * 0.3, h * 0.28, { 1, 0.85, 0.55 }, 0.22);
    const Rgb coat { 0.16, 0.17, 0.21 }, shade { 0.09, 0.09, 0.12 };
    // The coat, wide at the hem, and its collar.
    Fill(cr, coat);
    cairo_move_to(cr, w * 0.5, h * 0.26);
    cairo_curve_to(cr, w * 0.72, h * 0.27, w * 0.76, h * 0.4, w * 0.8, h * 0.97);
    cairo_line_to(cr, w * 0.2, h * 0.97);
    cairo_curve_to(cr, w * 0.24, h * 0.4, w * 0.28, h * 0.27, w * 0.5, h * 0.26);
    cairo_fill(cr);
    Fill(cr, shade);
    cairo_move_to(cr, w * 0.5, h * 0.3);
    cairo_line_to(cr, w * 0.53, h * 0.97);
    cairo_line_to(cr, w * 0.47, h * 0.97);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.38, h * 0.26);
    cairo_line_to(cr, w * 0.5, h * 0.36);
    cairo_line_to(cr, w * 0.62, h * 0.26);
    cairo_line_to(cr, w * 0.58, h * 0.24);
    cairo_line_to(cr, w * 0.5, h * 0.3);
    cairo_line_to(cr, w * 0.42, h * 0.24);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Face and hat.
    cairo_set_source_rgb(cr, 0.86, 0.74, 0.62);
    cairo_save(cr);
    cairo_translate(cr, w * 0.5, h * 0.19);
    cairo_scale(cr, w * 0.085, h * 0.07);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_fill(cr);
    Fill(cr, shade);
    // The brim is painted after the face and covers its forehead: the face begins at 0.12 of the
    // height and the brim runs from 0.135 to 0.153. The crown then rises from behind the brim's
    // upper edge.
    cairo_rectangle(cr, w * 0.33, h * 0.135, w * 0.34, h * 0.018);
    cairo_fill(cr);
    cairo_move_to(cr, w * 0.4, h * 0.137);
    cairo_curve_to(cr, w * 0.4, h * 0.07, w * 0.6, h * 0.07, w * 0.6, h * 0.137);
    cairo_fill(cr);
    // The lamp's light along one shoulder.
    cairo_set_source_rgba(cr, 1, 0.85, 0.55, 0.35);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, w * 0.62, h * 0.28);
    cairo_curve_to(cr, w * 0.72, h * 0.3, w * 0.75, h * 0.45, w * 0.78, h * 0.9);
    cairo_stroke(cr);
}

// Bands of fog on a clear ground, seamless left to right: the menu scrolls it sideways.
void MenuFog(cairo_t* cr, int w, int h)
{
    Random rnd { 77 };
    // For a width of 1024, a cloud at x = 1000 with a half-width of 200 reaches 1200. Its copy at
    // -24 ends at 176 and so paints the part that left on the right. The half-width stays below
    // 0.22 of the picture, so one copy to either side is enough.
    for (int i = 0; i < 40; ++i) {
        double x = rnd.Range(0, w), y = rnd.Range(h * 0.35, h * 0.95);
        double rx = rnd.Range(w * 0.08, w * 0.22), ry = rnd.Range(h * 0.05, h * 0.12), a = rnd.Range(0.08, 0.2);
        // Drawn at x and once a width away, so what leaves one edge comes in at the other.
        for (double dx : { -double(w), 0.0, double(w) }) {
            cairo_save(cr);
            cairo_translate(cr, x + dx, y);
            // The gradient is a circle of radius 1, and this scale stretches it into a flat cloud
            // together with its fading edge.
            cairo_scale(cr, rx, ry);
            cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
            cairo_pattern_add_color_stop_rgba(p, 0, 0.78, 0.8, 0.84, a);
            cairo_pattern_add_color_stop_rgba(p, 1, 0.78, 0.8, 0.84, 0);
            cairo_set_source(cr, p);
            cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
            cairo_restore(cr);
        }
    }
}

// ---- video frames -----------------------------------------------------------

// Frames are drawn on the 960×540 scene canvas and scaled down to the video size.
void BellFrame(cairo_t* cr, int fw, int fh, int frame, int frames)
{
    const int w = 960, h = 540;
    // At 480 by 270 the factor is 0.5 both ways, so scenes with sizes in pixels keep their
    // proportions.
    cairo_scale(cr, fw / double(w), fh / double(h));
    TowerOutside(cr, w, h);
    // One swing takes 24 frames, so 48 frames hold two whole swings. The glow uses the size of the
    // swing without its sign and so peaks every 12 frames.
    double swing = std::sin(frame * 2 * kPi / 24) * 0.4;
    // The minute hand creeping to midnight, and a bell glow on every beat.
    double t = double(frame) / frames;
    // The minute goes from 55 towards 60 but stops just short: in the last of 48 frames it is
    // about 59.9.
    ClockFace(cr, w * 0.5, h * 0.35, 46, 11, 55 + 5 * t, { 0.2, 0.15, 0.1 }, { 0.95, 0.88, 0.65 });
    Glow(cr, w * 0.5, h * 0.35, 120 + 40 * std::fabs(swing), { 1, 0.9, 0.6 }, 0.15 + 0.2 * std::fabs(swing));
    // A new seed per frame scatters the drops anew, which reads as falling rain.
    Rain(cr, w, h, 100 + frame, 250, 0.4);
}

void IntroFrame(cairo_t* cr, int fw, int fh, int frame, int frames)
{
    const int w = 960, h = 540;
    cairo_scale(cr, fw / double(w), fh / double(h));
    StreetRain(cr, w, h);
    // Reaches 1 after 40 percent of the frames and then stays there: with 36 frames, frame 14 is
    // at 0.97 and frame 15 is the first at full strength.
    double fade = std::min(1.0, frame / (frames * 0.4));
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55 * fade);
    cairo_paint(cr);
    // The title fades through its colour and not its opacity, going from black to its full tone
    // while the street behind it darkens.
    Text(cr, "雾港钟声", w * 0.5, h * 0.45, 56, { 0.95 * fade, 0.88 * fade, 0.65 * fade });
    Text(cr, "一个关于第十三声钟响的故事", w * 0.5, h * 0.58, 22, { 0.8 * fade, 0.8 * fade, 0.85 * fade });
    // Drawn last and so not darkened: this rain falls in front of the title.
    Rain(cr, w, h, 200 + frame, 300, 0.35);
}

} // namespace

// Writes the stills, then the rigs and close-ups, then the video frames. One failed file does not
// stop the others, because the calls stand to the left of `&& ok`. The exit code is 0 if
// everything was written, 1 if something failed and 2 for wrong arguments.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: storyart FILESCACHE_DIR FRAMES_DIR RIG_EXTENSION\n");
        return 2;
    }
    const fs::path out = argv[1], frames = argv[2];
    const std::string rigExt = argv[3];
    bool ok = true;
    const int W = 960, H = 540;
    struct Scene {
        const char* path;
        void (*paint)(cairo_t*, int, int);
    };
    for (auto [path, paint] : std::initializer_list<Scene> { { "bg/office_rain.png", OfficeRain }, { "bg/street_rain.png", StreetRain },
             { "bg/tower_outside.png", TowerOutside }, { "bg/clock_room.png", ClockRoom }, { "bg/attic.png", Attic },
             { "bg/corridor.png", Corridor }, { "bg/workshop.png", Workshop }, { "bg/harbor.png", Harbor } })
        ok = Picture(out / path, W, H, paint) && ok;
    ok = Picture(out / "props/bolt.png", 480, 360, Bolt) && ok;
    ok = Picture(out / "props/watch.png", 360, 480, Watch) && ok;
    ok = Picture(out / "props/tower_plan.png", 480, 360, TowerPlan) && ok;
    ok = Picture(out / "share/side.png", 500, 400, ShareCard) && ok;
    // The menu pictures keep their clear ground, unlike the ones above, so they can be laid over
    // something else.
    ok = Picture(out / "menu/role.png", 720, 960, MenuRole, true) && ok;
    ok = Picture(out / "menu/fog.png", 1024, 512, MenuFog, true) && ok;

    // The fields follow the order in Character: name, coat, hair, moods, extra skins, long hair.
    const std::vector<Character> cast = {
        { "luchen", { 0.2, 0.22, 0.28 }, { 0.1, 0.08, 0.07 }, { "normal", "think" }, {}, false },
        { "qinghe", { 0.45, 0.25, 0.3 }, { 0.08, 0.06, 0.06 }, { "normal", "sad" }, { { "mourning", { 0.9, 0.9, 0.88 } } }, true },
        { "azhu", { 0.35, 0.3, 0.22 }, { 0.12, 0.09, 0.06 }, { "normal", "scared" }, {}, false },
        { "laowei", { 0.3, 0.27, 0.25 }, { 0.6, 0.6, 0.6 }, { "normal", "angry" }, {}, false },
        { "guming", { 0.12, 0.12, 0.14 }, { 0.05, 0.05, 0.05 }, { "normal", "smile" }, {}, false },
        { "xunjing", { 0.12, 0.18, 0.32 }, { 0.06, 0.06, 0.08 }, { "normal", "think" }, {}, false },
    };
    for (const auto& c : cast) {
        // Three archives per character with the same content, whose names differ in the letter
        // after the extension.
        for (const char* letter : { "i", "w", "a" })
            ok = WriteRig(c, out / (c.spine + "." + rigExt + letter)) && ok;
        ok = Picture(out / ("clo/" + c.spine + ".png"), 400, 500, [&](cairo_t* cr, int w, int h) { CloseUp(cr, w, h, c); }) && ok;
    }

    const int bellFrames = 48, introFrames = 36;
    for (int i = 0; i < bellFrames; ++i) {
        char name[32];
        // Three digits with leading zeros make the names sort in frame order, from bell/000.png to
        // bell/047.png.
        std::snprintf(name, sizeof name, "bell/%03d.png", i);
        ok = Picture(frames / name, 480, 270, [&](cairo_t* cr, int w, int h) { BellFrame(cr, w, h, i, bellFrames); }) && ok;
    }
    for (int i = 0; i < introFrames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "intro/%03d.png", i);
        ok = Picture(frames / name, 480, 270, [&](cairo_t* cr, int w, int h) { IntroFrame(cr, w, h, i, introFrames); }) && ok;
    }
    return ok ? 0 : 1;
}
