// Plot drawing through a recording output device: every operation is logged, and a
// layout is built as the window set-up would, with the X device's layout numbers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot_fixture.h"

namespace plot_test {

// One record serves the four kinds of operation. Fields that a kind does not use keep their
// defaults, and the end operation stores its option in size.
struct Op {
    char what = 0;  // 't' text, 's' segments, 'd' dot, 'e' end
    int x = 0, y = 0;
    std::string text;
    int just = 0, style = 0, color = 0;
    double angle = 0, mx = 0, my = 0;
    std::vector<DeviceSegment> segs;
    int width = 0, kind = 0, dash = 0;
    int marker = 0, size = 0;
};

// Operations are kept in call order, which lets tests check drawing order. The queries return
// copies, so their results stay valid after ops is cleared for the next drawing.
struct Recorder {
    std::vector<Op> ops;
    std::vector<Op> of(char what) const {
        std::vector<Op> out;
        for (const Op &o : ops)
            if (o.what == what) out.push_back(o);
        return out;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Op &o : of('t')) out.push_back(o.text);
        return out;
    }
    // Every segment of the calls of one segment kind, in order.
    std::vector<DeviceSegment> segments(int kind) const {
        // Merging the calls loses the borders between them; a test that needs those reads the
        // operations of kind 's' instead. In the tests kind 0 holds axis lines and kind 2 curve
        // and legend lines.
        std::vector<DeviceSegment> out;
        for (const Op &o : of('s'))
            if (o.kind == kind) out.insert(out.end(), o.segs.begin(), o.segs.end());
        return out;
    }
};

// The cast is unchecked: the device's userState must be the Recorder that recording_device put
// there.
inline Recorder &rec_of(void *state) { return *static_cast<Recorder *>(state); }

inline void rec_text(void *state, int x, int y, const char *text, int just, int style,
                     double angle, double mx, double my, int color) {
    Op o;
    o.what = 't';
    o.x = x;
    o.y = y;
    // The text is copied into the record, so the caller may reuse its buffer after the call.
    o.text = text;
    o.just = just;
    o.style = style;
    o.angle = angle;
    o.mx = mx;
    o.my = my;
    o.color = color;
    rec_of(state).ops.push_back(o);
}
inline void rec_seg(void *state, int count, const DeviceSegment *s, int width, int kind, int dash,
                    int color, int join) {
    (void)join;
    Op o;
    o.what = 's';
    // The segments are copied and stay together in one operation per call, which keeps visible
    // where a curve was interrupted.
    o.segs.assign(s, s + count);
    o.width = width;
    o.kind = kind;
    o.dash = dash;
    o.color = color;
    rec_of(state).ops.push_back(o);
}
inline void rec_dot(void *state, int x, int y, int style, int marker, int color, int size) {
    Op o;
    o.what = 'd';
    o.x = x;
    o.y = y;
    o.style = style;
    o.marker = marker;
    o.color = color;
    o.size = size;
    rec_of(state).ops.push_back(o);
}
inline void rec_end(void *state, int option) {
    Op o;
    o.what = 'e';
    o.size = option;
    rec_of(state).ops.push_back(o);
}

// The last picture handed to an image operation, as 16-bit cells.
struct ImageCapture {
    int calls = 0, x = 0, y = 0, w = 0, h = 0, dw = 0, dh = 0, mode = -1;
    std::vector<int> cells;
    int at(int col, int row) const { return cells[size_t(row) * size_t(w) + size_t(col)]; }
};
inline ImageCapture &image_capture() {
    // The capture lives as long as the process, so calls keeps adding up from one test to the next
    // unless a test resets it.
    static ImageCapture c;
    return c;
}
inline void capture_image(void *, int x, int y, int w, int h, int dw, int dh, const void *picture,
                          const uint16_t *, const uint16_t *, const uint16_t *, unsigned long,
                          void *, double, int mode) {
    ImageCapture &c = image_capture();
    c.calls++;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.dw = dw;
    c.dh = dh;
    c.mode = mode;
    // The cells are sized by the source width and height; the drawn size dw by dh is just
    // recorded. Mode 2 pictures are read as 16-bit cells and other modes as bytes, so a wrong mode
    // would read the wrong amount of memory.
    c.cells.assign(size_t(w) * size_t(h), 0);
    for (size_t k = 0; k < c.cells.size(); ++k)
        c.cells[k] = mode == 2 ? static_cast<const uint16_t *>(picture)[k]
                               : static_cast<const unsigned char *>(picture)[k];
}

