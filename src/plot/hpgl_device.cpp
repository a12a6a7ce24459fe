// HPGL pen-plotter device. Bad codes never stop the program: each kind of bad code is
// reported once per document on standard error and drawn with a default.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plot/plot.h"

// Turns plotting calls into HPGL text commands on an open stream. hpglInit allocates the state,
// hands out a device record that carries it and writes the plotter setup; the drawing functions
// then get that state back as their first argument. hpglEnd resets the plotter and frees the
// state, so no call may follow with the same pointer. Coordinates arrive with y growing downward
// and are turned into plotter units by hx and hy, whose offset hpglClip moves.
const int penselect[8] = {3, 4, 5, 6, 7, 8, 2, 1};
const int lineselect[8] = {2, 4, 5, 6, 2, 4, 5, 6};
const char *const markselect[8] = {"L", "K", "M", "O", "G", "F", "E", "A"};

const OutputDevice hpglInfo = {1,   10000, 7200, 200, 0, 250, 250, 50, 0, 0, 0, 0, 1000000,
                               hpglImag, hpglText, hpglSeg, hpglDot, hpglEnd, nullptr};

namespace {

// One per open device. calloc in hpglInit clears it, so no message counts as shown at the start.
struct HpglState {
    float axisCharWidth, axisCharHeight;
    float titleCharWidth, titleCharHeight;
    // Borrowed from the caller: hpglEnd flushes it but does not close it.
    FILE *stream;
    int x0, y0, x1, y1;
    unsigned reported;  // bit per kind of message already shown
};

enum Report : unsigned {
    BAD_STYLE = 1, BAD_JUST = 2, BAD_COLOR = 4, BAD_DASH = 8, BAD_KIND = 16,
    BAD_DOT_COLOR = 32, BAD_MARKER = 64, BAD_DOT_STYLE = 128
};

void report(HpglState *s, Report kind, const char *format, int value) {
    // The bit stands for the kind, not the value: once line color 9 has been reported, line color
    // 12 passes silently.
    if (s->reported & kind) return;
    s->reported |= kind;
    std::fprintf(stderr, format, value);
    std::fputc('\n', stderr);
}

// The second modulo handles negative input, where % gives a negative rest: -1 becomes 7 and 9
// becomes 1, both valid table indices.
int wrap8(int v) { return ((v % 8) + 8) % 8; }
int hx(const HpglState *s, int x) { return x + s->x0 + 80; }
// Flips y, since the plotter counts upward: with y0 = 0, y = 0 gives 7520 and y = 7200 gives 320,
// the two edges of the window set in hpglInit.
int hy(const HpglState *s, int y) { return 7520 - s->y0 - y; }

}  // namespace

int hpglInit(FILE *stream, int width, int height, const char *titleFamily, double titleSize,
             const char *axisFamily, double axisSize, OutputDevice *device, char *errorText,
             int joinFlag) {
    (void)titleFamily;
    (void)axisFamily;
    (void)errorText;
    (void)joinFlag;
    HpglState *s = static_cast<HpglState *>(std::calloc(1, sizeof(HpglState)));
    if (!s) return 0;
    OutputDevice d = hpglInfo;
    // 10000 by 7200 units is the window sent below; larger requests are cut to it, so a width of
    // 300000 gives 10000 and not 12000.
    d.areaWidth = std::min(width / 25, 10000);
    d.areaHeight = std::min(height / 25, 7200);
    d.axisPad = d.axisCharWidth = int(axisSize * 1016 * 1.5 / 72);
    d.axisCharHeight = int(axisSize * 1016 * 0.666 / 72);
    d.titleCharWidth = int(titleSize * 1016 * 1.5 / 72);
    d.titleCharHeight = int(titleSize * 1016 * 0.666 / 72);
    // SI takes character sizes in centimetres, hence size / 72 * 2.54: size 12 gives a height of
    // about 0.423.
    s->axisCharWidth = float(axisSize * 0.666 * 2.54 / 72);
    s->axisCharHeight = float(axisSize * 2.54 / 72);
    s->titleCharWidth = float(titleSize * 0.666 * 2.54 / 72);
    s->titleCharHeight = float(titleSize * 2.54 / 72);
    s->stream = stream;
    s->x0 = 0;
    s->y0 = 0;
    s->x1 = 10000;
    s->y1 = 7200;
    d.userState = s;
    if (device) *device = d;
    std::fprintf(stream, "PG;IN;\n");
    std::fprintf(stream, "DI1,0;\n");
    std::fprintf(stream, "IW%d,%d,%d,%d;\n", 80, 320, 10080, 7520);
    return 1;
}

