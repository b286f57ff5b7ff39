/*
 * Wraps a cairo surface and context as a page that takes drawing calls and ends up as a PNG or SVG
 * file. The constructor picks the surface from the name and paints it white, the drawing calls all
 * act on the one context, and finish() writes the result and frees it. Cairo keeps the first error
 * in the context and ignores later drawing, so nothing is checked until finish() reports. finish()
 * must be the last call, as the context is null after it.
 */
#include "programs/stats/plot_canvas.hpp"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <cmath>

namespace rivo::stats {

// Owns both cairo handles. release() runs from finish() and again from the destructor, where the
// null context makes it do nothing; a page dropped unfinished is freed by the destructor alone.
struct PlotCanvas::Drawing {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Drawing() { release(); }
    void release() {
        if (!cr) return;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
        // The font caches cairo and fontconfig keep for the life of the process, given back
        // with the page, so that no memory is left held at exit (the next page builds them
        // again).
        cairo_debug_reset_static_data();
        // This and the reset above act on the whole process, so no other cairo or fontconfig
        // object may be in use when a page is released.
        FcFini();
    }
};

namespace {

// Case is ignored, so "plot.SVG" counts; any other ending, or a name under four characters, means
// PNG.
bool svg_name(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".svg";
}

}  // namespace

Rgb rgb_of(unsigned hex, double alpha) {
    // 0x1f5fbf splits into 31, 95 and 191, giving about 0.12, 0.37 and 0.75.
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

PlotCanvas::PlotCanvas(std::string path, int width, int height)
    : drawing_(std::make_unique<Drawing>()),
      path_(std::move(path)),
      width_(width),
      height_(height),
      svg_(svg_name(path_)) {
    // An SVG page writes as it draws, so its file is opened now; a PNG is drawn in memory.
    drawing_->surface = svg_ ? cairo_svg_surface_create(path_.c_str(), width, height)
                             : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // If the surface could not be made, the context starts in that error state and finish()
    // returns the reason.
    drawing_->cr = cairo_create(drawing_->surface);
    cairo_t* cr = drawing_->cr;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Defined here because unique_ptr needs the complete Drawing to delete it.
PlotCanvas::~PlotCanvas() = default;

// The settings last until the next call or unclip(); text and fills put them back. A dash count of
// 0 means a solid line.
void PlotCanvas::stroke_colour(Rgb c, double width_px, bool dashed) {
    cairo_t* cr = drawing_->cr;
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_set_line_width(cr, width_px);
    const double dashes[] = {4, 3};
    cairo_set_dash(cr, dashes, dashed ? 2 : 0, 0);
}

void PlotCanvas::line(double x0, double y0, double x1, double y1) {
    cairo_move_to(drawing_->cr, x0, y0);
    cairo_line_to(drawing_->cr, x1, y1);
    cairo_stroke(drawing_->cr);
}

// Between this and end_path() only extend_path() may add shapes: cairo has one current path, which
// save and restore do not cover, so a line or fill would consume the unfinished polyline.
void PlotCanvas::begin_path(double x, double y) {
    cairo_move_to(drawing_->cr, x, y);
}

void PlotCanvas::extend_path(double x, double y) {
    cairo_line_to(drawing_->cr, x, y);
}

void PlotCanvas::end_path() {
    cairo_stroke(drawing_->cr);
}

void PlotCanvas::fill_rectangle(double x, double y, double w, double h, Rgb c) {
    cairo_t* cr = drawing_->cr;
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_restore(cr);
}

void PlotCanvas::fill_circle(double x, double y, double radius, Rgb c) {
    cairo_t* cr = drawing_->cr;
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    // Without a new sub-path the arc would be joined to the current point by a line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

void PlotCanvas::stroke_rectangle(double x, double y, double w, double h) {
    cairo_rectangle(drawing_->cr, x, y, w, h);
    cairo_stroke(drawing_->cr);
}

void PlotCanvas::text(double x, double y, std::string_view words, Anchor anchor, double size_px,
                      Rgb c, bool turned) {
    cairo_t* cr = drawing_->cr;
    // Cairo needs a terminated string, which a string_view does not promise.
    const std::string text(words);
    cairo_save(cr);
    cairo_set_font_size(cr, size_px);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const double shift = anchor == Anchor::left     ? 0
                         : anchor == Anchor::centre ? extents.x_advance / 2
                                                    : extents.x_advance;
    // The origin moves to (x, y) before turning, so the shift runs along the baseline either way:
    // 40 pixels of centred text start 20 before the anchor.
    cairo_translate(cr, x, y);
    if (turned) cairo_rotate(cr, -M_PI / 2);
    cairo_move_to(cr, -shift, 0);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

// Each clip() needs its unclip(), since they are a save and a restore of the whole state; stroke
// settings made in between are lost.
void PlotCanvas::clip(double x, double y, double w, double h) {
    cairo_save(drawing_->cr);
    cairo_rectangle(drawing_->cr, x, y, w, h);
    cairo_clip(drawing_->cr);
}

void PlotCanvas::unclip() {
    cairo_restore(drawing_->cr);
}

std::string PlotCanvas::finish() {
    cairo_surface_t* surface = drawing_->surface;
    cairo_surface_flush(surface);
    cairo_status_t status = cairo_status(drawing_->cr);
    if (status == CAIRO_STATUS_SUCCESS) {
        if (svg_) {
            // Finishing writes out the rest of the SVG, so the status is read afterwards to catch
            // a failed write.
            cairo_surface_finish(surface);
            status = cairo_surface_status(surface);
        } else {
            status = cairo_surface_write_to_png(surface, path_.c_str());
        }
    }
    const std::string why = cairo_status_to_string(status);
    drawing_->release();
    if (status == CAIRO_STATUS_SUCCESS) return "";
    return path_ + ": the plot cannot be written: " + why;
}

}  // namespace rivo::stats
