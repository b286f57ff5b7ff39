#pragma once

#include <memory>
#include <string>
#include <string_view>

// A page to draw a plot on, written to a PNG or an SVG file by the name's end: lines, filled
// shapes and text in page pixels (origin top left). The one place rivo-stats meets the
// drawing library.
namespace rivo::stats {

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};
Rgb rgb_of(unsigned hex, double alpha = 1);  // 0x1f5fbf

enum class Anchor { left, centre, right };

class PlotCanvas {
  public:
    // The page is width x height pixels; nothing is written until finish().
    PlotCanvas(std::string path, int width, int height);
    ~PlotCanvas();
    PlotCanvas(const PlotCanvas&) = delete;
    PlotCanvas& operator=(const PlotCanvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    void stroke_colour(Rgb colour, double width_px = 1, bool dashed = false);
    void line(double x0, double y0, double x1, double y1);
    // A polyline of the points given one after another (begin, then extend), stroked by end.
    void begin_path(double x, double y);
    void extend_path(double x, double y);
    void end_path();
    void fill_rectangle(double x, double y, double w, double h, Rgb colour);
    void fill_circle(double x, double y, double radius, Rgb colour);
    void stroke_rectangle(double x, double y, double w, double h);
    // Text whose baseline starts, centres or ends at (x, y); upright, or turned a quarter
    // anticlockwise for an axis label.
    void text(double x, double y, std::string_view words, Anchor anchor, double size_px, Rgb colour,
              bool turned = false);
    // Keeps what follows inside the rectangle (the plot area) until unclip().
    void clip(double x, double y, double w, double h);
    void unclip();

    // Writes the file; "" when it is written, else one line saying why not.
    std::string finish();

  private:
    struct Drawing;
    std::unique_ptr<Drawing> drawing_;
    std::string path_;
    int width_, height_;
    bool svg_;
};

}  // namespace rivo::stats