void hpglText(void *state, int x, int y, const char *text, int justification, int style,
              double angle, double magnifyX, double magnifyY, int color) {
    (void)angle;
    (void)magnifyX;
    (void)magnifyY;
    (void)color;
    HpglState *s = static_cast<HpglState *>(state);
    if (!s || !text) return;
    // Indexed by justification. Entry 0 is the centre, and 1 to 8 run round the label from left
    // middle (2) over top left (3) to bottom left (1).
    static const char *const ORIGIN[9] = {"5", "2", "3", "6", "9", "8", "7", "4", "1"};
    if (style != 0 && style != 1) {
        report(s, BAD_STYLE, "bad text style %d in hpglText", style);
        style = 0;
    }
    if (justification < 0 || justification > 8) {
        report(s, BAD_JUST, "bad justification type %d in hpglText", justification);
        justification = 0;
    }
    FILE *f = s->stream;
    std::fprintf(f, "PU;SP%d;", 1);
    std::fprintf(f, "PA%d,%d;", hx(s, x), hy(s, y));
    // Size and label origin go out with each label because hpglDot also changes them on the
    // plotter.
    if (style == 0)
        std::fprintf(f, "SI%f,%f;", s->axisCharWidth, s->axisCharHeight);
    else
        std::fprintf(f, "SI%f,%f;", s->titleCharWidth, s->titleCharHeight);
    std::fprintf(f, "LO%s;", ORIGIN[justification]);
    // The label ends at the first ETX: one inside the text would end it early.
    std::string label = text;
    for (char &c : label)
        if (c == '\x03') c = ' ';
    std::fprintf(f, "LB%s\x03;", label.c_str());
}

void hpglSeg(void *state, int count, const DeviceSegment *seg, int width, int kind, int dash,
             int color, int join) {
    (void)join;
    HpglState *s = static_cast<HpglState *>(state);
    if (!s) return;
    FILE *f = s->stream;
    if (kind < 0 || kind > 2) {
        report(s, BAD_KIND, "unknown style %d in hpglLine", kind);
        kind = 0;
    }
    // Kinds 0 and 1 have a fixed pen and a solid line. Color and dash count for kind 2 alone, so
    // they are checked there.
    if (kind == 0) {
        std::fprintf(f, "SP1;LT;");
    } else if (kind == 1) {
        std::fprintf(f, "SP2;LT;");
    } else {
        if (color < 0 || color > 7) {
            report(s, BAD_COLOR, "out of range line color %d in hpglLine", color);
            color = wrap8(color);
        }
        if (dash < 0 || dash > 7) {
            report(s, BAD_DASH, "out of range line style %d in hpglLine", dash);
            dash = wrap8(dash);
        }
        std::fprintf(f, "SP%d;", penselect[color]);
        if (dash == 0)
            std::fprintf(f, "LT;");
        else
            std::fprintf(f, "LT%d;", lineselect[dash]);
    }
    for (int i = 0; i < count && seg; ++i) {
        const DeviceSegment &g = seg[i];
        // Joined thin segments need no move: the pen is lifted when a start differs from the
        // previous end, which keeps a polyline one stroke.
        if (i == 0 || g.x1 != seg[i - 1].x2 || g.y1 != seg[i - 1].y2)
            std::fprintf(f, "PU;PA%d,%d;\n", hx(s, g.x1), hy(s, g.y1));
        if (width < 2) {
            std::fprintf(f, "PD;PA%d,%d;\n", hx(s, g.x2), hy(s, g.y2));
            continue;
        }
        double dx0 = g.x2 - g.x1, dy0 = g.y2 - g.y1;
        double length = std::sqrt(dx0 * dx0 + dy0 * dy0);
        // Half the width over the length scales the segment into its perpendicular. For (0,0) to
        // (100,0) and width 10, fct is 0.05, so dx = 0 and dy = -5, and the corners lie 5 units to
        // either side. Zero length gives 0 instead of a division by zero.
        double fct = length > 0 ? (width / 2) / length : 0.0;
        int dx = int(fct * (g.y2 - g.y1));
        int dy = int(-fct * (g.x2 - g.x1));
        std::fprintf(f, "PU;PA%d,%d;", hx(s, g.x1 - dx), hy(s, g.y1 - dy));
        std::fprintf(f, "PM0;");
        std::fprintf(f, "PD,PA%d,%d;PA%d,%d;PA%d,%d;\n", hx(s, g.x1 + dx), hy(s, g.y1 + dy),
                     hx(s, g.x2 + dx), hy(s, g.y2 + dy), hx(s, g.x2 - dx), hy(s, g.y2 - dy));
        std::fprintf(f, "PM2;FP;EP;");
    }
    std::fprintf(f, "PU;");
}

