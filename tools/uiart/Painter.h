#pragma once
#include <cairo.h>

#include <string>

// A colour of the generator's palette, channels 0..1.
struct PaintColor {
    double r, g, b, a = 1;
};

// Drawing helpers over one cairo surface, in the house look of the interface:
// deep ink blues and charcoal, warm brass and amber lines, cream text.
class Painter {
public:
    using Rgba = PaintColor;
    // The palette every picture draws from.
    static constexpr Rgba INK { 0.059, 0.086, 0.133 };
    static constexpr Rgba INK_LIGHT { 0.106, 0.137, 0.192 };
    static constexpr Rgba CHARCOAL { 0.106, 0.118, 0.145 };
    static constexpr Rgba BRASS { 0.796, 0.580, 0.404 };   // #CB9467
    static constexpr Rgba AMBER { 0.890, 0.718, 0.455 };   // #E3B774
    static constexpr Rgba AMBER_DEEP { 0.690, 0.494, 0.298 };
    static constexpr Rgba CREAM { 0.910, 0.882, 0.816 };   // #E8E1D0
    static constexpr Rgba MUTED { 0.541, 0.576, 0.639 };
    static constexpr Rgba CRIMSON { 0.710, 0.282, 0.353 };
    static constexpr Rgba BLOOD { 0.478, 0.106, 0.133 };

    Painter(int width, int height);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    cairo_t* cr() const { return mCr; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    void Set(Rgba c, double alpha = 1);
    void RoundRect(double x, double y, double w, double h, double r);
    // Fills the current path with a top-to-bottom gradient.
    void FillVertical(Rgba top, Rgba bottom, double y0, double y1, bool preserve = false);
    // A framed panel: gradient body, brass edge and a fine inner line.
    void Panel(double inset, double radius, double alpha = 0.96);
    void Circle(double cx, double cy, double r);
    // Text centred on (cx, cy); Chinese through Noto Sans CJK SC.
    void Text(const std::string& text, double cx, double cy, double size, Rgba color, bool bold = false);
    double TextWidth(const std::string& text, double size, bool bold = false);
    void Stroke(Rgba c, double width, double alpha = 1);
    // A small brass lozenge, the ornament at panel corners and title ends.
    void Diamond(double cx, double cy, double r, Rgba c);
    void Vignette(double strength);

    // Writes the picture; false on failure.
    bool Save(const std::string& path);

private:
    cairo_surface_t* mSurface;
    cairo_t* mCr;
    int mWidth, mHeight;
};