// The X device's layout numbers with recording operations.
inline void recording_device(OutputDevice &d, Recorder *r, int width, int height) {
    // The device is reset first, so operations not assigned below stay null. The recorder is not
    // owned and has to outlive the device.
    d = OutputDevice{};
    d.flags = 1;
    d.areaWidth = width;
    d.areaHeight = height;
    d.borderPad = 10;
    d.axisPad = 10;
    d.tickLengthX = d.tickLengthY = 7;
    d.legendPad = 0;
    d.axisCharWidth = 6;
    d.axisCharHeight = 8;
    d.titleCharWidth = 12;
    d.titleCharHeight = 16;
    d.maxSegments = 1000;
    d.textOp = rec_text;
    d.segOp = rec_seg;
    d.dotOp = rec_dot;
    d.endOp = rec_end;
    d.userState = r;
}

inline std::string filtered(const char *text) {
    std::vector<char> out(std::strlen(text) * 2 + 512, '\0');
    filtlen(text, out.data());
    return out.data();
}

inline std::vector<std::string> filtered_all(const std::vector<std::string> &texts) {
    std::vector<std::string> out;
    for (const std::string &t : texts) out.push_back(filtered(t.c_str()));
    return out;
}

class PlotDrawing : public PlotRecords {
protected:
    void SetUp() override {
        PlotRecords::SetUp();
        // The list is static, because a lambda without captures, as a plain function pointer
        // needs, cannot reach a member. It therefore survives each test and must be emptied here.
        errors().clear();
        gryvane::plot_error_sink = [](const char *m) { errors().push_back(m); };
        for (int i = 0; i < PLOT_COLOR_CODES; ++i) pixcolor[i] = pixcolordef[i];
        X_pos[0] = 512.0f;
        X_pos[1] = X_pos[4] = 70.0f;
        my_magnify_x = my_magnify_y = 1.0f;
        HARDCOPY = 0;
        GRAPH[1].contourTextSize = 1.0f;
    }
    void TearDown() override {
        gryvane::plot_error_sink = nullptr;
        // The global points at this fixture's own layout_, which dies with the test, so it is
        // cleared before anything could follow it.
        gra_win_info = nullptr;
        PlotRecords::TearDown();
    }
    static std::vector<std::string> &errors() {
        static std::vector<std::string> e;
        return e;
    }
    // Window n laid out on a width x height drawing area, as the window set-up does.
    PlotLayout &layout(int n, int width, int height, bool compute = true) {
        // Plot code also reads the current window from these globals, so both must match n before
        // the layout is built.
        windownum = n;
        GRWIN = &GRAPH[n];
        layout_ = PlotLayout{};
        const float *lim = GRAPH[n].limits;
        Krv_init_window(&layout_, lim[0], lim[1], lim[3], lim[4], n);
        // The device numbers go in after the window set-up and before TransformCompute, which
        // works out the frame from the drawing area.
        recording_device(layout_.dev, &rec_, width, height);
        if (compute) {
            EXPECT_EQ(TransformCompute(&layout_, 0), 1);
        }
        gra_win_info = &layout_;
        // One layout serves the whole test: a later call overwrites what earlier references show.
        // Pixel values needed for comparison have to be saved first.
        return layout_;
    }
    static void limits(int n, float x0, float x1, float y0, float y1, int pad = 0) {
        GRAPH[n].limits[0] = x0;
        GRAPH[n].limits[3] = x1;
        GRAPH[n].limits[1] = y0;
        GRAPH[n].limits[4] = y1;
        GRAPH[n].pad = pad;
    }
    // The point count comes from x alone, so y must have at least as many values.
    static void curve(int n, int slot, const std::vector<float> &x, const std::vector<float> &y) {
        fill_data(n, x.data(), y.data(), int(x.size()), slot, 0);
    }
    PlotLayout layout_{};
    Recorder rec_;
};

}  // namespace plot_test