void hpglDot(void *state, int x, int y, int style, int marker, int color, int size) {
    (void)size;
    HpglState *s = static_cast<HpglState *>(state);
    if (!s) return;
    if (color < 0 || color > 7) {
        report(s, BAD_DOT_COLOR, "unknown color %d in hpglDot", color);
        color = wrap8(color);
    }
    // The marker matters for style 2 alone. An unknown style becomes 0 below, so it does not reach
    // markselect with an unchecked marker.
    if (style == 2 && (marker < 0 || marker > 7)) {
        report(s, BAD_MARKER, "unknown marker type %d in hpglDot", marker);
        marker = wrap8(marker);
    }
    if (style < 0 || style > 2) {
        report(s, BAD_DOT_STYLE, "unknown marker style %d in hpglDot", style);
        style = 0;
    }
    FILE *f = s->stream;
    std::fprintf(f, "PU;PA%d,%d;", hx(s, x), hy(s, y));
    std::fprintf(f, "SP%d;", penselect[color]);
    if (style == 0)
        std::fprintf(f, "PD;PU;\n");
    else if (style == 1)
        std::fprintf(f, "LT;PM0;CI40;PM2;FT;EP;\n");
    else
        std::fprintf(f, "LT;CS5;LO4;SI0.15;SM%s;PR0,0;SM;CS;\n", markselect[marker]);
}

void hpglEnd(void *state, int option) {
    (void)option;
    HpglState *s = static_cast<HpglState *>(state);
    if (!s) return;
    std::fprintf(s->stream, "SP;PG;IN;\n");
    std::fflush(s->stream);
    std::free(s);
}

// Accepts a picture and draws nothing; the device table still has a callable entry for it.
void hpglImag(void *, int, int, int, int, int, int, const void *, const uint16_t *,
              const uint16_t *, const uint16_t *, unsigned long, void *, double, int) {}

void hpglClip(void *state, int x0, int y0, int x1, int y1) {
    HpglState *s = static_cast<HpglState *>(state);
    if (!s) return;
    // From here on hx and hy add this corner, so later drawing is relative to it. A clip of
    // (100,200) to (1100,1200) sends IW180,6320,1180,7320 and puts point (0,0) at 180,7320. y1
    // goes out before y0 because the flip makes it the lower edge.
    s->x0 = x0;
    s->y0 = y0;
    s->x1 = x1;
    s->y1 = y1;
    std::fprintf(s->stream, "IW%d,%d,%d,%d;\n", x0 + 80, 7520 - y1, x1 + 80, 7520 - y0);
}
