// PostScript device: writes a plot as a PostScript page or an Encapsulated PostScript
// document through the output-device record. Every operation writes straight to the
// stream; colour, dash, width and font are written only when they change.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/display_logic.h"
#include "app/numeric.h"
#include "plot/plot.h"

// Turns the calls of a plot into PostScript text on one stream. psInit resets the shared state,
// fills the device record with the drawing operations and writes the prologue, whose procedures
// those operations then call by name; psEnd closes the page or the EPS. currentUserInfo remembers
// the pen, colour and font last written, so code that changes one of them in the PostScript must
// also mark the remembered value as unknown. bb_lim has to be set before psInit, because the
// header prints it, while the ink gathered during drawing can widen that box at the end.
PsUserInfo currentUserInfo;
// Grey level from 0 to 1 for each of the 16 colour slots, rebuilt from RGB by psInit and used when
// TYPE_PS is 1.
float KrvGrayScale[16];
// Four edges of -1 mean that no box has been given yet; psLimit_init tests for exactly that. The
// fifth value is the minimum width.
PsBoundingBox bb_lim = {-1, -1, -1, -1, 0};
// Vertical size of the font psText last selected. The next two variables do the same job for
// Draw_text, which works in centimetres and keeps its own memory of the font.
int current_sz = -1;
int current_style = -1;
float current_size = -1.0f;
// The names ending in -iso exist in the PostScript only after PS_ACCENTS has built them, so the
// prologue must come before any text that uses them.
const char roman[] = "Times-Roman-iso";
const char bold[] = "Times-Bold-iso";
const char signat[] = "Bookman-Light-iso";
const char symbole[] = "Symbol";

namespace gryvane {
namespace {
time_t clock_now() { return time(nullptr); }
const char *login_name() { return GETLOGIN(); }
// Returns a static buffer that the next call overwrites, or null on failure, in which case the
// header leaves out its "For" line.
const char *host_name() {
    static char host[256];
    // A name that fills the buffer may come back without a terminator, hence the spare byte and
    // the explicit zero below.
    if (gethostname(host, sizeof host - 1) != 0) return nullptr;
    host[sizeof host - 1] = '\0';
    return host;
}
}  // namespace
// The header's time, login and host are fetched through this table, so replacing its entries
// changes them without touching psDefs.
PsHeaderSource ps_header_source = {clock_now, login_name, host_name};
}  // namespace gryvane

namespace {

const char PS_VERSION[] = "12.50";
const char PS_DATE[] = "07/17/2006";
int join_flag = 0;
const char *page_family = roman;  // family of the page-text writer

PsUserInfo &U() { return currentUserInfo; }
FILE *out() { return currentUserInfo.stream; }

// Rounds half away from zero.
int rd(double v) { return gryvane::float_to_int<int>(v < 0 ? v - 0.5 : v + 0.5); }
int trunc_int(double v) { return gryvane::float_to_int<int>(v); }

// Device y counts down from the top and PostScript y counts up: with a height of 1000, y 300
// becomes 700. Apply it once per point; psText_all expects y already flipped.
int flip(int y) { return U().deviceHeight - y; }

void put(const char *line) {
    std::fputs(line, out());
    std::fputc('\n', out());
}

// Local time as the 24 characters of the C library's date text.
std::string clock_text() {
    time_t now = gryvane::ps_header_source.now();
    struct tm tmv;
    char buf[64];
    if (!localtime_r(&now, &tmv) || !std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv))
        return "Thu Jan  1 00:00:00 1970";
    // A longer result, such as one with a five-digit year, is cut to 24 characters.
    return std::string(buf, strnlen(buf, 24));
}

// A code outside the table is drawn as code 3, so the lookup in pixcolor stays in range.
int color_code(int code) { return (code < 0 || code >= PLOT_COLOR_CODES) ? 3 : code; }

// Forgets the current colour: a grey or a graphics reset has replaced it.
void forget_color() { U().colorCode = -1; }

// Goes from colour code to slot through pixcolor, and from slot to RGB or grey. `lead` is text put
// in front of the colour components, so that callers can keep their layout.
void set_color(int code, const char *lead) {
    code = color_code(code);
    // The comparison is by code, which is why every grey written outside this function is followed
    // by forget_color; otherwise the next plot colour would be skipped.
    if (code == U().colorCode) return;
    int slot = pixcolor[code];
    if (slot < 0 || slot > 15) slot = 0;
    U().colorCode = code;
    U().colorSlot = slot;
    // A component of 128 gives 0.502. The values are kept so that write_current_color can repeat
    // them later.
    U().red = RGB[slot].red / 255.0f;
    U().green = RGB[slot].green / 255.0f;
    U().blue = RGB[slot].blue / 255.0f;
    U().grey = KrvGrayScale[slot];
    if (TYPE_PS == 1)
        std::fprintf(out(), "%.2f setgray\n", KrvGrayScale[slot]);
    else
        std::fprintf(out(), "%s %.3f %.3f %.3f setrgbcolor\n", lead, U().red, U().green, U().blue);
}

// Back to black lines before a colour is set again.
void reset_grey() {
    if (U().greyState != 0) {
        put("0. setgray");
        U().greyState = 0;
        // The "0. setgray" just written replaced the colour in the PostScript, so the remembered
        // code no longer holds.
        forget_color();
    }
}

// Writes the remembered colour again without the test for a change. psText needs this after
// FillShow, which paints in white behind the back of the colour memory.
void write_current_color() {
    if (TYPE_PS == 1)
        std::fprintf(out(), "%.2f setgray\n", U().grey);
    else
        std::fprintf(out(), "  %.3f %.3f %.3f setrgbcolor\n", U().red, U().green, U().blue);
}

int clamp_dash(int d) { return d < 0 ? 0 : (d > 7 ? 7 : d); }

// Dash pattern d (1-7) with unit b; pattern 6 and 7 take `third` as third value.
void write_dash(int d, double b, double third, const char *lead) {
    // For plot lines psSeg passes b = 25 * d and a third value of b / 8. Pattern 2 gives [25],
    // pattern 3 gives [56.25], and pattern 6, with b = 150, gives [150 37.5 18.75 37.5]. An empty
    // array means a solid line.
    switch (d) {
    case 0: std::fprintf(out(), "%s[] 0 setdash\n", lead); break;
    case 1: std::fprintf(out(), "%s[%lg] 0 setdash\n", lead, b); break;
    case 2: std::fprintf(out(), "%s[%lg] 0 setdash\n", lead, 0.5 * b); break;
    case 3: std::fprintf(out(), "%s[%lg] 0 setdash\n", lead, 0.75 * b); break;
    case 4: std::fprintf(out(), "%s[%lg] 0 setdash\n", lead, b); break;
    case 5: std::fprintf(out(), "%s[%lg] 0 setdash\n", lead, 1.3 * b); break;
    case 6:
        std::fprintf(out(), "%s[%lg %lg %lg %lg] 0 setdash\n", lead, b, 0.25 * b, third, 0.25 * b);
        break;
    default:
        std::fprintf(out(), "%s[%lg %lg %lg %lg] 0 setdash\n", lead, 2 * b, 0.25 * b, third,
                     0.25 * b);
        break;
    }
}

// Marker code as drawn: 0 and codes reducing to 1 or below draw nothing (-1).
int reduce_marker(int k) {
    if (k == 0) return -1;
    if (k == 1) return 1;
    // Codes 2 to 14 map to themselves and higher ones repeat the cycle: 15 gives 13 % 13 + 2 = 2.
    // The remainder of a negative number is not positive, so -1 gives -3 + 2 = -1 and draws
    // nothing.
    int r = ((k - 2) % 13) + 2;
    return r <= 1 ? -1 : r;
}

// A font matrix of size 0 is singular: deeply nested scripts stay at one unit.
void font_line(const char *family, int w, int h) {
    // The matrix scales width and height separately, which scalefont could not do. The short names
    // ff, mf and sf come from PROCS.
    std::fprintf(out(), "/%s ff [%d 0 0 %d 0 0] mf sf\n", family, std::max(w, 1), std::max(h, 1));
}

// ---- The prologue texts ----

const char *const ARROW[] = {
    " /arrowdict 14 dict def arrowdict begin /mtrx matrix def end ",
    " /arrow { arrowdict begin ",
    " /headlength exch def /halfheadthickness exch 2 div def ",
    " /halfthickness exch 2 div def ",
    " /tipy exch def /tipx exch def /taily exch def /tailx exch def ",
    " /dx tipx tailx sub def /dy tipy taily sub def ",
    " /arrowlength dx dx mul dy dy mul add sqrt def ",
    " /angle dy dx atan def ",
    " /base arrowlength headlength sub def ",
    " /savematrix mtrx currentmatrix def ",
    " tailx taily translate angle rotate ",
    " 0 halfthickness neg moveto ",
    " base halfthickness neg lineto base halfheadthickness  neg lineto ",
    " arrowlength 0 lineto base halfheadthickness lineto ",
    " base halfthickness lineto 0 halfthickness lineto closepath fill ",
    " savematrix setmatrix end } def ",
};

// Short names that the drawing operations write into the body: n, m, l, r and s for paths, ls, cs
// and rs for text shown from its left end, centre or right end. Renaming one means changing each
// format string that uses it. FillShow and stringheight measure the string in /str, which psText
// sets beforehand.
const char *const PROCS[] = {
    " /right { dup stringwidth pop } def ",
    " /str (12345) def ",
    " /stringheight { gsave newpath 0 0 moveto str false charpath flattenpath"
    " pathbbox exch pop exch sub exch pop 2 div grestore } def",
    " /r {rmoveto} def",
    " /l {lineto} def\n ",
    " /m {moveto} def\n ",
    " /n {newpath} def\n ",
    " /s {stroke} def\n ",
    " /FillShow { 1 1 1 setrgbcolor",
    "0 stringheight neg rlineto str right 0 rlineto ",
    "0 stringheight rlineto 0 stringheight rlineto ",
    "right neg 0 rlineto 0 stringheight neg rlineto ",
    "closepath fill} def \n ",
    "/right_show { dup stringwidth pop",
    "4 -1 roll exch sub 3 -1 roll moveto show} def\n ",
    "/ro {rotate} def",
    "/ls {show} def",
    "/rs {dup stringwidth pop neg 0 r show } def",
    "/cs {dup stringwidth pop 2 div neg 0 r show } def",
    "/sf {setfont} def",
    "/sc {scalefont} def",
    "/ff {findfont} def",
    "/mf {makefont} def",
};

// ReEncode copies a font's dictionary without its FID, which definefont must supply anew, and
// copies the Encoding array so that the base font stays unchanged. Codes 128 to 255 are first set
// to .notdef, then the code and name pairs of the list are put in.
const char *const REENCODE[] = {
    " /reencdict 12 dict def /ReEncode { reencdict begin ",
    " /newcodesandnames exch def /newfontname exch def /basefontname exch def ",
    " /basefontdict basefontname findfont def ",
    " /newfont basefontdict maxlength dict def ",
    " basefontdict { exch dup /FID ne { dup /Encoding eq ",
    "   { exch dup length array copy newfont 3 1 roll put } ",
    "   { exch newfont 3 1 roll put } ifelse } { pop pop } ifelse } forall ",
    " newfont /FontName newfontname put ",
    " 128 1 255 { newfont /Encoding get exch /.notdef put } for ",
    " newcodesandnames aload pop newcodesandnames length 2 idiv ",
    " { newfont /Encoding get 3 1 roll put } repeat ",
    " newfontname newfont definefont pop end } def ",
};

// The justification lines of codes 0-8; each case leaves -1 as code so that no later
// line can match the moved y value.
const char *const JUST_CASES[] = {
    "   dup 0 eq { pop center-x-just center-y-just -1 } if",
    "   dup 1 eq { pop left-x-just center-y-just -1 } if",
    "   dup 2 eq { pop left-x-just upper-y-just -1 } if",
    "   dup 3 eq { pop center-x-just upper-y-just -1 } if",
    "   dup 4 eq { pop right-x-just upper-y-just -1 } if",
    "   dup 5 eq { pop right-x-just center-y-just -1 } if",
    "   dup 6 eq { pop right-x-just lower-y-just -1 } if",
    "   dup 7 eq { pop center-x-just lower-y-just -1 } if",
    "   dup 8 eq { pop left-x-just lower-y-just -1 } if",
};

// Builds one justification procedure, called with string, x, y and code on the stack. The case
// that matches shifts x and y and leaves -1; the tail's first pop removes that code before the
// move.
void just_proc(const char *head, const char *tail, bool tab) {
    put(head);
    for (const char *line : JUST_CASES) {
        if (tab) {
            std::string l(line);
            // The last four characters are "} if", so the tab lands just in front of the closing
            // brace.
            l.insert(l.size() - 4, "\t");
            put(l.c_str());
        } else {
            put(line);
        }
    }
    put(tail);
}

// Character code of an accent table row: rows 0 to 12 take octal 200 to 214, row 13 takes 220, and
// the rest run on from 240, so row 20 gives 246. The order of ACC_PS therefore decides which code
// shows which glyph.
int accent_code(int row) {
    if (row < 13) return 0200 + row;
    if (row == 13) return 0220;
    return 0240 + (row - 14);
}

// ---- Bounding box ----

// Where the ink of an EPS picture reaches, gathered as it is written, in points of the
// picture before an EPS turn. The box written in the header is estimated from the
// layout before anything is drawn; the end widens it in place to hold this.
struct InkReach {
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long boxAt = -1;  // offset of the header's box line, -1 when it cannot be rewritten
    int turnTop = 0;  // the y translation written for a turned EPS
    void add(double x, double y) {
        // A NaN or an infinity would spoil the edges for good, so such a point is dropped.
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        // The first point sets all four edges; merging it with the initial zeros would pull the
        // origin into the box.
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
            return;
        }
        x0 = std::min(x0, x), x1 = std::max(x1, x);
        y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    // A device-unit point of the body, grown by `pad` device units each way.
    void add_device(double x, double y, double pad) {
        // 72 points to the inch over 1200 units to the inch; it has to agree with ps_scale. A
        // point at x 1000 with a pad of 50 reaches from 57 to 63 points.
        constexpr double pt = 0.06;  // points per device unit, the body's scale
        add((x - pad) * pt, (y - pad) * pt);
        add((x + pad) * pt, (y + pad) * pt);
    }
};
InkReach ink;

// The box line keeps a fixed width so that the end can write a wider box over it.
constexpr int kBoxLineWidth = 60;

// Ink is measured just for a single EPS plot. A page layout keeps the box that was computed for
// the whole page.
bool tracking_ink() { return EPS && !PLOT_SETTING; }

// Advance widths (in ems) no glyph of the Times and Symbol faces passes: the widest
// capitals and lower-case letters, digits and punctuation.
double glyph_width_bound(unsigned char c) {
    if (std::strchr("MWmw%@&", c) || c >= 128) return 1.0;
    if (c >= 'A' && c <= 'Z') return 0.78;
    if (c >= 'a' && c <= 'z') return 0.61;
    if (c == ' ') return 0.25;
    return 0.5;
}

// Advance width (in ems) of a glyph of a label or title in the named family, at least its
// real width: the fixed pitch of Courier, the wider digits of Helvetica, Times otherwise.
double family_glyph_width(unsigned char c, const char *family) {
    // Comparing the start of the name lets the styles of a family count too, such as Courier-Bold.
    const bool courier = std::strncmp(family, "Courier", 7) == 0;
    const bool helvetica =
        std::strncmp(family, "Helvetica", 9) == 0 || std::strncmp(family, "Arial", 5) == 0;
    if (c < ' ') return 0.0;  // markup codes
    if (courier) return 0.6;
    if (c >= '0' && c <= '9') return helvetica ? 0.556 : 0.5;
    if (c == '+') return helvetica ? 0.584 : 0.564;
    if (c == '.' || c == ',' || c == ' ') return helvetica ? 0.278 : 0.25;
    if (c == '-') return 0.333;
    return std::fmax(glyph_width_bound(c), helvetica ? 0.556 : 0.5);
}

// A text drawn at device point (x, y) (y already flipped) with justification code `just`,
// turned by `angle` degrees, `hsz` and `vsz` its width and height in device units. The
// glyphs reach from a little below the baseline to an accent above the capitals; marked-up
// text raises superscripts and lowers subscripts further.
void add_text_ink(double x, double y, const char *text, size_t length, int just, double angle,
                  int hsz, int vsz, bool markup) {
    if (!tracking_ink() || !text) return;
    double L = 0;
    // Markup codes count as half an em each, which makes the estimate wider, not narrower.
    for (size_t i = 0; i < length; ++i) L += glyph_width_bound((unsigned char)text[i]);
    L *= hsz;
    double u0 = 0, u1 = L;  // left justification
    // The same code groups as in JUST_CASES: 0, 3 and 7 centre the text, 4, 5 and 6 end it at x.
    // "AB" at a width of 100 measures 156 units, so centred it spans -78 to 78.
    if (just == 0 || just == 3 || just == 7) u0 = -L / 2, u1 = L / 2;
    if (just == 4 || just == 5 || just == 6) u0 = -L, u1 = 0;
    double base = 0;  // lower justification: the baseline at y
    // The baseline drops by about half a digit's height for the middle codes, and by a whole one
    // for the upper codes.
    if (just == 0 || just == 1 || just == 5) base = -0.34;
    if (just == 2 || just == 3 || just == 4) base = -0.70;
    const double v0 = (base - (markup ? 0.45 : 0.3)) * vsz, v1 = (base + (markup ? 1.3 : 1.0)) * vsz;
    const double rad = angle * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
    // After a turn any of the four corners can be the outermost, so all four are added.
    for (double u : {u0, u1})
        for (double v : {v0, v1}) ink.add_device(x + u * c - v * s, y + u * s + v * c, 0);
}

void bbox_line() {
    PsBoundingBox b = bb_lim;
    if (!PLOT_SETTING) {
        if (b.x0 < 0) b.x1 -= b.x0;
        if (b.y0 < 0) b.y1 -= b.y0;
        // Spreads the missing width over both sides: a box from 0 to 150 with a minimum of 200
        // becomes -25 to 175.
        if (b.minWidth > 0 && b.x1 - b.x0 < b.minWidth) {
            int grow = (b.minWidth - (b.x1 - b.x0)) / 2;
            b.x0 -= grow;
            b.x1 += grow;
        }
        // Stored back because psScale and widen_box_to_ink must work from the same box as the
        // header. The swap for a turned plot comes after this, so bb_lim itself stays in the
        // plot's own orientation.
        bb_lim = b;
    }
    if (ROTATE) std::swap(b.x0, b.y0), std::swap(b.x1, b.y1);
    char line[96];
    std::snprintf(line, sizeof line, "%%%%BoundingBox: %d %d %d %d", b.x0, b.y0, b.x1, b.y1);
    // On a pipe ftell gives -1, and widen_box_to_ink then leaves the box alone.
    ink.boxAt = std::ftell(out());
    // Padded to 59 characters plus the newline, so a box with longer numbers can later be written
    // over it without moving the bytes that follow.
    std::fprintf(out(), "%-*s\n", kBoxLineWidth - 1, line);
}

// The EPS's box widened to hold the ink it measured, written over the header's line
// when the document is a file it can go back in.
void widen_box_to_ink() {
    if (!tracking_ink() || !ink.any || ink.boxAt < 0) return;
    FILE *f = out();
    double x0 = ink.x0, y0 = ink.y0, x1 = ink.x1, y1 = ink.y1;
    if (ROTATE) {  // turned by 90 degrees after the picture was moved down by turnTop
        // The turn takes a point (x, y) to (turnTop - y, x). With turnTop 300, ink from y -10 to
        // 290 covers x 10 to 310 on the page, so the lower and upper edges change places.
        x0 = ink.turnTop - ink.y1, x1 = ink.turnTop - ink.y0;
        y0 = ink.x0, y1 = ink.x1;
    }
    PsBoundingBox b = bb_lim;
    if (ROTATE) std::swap(b.x0, b.y0), std::swap(b.x1, b.y1);
    // Rounds outwards and adds one point of margin: 12.4 becomes 11 here, and 87.2 becomes 89 in
    // `up`.
    auto down = [](double v) { return gryvane::float_to_int<int>(std::floor(v)) - 1; };
    auto up = [](double v) { return gryvane::float_to_int<int>(std::ceil(v)) + 1; };
    // The union with the header's box, so the box can grow but not shrink.
    const int nx0 = std::min(b.x0, down(x0)), ny0 = std::min(b.y0, down(y0));
    const int nx1 = std::max(b.x1, up(x1)), ny1 = std::max(b.y1, up(y1));
    if (nx0 == b.x0 && ny0 == b.y0 && nx1 == b.x1 && ny1 == b.y1) return;
    char line[96];
    const int length = std::snprintf(line, sizeof line, "%%%%BoundingBox: %d %d %d %d", nx0, ny0, nx1, ny1);
    if (length < 0 || length > kBoxLineWidth - 1) return;  // it would not fit the line
    const long end = std::ftell(f);
    // The end position is taken first, since output has to go on from there. If the flush or the
    // seek fails, nothing has been overwritten and the header keeps its estimated box.
    if (end < 0 || std::fflush(f) != 0 || std::fseek(f, ink.boxAt, SEEK_SET) != 0) return;
    // Written without a newline, because the one from bbox_line is still in its place.
    std::fprintf(f, "%-*s", kBoxLineWidth - 1, line);
    std::fflush(f);
    // Back to the end, so that later writes do not land inside the header.
    std::fseek(f, end, SEEK_SET);
}

// ---- Marked-up text, shared by the plot texts and the page texts ----

struct Group {
    char kind;  // MK_SYMBOL, MK_SUPER, MK_SUB
};

const size_t GROUP_STACK = 50;

void push_group(std::vector<Group> &stack, char kind) {
    // Keeps the nesting at 50 groups at most; a deeper one is reported and not recorded.
    if (stack.size() >= GROUP_STACK) {
        std::printf("Too much braces\n");
        return;
    }
    stack.push_back({kind});
}

// Next control code position in [p, end): index of 1, 2, 3 or 6, or end.
const char *next_code(const char *p, const char *end) {
    while (p < end && *p != MK_SYMBOL && *p != MK_SUPER && *p != MK_SUB && *p != MK_END) ++p;
    return p;
}

// True when the piece ending at the group end `e` gets no advance: the group closed is
// a superscript followed by a subscript, or the reverse.
bool zero_advance(const std::vector<Group> &stack, const char *e, const char *end) {
    if (e >= end || *e != MK_END || e + 1 >= end || stack.empty()) return false;
    // In "x", superscript "2", subscript "3", the piece "2" ends at a group end that a subscript
    // follows. No advance then lets the "3" start below the "2" instead of after it.
    char next = e[1];
    char top = stack.back().kind;
    return (next == MK_SUB && top == MK_SUPER) || (next == MK_SUPER && top == MK_SUB);
}

// ---- Images ----

void write_palette(const unsigned char *r, const unsigned char *g, const unsigned char *b) {
    for (int i = 0; i < 256; ++i) {
        if (TYPE_PS == 1) {
            // In grey printing the map's colours are ignored: entry i becomes grey i, and entry 0
            // is painted white.
            int v = i == 0 ? 255 : i;
            std::fprintf(out(), "%02x%02x%02x ", v, v, v);
        } else {
            std::fprintf(out(), "%02x%02x%02x ", r[i], g[i], b[i]);
        }
        // Ten entries to a line. All 256 must be written, as the reader in psImag takes exactly
        // 768 bytes.
        if (i % 10 == 9) std::fputc('\n', out());
    }
    std::fputc('\n', out());
}

// ---- Logo ----

void builtin_logo() {
    static const char *const EMBLEM[] = {
        "%!PS-Adobe-2.0 EPSF-2.0",
        "%%BoundingBox: 0 0 200 60",
        "%%Title: Gryvane emblem",
        "%%EndComments",
        "gsave",
        "0 setgray 3 setlinewidth",
        "2 2 moveto 196 0 rlineto 0 56 rlineto -196 0 rlineto closepath stroke",
        "1 setlinewidth 8 8 moveto 184 0 rlineto 0 44 rlineto -184 0 rlineto closepath stroke",
        "/Times-Bold findfont 34 scalefont setfont",
        "(Gryvane) dup stringwidth pop 200 exch sub 2 div 18 moveto show",
        "grestore",
    };
    // The save and restore around the emblem undo its font, grey and line width, so what is drawn
    // afterwards is not affected.
    put("save");
    for (const char *line : EMBLEM) put(line);
    put("restore");
}

// True when the file starts as an EPS document with a bounding box.
bool is_eps_file(FILE *f) {
    char line[512];
    if (!std::fgets(line, sizeof line, f)) return false;
    // The first line has to carry both the PostScript header and the EPSF mark. On these early
    // failures the file is not rewound; the caller closes it.
    if (std::strncmp(line, "%!PS-Adobe-", 11) != 0 || !std::strstr(line, "EPSF")) return false;
    bool box = false;
    // Looks at no more than 400 further reads, so a large file without a box is given up early. A
    // line longer than 511 characters uses up several of them.
    for (int n = 0; n < 400 && std::fgets(line, sizeof line, f); ++n) {
        if (std::strncmp(line, "%%BoundingBox:", 14) == 0) {
            box = true;
            break;
        }
    }
    // The caller copies the file from its first byte.
    std::rewind(f);
    return box;
}

}  // namespace

// ---- Initialisation and prologue ----

int psInit(FILE *stream, int width, int height, const char *titleFamily, double titleSize,
           const char *axisFamily, double axisSize, OutputDevice *device, char *errorText,
           int joinFlag) {
    (void)errorText;
    PsUserInfo &u = U();
    // There is one record for the whole program, so starting a second plot before psEnd would wipe
    // the state of the first.
    u = PsUserInfo{};
    ink = InkReach{};
    // The value -1 matches no real setting, so the first line, dot or text writes its colour,
    // dash, width and font in full.
    u.colorCode = u.colorSlot = -1;
    u.textMode = u.dash = u.lineWidth = u.segKind = -1;
    u.greyState = 0;
    u.lastBox[0] = '\0';
    current_sz = -1;
    current_style = -1;
    current_size = -1.0f;
    join_flag = joinFlag;
    // The stream must stay open until psEnd has run. It is flushed there, and closing it is left
    // to the caller.
    u.stream = stream;
    // Copied, and cut to the field, so the caller's string need not outlive this call; null
    // selects the default family.
    std::snprintf(u.titleFamily, sizeof u.titleFamily, "%s", titleFamily ? titleFamily : bold);
    std::snprintf(u.axisFamily, sizeof u.axisFamily, "%s", axisFamily ? axisFamily : roman);
    // There are 25400 size units in an inch, so they are micrometres: a width of 190000 gives
    // 538.58 points.
    u.widthPoints = float(width / 25400.0 * 72.0);
    u.heightPoints = float(height / 25400.0 * 72.0);
    // Fonts and markers grow with the plot; the factor is 1 at a width of 190000.
    float s = float(width) / 190000.0f;
    // Points to device units of 1/1200 inch: 12 points are 200 units. For an axis font of that
    // size at factor 1, axisSize is 200 and axisHeight 235.
    float T = float(titleSize) / 72.0f * 1200.0f;
    float A = float(axisSize) / 72.0f * 1200.0f;
    u.baseWidth = 2;
    u.titleHeight = rd(float(s * T * 0.9825f));
    u.titleSize = rd(float(s * T));
    u.axisHeight = rd(float(s * A * 1.176f));
    u.axisSize = rd(float(s * A));
    u.markerUnit = rd(float(s * 12.0f));

    OutputDevice d{};
    d.flags = 0;
    // The factor is 1200 / 25400, so a width of 190000 becomes 8976 device units.
    d.areaWidth = rd(width * 0.04724409);
    d.areaHeight = rd(height * 0.04724409);
    d.borderPad = 138;
    d.axisPad = 120;
    d.tickLengthX = d.tickLengthY = rd(float(s * 96.0f));
    d.legendPad = 30;
    d.axisCharWidth = 80;
    d.axisCharHeight = 120;
    d.titleCharWidth = 165;
    d.titleCharHeight = 350;
    d.maxSegments = 1000;
    d.imageOp = psImag;
    d.textOp = psText;
    d.segOp = psSeg;
    d.dotOp = psDot;
    d.endOp = psEnd;
    // The operations ignore their state argument and use currentUserInfo instead.
    d.userState = nullptr;
    if (device) *device = d;
    // flip depends on this height, so it has to be set before anything is drawn.
    u.deviceHeight = d.areaHeight;
    // Must be done before PageDrawAnnotations below, which may already ask set_color for a grey.
    for (int i = 0; i < 16; ++i)
        KrvGrayScale[i] = float(INTENS(unsigned(RGB[i].red), unsigned(RGB[i].green),
                                       unsigned(RGB[i].blue))) / 255.0f;

    // In a page layout several plots share one document: just the first one writes the prologue,
    // and psEnd sets the flag again for the next document.
    if (PLOT_SETTING_OPEN) psDefs();
    PLOT_SETTING_OPEN = 0;
    // The closing call of a page layout has no plot of its own; it places nothing and draws the
    // page annotations if they are wanted.
    if (!PLOT_SETTING_CLOSE) {
        psScale(0);
        std::fprintf(stream, "%%\n%% Main body begins here\n%%\n");
    } else if (DRAW_PAGE_ANNOT) {
        PageDrawAnnotations(joinFlag);
    }
    return 1;
}

void psDefs() {
    std::fprintf(out(), EPS ? "%%!PS-Adobe-2.0 EPSF-2.0\n" : "%%!PS-Adobe-2.0\n");
    std::fprintf(out(), "%%%%Title:   Kurvex Version %s (%.10s)\n", PS_VERSION, PS_DATE);
    std::fprintf(out(), "%%%%Creator: V.X.N. Computer Team\n");
    std::fprintf(out(), "%%%%CreationDate:: %s\n", clock_text().c_str());
    const char *login = gryvane::ps_header_source.login();
    // Copied at once, because the login name may sit in static storage that a later call reuses.
    std::string user = login ? login : "";
    const char *host = gryvane::ps_header_source.host();
    if (login && host) std::fprintf(out(), "%%%%For: %s  Host: %s\n", user.c_str(), host);
    if (EPS) {
        // Prints bb_lim as it stands and notes where the line lies in the file, so the limits must
        // be complete by now.
        bbox_line();
        std::fprintf(out(), "%%%%EndComments\n");
    }
    std::fprintf(out(), "%% Postscript Kurvex output\n");
    std::fprintf(out(), "%% Plot written by the Gryvane PostScript device.\n");
    std::fprintf(out(), "%% Units: 1/1200 inch after the plot scale; page texts in cm.\n");
    std::fprintf(out(), "%%\n");
    std::fprintf(out(), "%%\n");

    if (EPS) {
        // Opens a save, a mark and a dictionary. psEnd closes them in reverse with "end
        // cleartomark restore", which removes these definitions from the document that holds the
        // EPS.
        put("save mark");
        put("200 dict begin");
        // setoverprint and setstrokeadjust belong to Level 2, so the level is tested first; on an
        // older interpreter `where` finds nothing and the block is skipped.
        put("/languagelevel where {pop");
        put("languagelevel 2 ge {");
        put("false setoverprint false setstrokeadjust");
        put("} if } if newpath ");
    }
    // 72 / 2.54 points to a centimetre. Page positions are written as "x cm y cm".
    put(" /cm { 28.346457 mul } def");
    for (const char *line : ARROW) put(line);
    // A stored line ending in a newline and blanks lets the blanks begin the next line.
    for (const char *line : PROCS) std::strchr(line, '\n') ? (void)std::fputs(line, out()) : put(line);
    if (!EPS && !PLOT_SETTING) {
        // Centring switches, read by the text that psScale writes; any other value there puts the
        // plot in the page's corner.
        put("/X-CENTER-PLOT 1 def");
        put("/Y-CENTER-PLOT 1 def");
    }
    std::fprintf(out(), "%%\n");
    std::fprintf(out(), "%% Page size computation\n");
    // pathbbox leaves left, bottom, right and top on the stack, so top becomes the height and
    // right the width, and the two pops drop the rest. The size is thus taken from the device when
    // the page is printed.
    put("clippath pathbbox");
    put("/page-height exch def");
    put("/page-width exch def");
    put("pop pop");
    psFonts();
    psMarks();
    ps_defimage();
}

void PS_ACCENTS() {
    // ReEncode has to be defined before the three calls at the end use it, and the isovec list has
    // to stand between them.
    for (const char *line : REENCODE) put(line);
    std::fputs("/isovec [", out());
    // Writes pairs of an octal code and a glyph name, six pairs to a line. ReEncode takes them two
    // by two, so a row must not leave out either half.
    for (int row = 0; row < ACCENT_ROWS; ++row) {
        if (row % 6 == 0) std::fputs("\n ", out());
        std::fprintf(out(), " 8#%o /%s", accent_code(row), ACC_PS[row].glyph);
    }
    put(" ] def");
    // The new names must match the constants roman, bold and signat.
    put(" /Times-Bold /Times-Bold-iso isovec ReEncode ");
    put("/Bookman-Light /Bookman-Light-iso isovec ReEncode ");
    put("/Times-Roman /Times-Roman-iso isovec ReEncode ");
}

void psFonts() {
    std::fprintf(out(), "%% Font Handling Functions\n");
    std::fprintf(out(), "%%\n");
    PS_ACCENTS();
    put("/my_font { findfont exch scalefont setfont } def");
    // Measures the digit 0 in the current font and keeps its bottom, top and middle for the
    // vertical justification. It must therefore follow each change of font; the size passed to it
    // is just dropped.
    put("/choose-font {");
    put("  pop gsave newpath 0 0 moveto (0) true charpath flattenpath pathbbox");
    put("  /upper-font-val exch def pop /lower-font-val exch def pop");
    put("  /center-font-val upper-font-val lower-font-val add 2 div def grestore");
    put("} def");
    std::fprintf(out(), "%%\n");
    // The stack holds string, x and y here, so after the exch the string is found at index 2. Half
    // its width is taken off x and the order is restored.
    put("/center-x-just { exch 2 index stringwidth pop 2 div sub exch } def");
    put("/left-x-just   { } def");
    put("/right-x-just  {  exch 2 index stringwidth pop sub exch } def");
    put("/center-y-just\t{ center-font-val sub } def");
    put("/lower-y-just\t{ lower-font-val sub } def");
    put("/upper-y-just\t{ upper-font-val sub } def");
    // Four variants: the first two show the string, at an absolute place or relative to the
    // current point. The two "cent" ones only move to where it would start, for psText_all, which
    // then shows the pieces itself.
    just_proc("/just-string\t{", "   pop moveto show } def", false);
    just_proc("/just-string-rmove {", "   pop rmoveto show } def", false);
    just_proc("/just-string-cent {", "   pop moveto pop } def", true);
    just_proc("/just-string-rcent {", "   pop rmoveto pop } def", true);
    std::fprintf(out(), "%%\n");
}

void psMarks() {
    // The outlines are shared by filled and open markers, so the last side and the fill or stroke
    // are added by each marker.
    const char *square[] = {"newpath x size sub y size sub moveto",
                            "size size add 0 rlineto 0 size size add rlineto"};
    const char *diamond[] = {"newpath x size sub y moveto x y size add lineto",
                             "x size add y lineto x y size sub lineto"};
    std::fprintf(out(), "%% Marker definitions\n");
    // Each marker takes x, y and size, popped in reverse. The size is a radius or half a side, so
    // a square of size 10 is 20 wide. There is no m2: psDot draws marker 2 as a small m1.
    auto head = [](int m) {
        std::fprintf(out(), "/m%d {/size exch def /y exch def /x exch def\n", m);
    };
    head(0);
    put(square[0]);
    put(square[1]);
    put("0 size size add sub 0 rlineto closepath fill} def");
    head(1);
    put("newpath x y size 0 360 arc fill} def");
    head(3);
    put("newpath x size sub y moveto size size add 0 rlineto");
    put("x y size sub moveto 0 size size add rlineto stroke} def");
    head(4);
    put("newpath x size sub y size sub moveto size size add dup rlineto");
    put("x size sub y size add moveto size size add dup neg rlineto stroke} def");
    head(5);
    put(square[0]);
    put(square[1]);
    put("0 size size add sub 0 rlineto closepath stroke} def");
    head(6);
    put(diamond[0]);
    put(diamond[1]);
    put("closepath stroke} def");
    head(7);
    put("newpath x y size add moveto x size sub y size sub lineto");
    put("x size add y size sub lineto closepath stroke } def");
    head(8);
    put("newpath x y size sub moveto x size add y size add lineto");
    put("x size sub y size add lineto closepath stroke} def");
    head(9);
    put("newpath x y size 0 360 arc stroke} def");
    head(10);
    put(square[0]);
    put(square[1]);
    put("0 size size add sub 0 rlineto closepath fill} def");
    head(11);
    put(diamond[0]);
    put(diamond[1]);
    put("closepath fill} def");
    head(12);
    put("newpath x y size add moveto x size sub y size sub lineto");
    put("x size add y size sub lineto closepath fill } def");
    head(13);
    put("newpath x y size sub moveto x size add y size add lineto");
    put("x size sub y size add lineto closepath fill} def");
    head(14);
    put("newpath x y size 0 360 arc fill} def");
}

void ps_defimage() {
    // Defines colorimage just for interpreters that lack it, turning each RGB triple into grey:
    // pure red, 255 times .3, becomes 76. The replacement drops the "false 3" operands and joins
    // the conversion to the caller's data procedure.
    put("systemdict /colorimage known not { ");
    put(" /colortograyscale { ");
    put("   dup /rgbdata exch store length 3 idiv /npixls exch store ");
    put("   /indx 0 store /pixls npixls string store ");
    put("   0 1 npixls -1 add { pixls exch rgbdata indx get .3 mul ");
    put("   rgbdata indx 1 add get .59 mul rgbdata indx 2 add get .11 mul add add ");
    put("   cvi put /indx indx 3 add store } for pixls 0 npixls getinterval } bind def ");
    put(" /mergeprocs { dup length");
    put("   3 -1 roll dup length dup 5 1 roll 3 -1 roll add array cvx dup");
    put("   3 -1 roll 0 exch putinterval dup 4 2 roll putinterval } bind def ");
    put(" /colorimage { pop pop {colortograyscale} ");
    put("    mergeprocs image } bind def } if ");
}

void psScale(int n) {
    (void)n;
    // An EPS must not reset the graphics state of the page it is placed on, so it saves the state
    // instead.
    put(EPS ? " gsave" : " initgraphics");
    std::fprintf(out(), "%% Scaling information\n");
    PsUserInfo &u = U();
    if (PLOT_SETTING) {
        float x = Paper_pos[0];
        // A quarter turn swings the plot's height to the left of the origin, so the origin is
        // moved right by that height first: at x 2 with a height of 10 it goes to 12.
        if (ROTATE == 1) x += Paper_pos[3];
        std::fprintf(out(), " %g cm %g cm translate\n", x, Paper_pos[1]);
        if (ROTATE == 1)
            put("   90 ro");
        else if (ROTATE)
            put("  180 ro");
        std::fprintf(out(), "%%\n");
        return;
    }
    if (EPS) {
        if (ROTATE) {
            put("   90 ro");
            std::fprintf(out(), " 0 %d neg translate\n", bb_lim.y1);
            // Remembered because widen_box_to_ink has to carry the ink through this same move and
            // turn.
            ink.turnTop = bb_lim.y1;
        }
        return;
    }
    // Writes PostScript that leaves one number on the stack, half the free space or 0. The calls
    // come in pairs, and the "translate" after them uses up both numbers.
    auto center = [&](char axis, const char *side, double v) {
        std::fprintf(out(), "   %c-CENTER-PLOT 1 eq { %% Center in %c\n", axis, axis == 'X' ? 'x' : 'y');
        std::fprintf(out(), "      %s %lg sub 2 div\n", side, v);
        std::fprintf(out(), "   } { %% Don't center in %c\n", axis == 'X' ? 'x' : 'y');
        put("      0");
        put("   } ifelse");
    };
    auto rotation = [&]() {
        std::fprintf(out(), "%% Rotation required\n");
        put("   90 ro");
        put("   0 page-width neg translate");
        std::fprintf(out(), "   %% Handle centering\n");
        // After the turn the plot's width runs along the page's height, so the sides are exchanged
        // here.
        center('Y', "page-height", u.widthPoints);
        center('X', "page-width", u.heightPoints);
        put("   translate");
    };
    // A plot whose box (title and colour bar included) is larger than the page is reduced
    // to fit it, its box centred where the plot was centred: nothing is cut off the page.
    auto fit = [&](bool testRotation) {
        const PsBoundingBox &b = bb_lim;
        // At least 1, because the written PostScript divides by these.
        const double bw = std::max(b.x1 - b.x0, 1), bh = std::max(b.y1 - b.y0, 1);
        std::fprintf(out(), "%% Fit a plot larger than the page\n");
        const std::string turned = "page-height " + std::to_string(bw) + " div page-width " +
                                   std::to_string(bh) + " div";
        const std::string upright = "page-width " + std::to_string(bw) + " div page-height " +
                                    std::to_string(bh) + " div";
        if (testRotation)
            std::fprintf(out(), "%lg page-width gt { %s } { %s } ifelse\n", double(u.widthPoints),
                         turned.c_str(), upright.c_str());
        else
            std::fprintf(out(), "%s\n", turned.c_str());
        // Leaves the smaller of the two ratios. A box of 700 by 600 on a page of 595 by 842 gives
        // 0.85 and 1.40, so the plot is scaled by 0.85.
        put("2 copy gt { exch } if pop");
        // A ratio of 1 or more is dropped, so plots are reduced but not enlarged. Otherwise the
        // origin goes to the plot's middle, the scale is applied, and the box's middle is brought
        // there.
        std::fprintf(out(), "dup 1 lt { %lg %lg translate dup scale %lg %lg translate } { pop } ifelse\n",
                     double(u.widthPoints) / 2, double(u.heightPoints) / 2, -0.5 * (b.x0 + b.x1),
                     -0.5 * (b.y0 + b.y1));
    };
    if (ROTATE) {
        rotation();
        fit(false);
        return;
    }
    std::fprintf(out(), "%% Determine whether rotation is required\n");
    // The page size is known only when the page is printed, so the choice is written as a
    // PostScript condition. fit(true) repeats the same test and must agree with it.
    std::fprintf(out(), "%lg page-width gt\n{ \n", double(u.widthPoints));
    rotation();
    std::fprintf(out(), "} { %% No rotation - just handle centering\n");
    center('X', "page-width", u.widthPoints);
    center('Y', "page-height", u.heightPoints);
    put("   translate");
    put("} ifelse");
    fit(true);
}

// Makes one unit 1/1200 inch, after which the whole numbers of psSeg, psDot and psText are in
// their right size.
void ps_scale() {
    std::fprintf(out(), "%% Set the scale\n");
    std::fprintf(out(), "%lg %lg scale\n", 0.06, 0.06);
}

// Writes nothing outside an EPS; ps_grestore has the same condition, so the two must be called in
// pairs.
void ps_gsave() {
    if (EPS) put(" gsave");
}

void ps_grestore() {
    if (EPS) put(" grestore");
}

// ---- Bounding box ----

void ps_init_limit() { bb_lim.x0 = bb_lim.x1 = bb_lim.y0 = bb_lim.y1 = -1; }

// The first box is taken as it is and later ones extend it, which is how several plots and
// annotations on a page add up.
void psLimit_init(int x0, int y0, int x1, int y1) {
    if (bb_lim.x0 == -1 && bb_lim.x1 == -1 && bb_lim.y0 == -1 && bb_lim.y1 == -1) {
        bb_lim.x0 = x0;
        bb_lim.y0 = y0;
        bb_lim.x1 = x1;
        bb_lim.y1 = y1;
    } else {
        if (x0 < bb_lim.x0) bb_lim.x0 = x0;
        if (y0 < bb_lim.y0) bb_lim.y0 = y0;
        if (x1 > bb_lim.x1) bb_lim.x1 = x1;
        if (y1 > bb_lim.y1) bb_lim.y1 = y1;
    }
    // Clears the minimum width, so psLimit has to come after this call, not before.
    bb_lim.minWidth = 0;
}

void psLimit(int left, int top, int right, int bottom, int minWidth, int orgX, int orgY,
             int width, int height) {
    (void)width;
    // Moves the left edge out by the part of `left` that goes beyond orgX: 50 against 30 lowers x0
    // by 20, while 10 against 30 changes nothing.
    bb_lim.x0 -= std::max(left - orgX, 0);
    bb_lim.y0 -= std::max(top - orgY, 0);
    bb_lim.x1 += right;
    bb_lim.y1 += std::max(bottom - height, 0);
    // A value of 0 or less keeps an earlier minimum.
    if (minWidth > 0) bb_lim.minWidth = minWidth;
}

// ---- Segments and dots ----

void psSeg(void *state, int count, const DeviceSegment *seg, int width, int kind, int dash,
           int color, int join) {
    (void)state;
    PsUserInfo &u = U();
    // Kind 2 uses `dash` as a line pattern. For the other kinds the same argument picks the shade:
    // 1 is light grey and any other value black.
    if (kind == 2) {
        reset_grey();
    } else {
        if (dash != u.greyState) {
            put(dash == 1 ? ".7 setgray" : "0. setgray");
            u.greyState = dash;
            forget_color();
        }
    }
    // In the light grey state the colour must not be set, as it would replace the grey.
    if (u.greyState != 1 || kind == 2) set_color(color, " ");
    int w;
    bool clearDash = true;
    // Widths in device units; a kind 2 line of width 3 is 12 units wide. Its dash is left standing
    // here because the block after the width takes care of it.
    switch (kind) {
    case 1: w = 4; break;
    case 2: w = 4 * std::max(width, 1); clearDash = false; break;
    case 3: w = 16; break;
    case 4: w = 2; break;
    default: w = 2 * std::max(width, 1); break;
    }
    if (kind != u.segKind || w != u.lineWidth) {
        if (clearDash) {
            put("[] 0 setdash  ");
            // Marks the pattern as unknown, so the next kind 2 line writes its own again.
            u.dash = -1;
        }
        std::fprintf(out(), "%d setlinewidth  \n", w);
        std::fprintf(out(), "   %d setlinejoin\n", join ? 2 : 0);
        u.segKind = kind;
        u.lineWidth = w;
    }
    if (kind == 2) {
        int d = clamp_dash(dash);
        if (d != u.dash) {
            u.dash = d;
            write_dash(d, d * 25.0, d * 25.0 * 0.125, "");
        }
    }
    // An empty call still sets the pen, and returns before seg[0] is read.
    if (count <= 0 || !seg) return;
    if (tracking_ink())
        for (int i = 0; i < count; ++i) {
            // Half the width past each end, and the corner of a right-angled mitre.
            ink.add_device(seg[i].x1, flip(seg[i].y1), 0.75 * w);
            ink.add_device(seg[i].x2, flip(seg[i].y2), 0.75 * w);
        }
    FILE *f = out();
    std::fprintf(f, "n ");
    std::fprintf(f, " %d %d m ", seg[0].x1, flip(seg[0].y1));
    std::fprintf(f, " %d %d l ", seg[0].x2, flip(seg[0].y2));
    int items = 2;
    // Breaks the output into short lines: three more items after the first pair, then five to a
    // line.
    auto item = [&]() {
        if (++items > 4) {
            std::fputc('\n', f);
            items = 0;
        }
    };
    for (int i = 1; i < count; ++i) {
        // A segment that starts where the last one ended goes on in the same path, so its corner
        // gets a proper join: (0,0)-(10,0) and (10,0)-(10,5) give one move and two lines.
        if (seg[i].x1 != seg[i - 1].x2 || seg[i].y1 != seg[i - 1].y2) {
            std::fprintf(f, "%d %d m ", seg[i].x1, flip(seg[i].y1));
            item();
        }
        std::fprintf(f, "%d %d l ", seg[i].x2, flip(seg[i].y2));
        item();
    }
    std::fprintf(f, "s\n");
}

void psDot(void *state, int x, int y, int style, int marker, int color, int size) {
    (void)state;
    PsUserInfo &u = U();
    reset_grey();
    set_color(color, " ");
    // Open markers are stroked, so a dash left over from a line would break their outline. With
    // the memory at -1, the next dashed line sets its pattern again.
    if (u.dash != -1) {
        std::fprintf(out(), "[] 0 setdash ");
        u.dash = -1;
    }
    // With a baseWidth of 2 this is 8, used both as line width and as radius of the smallest dot.
    int base4 = 4 * u.baseWidth;
    if (u.lineWidth != base4) {
        std::fprintf(out(), "%d setlinewidth ", base4);
        u.lineWidth = base4;
    }
    int Y = flip(y);
    if (tracking_ink())
        ink.add_device(x, Y, std::max({size * u.markerUnit, 12 * u.baseWidth, 8}) + base4);
    if (style == 0) {
        std::fprintf(out(), "%d %d %d m1\n", x, Y, base4);
        return;
    }
    if (style == 1) {
        std::fprintf(out(), "%d %d %d m1\n", x, Y, 12 * u.baseWidth);
        return;
    }
    if (style != 2) return;
    // Style 2 takes the shape from the marker code. Shapes 1 and 2 have set radii, 24 and 8 units;
    // the others use size times markerUnit, so size 4 with a unit of 12 reaches 48 units from the
    // centre.
    int k = reduce_marker(marker);
    if (k < 0) {
        // Ends the line that the dash or width text above may have begun.
        std::fputc('\n', out());
        return;
    }
    if (k == 1)
        std::fprintf(out(), "%d %d %d m1\n", x, Y, 12 * u.baseWidth);
    else if (k == 2)
        std::fprintf(out(), "%d %d %d m1\n", x, Y, 8);
    else
        std::fprintf(out(), "%d %d %d m%d\n", x, Y, size * u.markerUnit, k);
}

// ---- Text ----

void psText(void *state, int x, int y, const char *text, int justification, int style,
            double angle, double magnifyX, double magnifyY, int color) {
    (void)state;
    (void)magnifyY;
    if (!text) return;
    PsUserInfo &u = U();
    reset_grey();
    set_color(color, " ");
    // Both font sizes are scaled by magnifyX.
    double mag = magnifyX;
    int vsz, hsz, mode;
    const char *family;
    switch (style) {
    case 1: vsz = rd(mag * u.titleHeight); hsz = rd(mag * u.titleSize); family = u.titleFamily; mode = 1; break;
    case 0: vsz = rd(mag * u.axisHeight); hsz = rd(mag * u.axisSize); family = u.axisFamily; mode = 0; break;
    case 4:
    case 5:
        // Styles 4 and 5 are axis text at three quarters of its size; 5 also paints a white box
        // behind the text. Any other style returns without drawing.
        vsz = rd(mag * u.axisHeight * 0.75);
        hsz = rd(mag * u.axisSize * 0.75);
        family = u.axisFamily;
        mode = style;
        break;
    default: return;
    }
    if (vsz == 0) vsz = 1;
    if (hsz == 0) hsz = 1;
    // The mode stands for the family, so the font is written again when the mode or the vertical
    // size differs. choose-font has to follow at once, to measure the digits of the new font.
    if (mode != u.textMode || vsz != current_sz) {
        font_line(family, hsz, vsz);
        std::fprintf(out(), "%d choose-font\n", vsz);
        u.textMode = mode;
        current_sz = vsz;
        u.lastBox[0] = '\0';
    }
    size_t len = std::strlen(text);
    // Two bytes for each input character plus 512 spare. If chaine_PS comes to write longer
    // escapes, this has to grow with it.
    std::vector<char> esc(2 * len + 512);
    int markup = chaine_PS(text, esc.data());
    // FillShow measures /str, so it is defined anew when the text differs from the last one.
    if ((mode == 4 || mode == 5) && len < 255 && std::strcmp(text, u.lastBox) != 0) {
        std::fprintf(out(), "/strundef /str (%s) def\n", esc.data());
        std::snprintf(u.lastBox, sizeof u.lastBox, "%s", text);
    }
    int Y = flip(y);
    double rad = angle * M_PI / 180.0;
    if (angle != 0 && (mode == 0 || mode == 1) && justification >= 6 && justification <= 8) {
        // Moves a turned, lower-justified text by one text height across its own direction: at 90
        // degrees and a height of 100, (500, 300) becomes (400, 300).
        x = trunc_int(x - vsz * std::sin(rad));
        Y = trunc_int(Y + vsz * std::cos(rad));
    }
    if (!markup) {
        add_text_ink(x, Y, text, len, justification, angle, hsz, vsz, false);
        if (mode == 5) {
            std::fprintf(out(), "   %d  %d  m  \n", x, Y);
            if (angle != 0) std::fprintf(out(), "   %lg ro\n", angle);
            // The white box comes first, so that the text lies on top of it. The turn is undone
            // straight after, since the text below does its own.
            put(" FillShow");
            if (angle != 0) std::fprintf(out(), "   %lg ro\n", -angle);
            // FillShow left white as the current colour, while the remembered code still names the
            // text's colour, so set_color would write nothing.
            write_current_color();
        }
        if (angle == 0) {
            std::fprintf(out(), "(%s) %d %d %d just-string\n", esc.data(), x, Y, justification);
        } else {
            // A turned text moves first and turns afterwards, so the turn is about its own point.
            // The justification then works from offset 0 0, and the opposite turn restores the
            // axes.
            std::fprintf(out(), "   %d  %d  m\n", x, Y);
            std::fprintf(out(), "   %lg ro\n", angle);
            std::fprintf(out(), "(%s) %d %d %d just-string-rmove\n", esc.data(), 0, 0, justification);
            std::fprintf(out(), "   %lg ro\n", -angle);
        }
        return;
    }
    psText_all(esc.data(), x, Y, justification, angle, vsz, hsz, mode, family);
}

// Estimates a width in device units without a printer. "10.5" in Times at size 200 is 1.75 em, so
// 350. It should pick the family and size as psText does for titles and axis texts, or the layout
// will not fit what is drawn.
int psTextWidth(const char *text, int style, double magnify) {
    if (!text) return 0;
    const PsUserInfo &u = U();
    const bool title = style == 1;
    const int size = rd(magnify * (title ? u.titleSize : u.axisSize));
    const char *family = title ? u.titleFamily : u.axisFamily;
    double ems = 0;
    for (const char *p = text; *p; ++p) ems += family_glyph_width((unsigned char)*p, family);
    return gryvane::float_to_int<int>(std::ceil(ems * size));
}

// Marked-up text: `escaped` comes from chaine_PS, (x, y) is already flipped.
void psText_all(const char *escaped, int x, int y, int justification, double angle, int size,
                int width, int mode, const char *family) {
    PsUserInfo &u = U();
    double rad = angle * M_PI / 180.0;
    double sn = std::sin(rad), cs = std::cos(rad);
    int lines = 0;
    for (const char *p = escaped; *p; ++p)
        if (*p == '\n') ++lines;
    // Moves the block up so that its last line, or its middle, lies at y. Three lines of size 200
    // with code 7 start at y + 400 and end at y; upper codes need no shift.
    double shift = 0;
    if (justification >= 6 && justification <= 8) shift = lines;
    if (justification == 0 || justification == 1 || justification == 5) shift = lines / 2.0;
    double lx = x - shift * size * sn, ly = y + shift * size * cs;
    // Kept outside the loop, so a group still open at a line's end goes on in the next line.
    std::vector<Group> stack;
    int sz = size, w = width;
    // The starting sizes: the line step and the width of Symbol use them, whatever the scripts
    // have done to w and sz.
    const int w0 = width, sz0 = size;
    std::string fam = family;
    const char *p = escaped;
    while (true) {
        const char *eol = std::strchr(p, '\n');
        const char *end = eol ? eol : p + std::strlen(p);
        std::vector<char> plain(size_t(end - p) + 1);
        // The line as filt_cs returns it serves only to find the starting point; the pieces are
        // taken from p.
        filt_cs(p, int(end - p), plain.data());
        int X = trunc_int(lx), Y = trunc_int(ly);
        add_text_ink(X, Y, p, size_t(end - p), justification, angle, width, size, true);
        if (angle == 0) {
            // Moves to the start without showing anything, and each piece below then continues
            // from the current point.
            std::fprintf(out(), "(%s) %d %d %d just-string-cent\n", plain.data(), X, Y, justification);
        } else {
            std::fprintf(out(), "   %d  %d  m\n", X, Y);
            std::fprintf(out(), "   %lg ro\n", angle);
            std::fprintf(out(), "(%s) %d %d %d just-string-rcent\n", plain.data(), 0, 0, justification);
        }
        const char *q = p;
        while (q < end) {
            const char *c = next_code(q, end);
            if (c > q) {
                int n = int(c - q);
                std::fprintf(out(), "(%.*s) show ", n, q);
                // Steps back over the piece just shown, so that the opposite script begins at the
                // same x.
                if (zero_advance(stack, c, end)) std::fprintf(out(), "(%.*s) right neg 0 r  ", n, q);
            }
            if (c >= end) break;
            switch (*c) {
            case MK_SUB:
                push_group(stack, MK_SUB);
                // The drop is taken from the size before it shrinks: at 200 the baseline falls by
                // 50, then the height becomes 130 and a width of 200 becomes 120.
                std::fprintf(out(), " 0 %d r ", trunc_int(-sz * 0.25));
                sz = trunc_int(sz * 0.65);
                w = trunc_int(w * 0.6);
                std::fputc('\n', out());
                font_line(fam.c_str(), w, sz);
                // No style of psText uses mode 3, or the 2 of the Symbol case, so the next psText
                // writes its font again.
                u.textMode = 3;
                break;
            case MK_SUPER:
                push_group(stack, MK_SUPER);
                std::fprintf(out(), " 0 %d r ", trunc_int(sz / 2.5));
                sz = trunc_int(sz * 0.65);
                w = trunc_int(w * 0.6);
                std::fputc('\n', out());
                font_line(fam.c_str(), w, sz);
                u.textMode = 3;
                break;
            case MK_SYMBOL:
                push_group(stack, MK_SYMBOL);
                fam = symbole;
                std::fputc('\n', out());
                font_line(fam.c_str(), w0, trunc_int(sz * 0.94));
                u.textMode = 2;
                break;
            default:  // group end
                // A group end without an open group is ignored.
                if (stack.empty()) break;
                {
                    char kind = stack.back().kind;
                    stack.pop_back();
                    if (kind == MK_SYMBOL) {
                        fam = family;
                        std::fputc('\n', out());
                        font_line(fam.c_str(), w0, sz);
                        u.textMode = mode;
                    } else {
                        // The inverses of 0.65 and 0.6, to seven decimals; with whole numbers the
                        // size may come back a unit off.
                        sz = trunc_int(sz * 1.5384615);
                        w = trunc_int(w * 1.6666667);
                        std::fputc('\n', out());
                        font_line(fam.c_str(), w, sz);
                        // Uses the size just restored, the one the move out was taken from, so the
                        // baseline returns to where it was.
                        std::fprintf(out(), " 0 %d r ",
                                     kind == MK_SUB ? trunc_int(sz * 0.25) : -trunc_int(sz / 2.5));
                        u.textMode = 3;
                    }
                }
                break;
            }
            q = c + 1;
        }
        std::fputc('\n', out());
        if (angle != 0) std::fprintf(out(), "   %lg ro\n", -angle);
        // Steps to the next line at a right angle to the text: straight down for angle 0, to the
        // right for 90 degrees.
        lx += sz0 * sn;
        ly -= sz0 * cs;
        if (!eol) break;
        p = eol + 1;
    }
    // The font now in force differs from the one current_sz stands for, so the next psText must
    // select its own.
    if (sz != current_sz) u.textMode = -1;
}

// ---- Images ----

namespace {

// Graphic colour of a picture value above the map's 256 entries; 65535 (the transparent
// colour of a folded 3-D picture) is painted as the page background, white.
int graphic_of(unsigned v) {
    if (v == 65535u) return 1;
    // Value 259 is colour 3; anything beyond the 16 colours becomes colour 0.
    return (v - 256) <= 15 ? int(v - 256) : 0;
}

}  // namespace

// Reduces a picture of map values and graphic colours to one byte per pixel. The graphic colours
// are given entries of the 256-entry map, so red, green and blue are changed in place and must be
// written out after this call.
void color_scale_analyze(int count, const uint16_t *picture, unsigned char *red,
                         unsigned char *green, unsigned char *blue, unsigned char *indexes) {
    if (count <= 0 || !picture) return;
    bool used[256] = {};
    bool graphicUsed[16] = {};
    for (int i = 0; i < count; ++i) {
        unsigned v = picture[i];
        if (v < 256)
            used[v] = true;
        else
            graphicUsed[graphic_of(v)] = true;
    }
    int place[16];
    int remap[256];
    for (int i = 0; i < 256; ++i) remap[i] = i;
    std::vector<int> waiting;
    for (int c = 0; c < 16; ++c) {
        place[c] = -1;
        if (!graphicUsed[c]) continue;
        // Takes the lowest entry that no pixel uses. If the picture uses 0 to 199 and colour 3,
        // that colour goes to entry 200.
        int free = -1;
        for (int i = 0; i < 256 && free < 0; ++i)
            if (!used[i]) free = i;
        if (free < 0) {
            waiting.push_back(c);
            continue;
        }
        used[free] = true;
        place[c] = free;
        red[free] = (unsigned char)RGB[c].red;
        green[free] = (unsigned char)RGB[c].green;
        blue[free] = (unsigned char)RGB[c].blue;
    }
    // No free entry left: merge the two closest entries and give the freed one the colour.
    bool merged[256] = {};
    for (int c : waiting) {
        int bi = -1, bj = -1;
        long best = -1;
        for (int i = 0; i < 256; ++i) {
            // An entry that has taken part in a merge is left out of later ones. At most 16
            // colours wait and each uses two entries, so a pair can be found for all of them.
            if (merged[i]) continue;
            for (int j = i + 1; j < 256; ++j) {
                if (merged[j]) continue;
                // Squared distance in RGB; of equal pairs the first one found is kept.
                long dr = red[i] - red[j], dg = green[i] - green[j], db = blue[i] - blue[j];
                long d = dr * dr + dg * dg + db * db;
                if (best < 0 || d < best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
            }
        }
        if (bi < 0) break;
        // If 10 and 11 are the closest, pixels of 11 now use 10, and entry 11 is free for the
        // waiting colour.
        for (int i = 0; i < 256; ++i)
            if (remap[i] == bj) remap[i] = bi;
        merged[bi] = merged[bj] = true;
        place[c] = bj;
        red[bj] = (unsigned char)RGB[c].red;
        green[bj] = (unsigned char)RGB[c].green;
        blue[bj] = (unsigned char)RGB[c].blue;
    }
    for (int i = 0; i < count; ++i) {
        unsigned v = picture[i];
        int index;
        if (v < 256) {
            index = remap[v];
        } else {
            int c = graphic_of(v);
            index = place[c] < 0 ? 0 : place[c];
        }
        indexes[i] = (unsigned char)index;
    }
}

// Writes the picture as a colour table followed by run-length pairs, together with the PostScript
// procedure that reads them back. In mode 2 the picture holds 16-bit values, otherwise bytes.
void psImag(void *state, int x, int y, int width, int height, int displayWidth,
            int displayHeight, const void *picture, const uint16_t *red, const uint16_t *green,
            const uint16_t *blue, unsigned long drawable, void *gc, double unused, int mode) {
    (void)state;
    (void)drawable;
    (void)gc;
    (void)unused;
    if (!picture || width <= 0 || height <= 0) return;
    unsigned char r8[256] = {}, g8[256] = {}, b8[256] = {};
    for (int i = 0; i < 256; ++i) {
        // Only the low byte of a map value counts. A map that is given must have 256 entries; a
        // missing one counts as zeros.
        if (red) r8[i] = (unsigned char)(red[i] & 0xFF);
        if (green) g8[i] = (unsigned char)(green[i] & 0xFF);
        if (blue) b8[i] = (unsigned char)(blue[i] & 0xFF);
    }
    size_t count = size_t(width) * size_t(height);
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = mode == 2 ? static_cast<const uint16_t *>(picture)[i]
                              : static_cast<const unsigned char *>(picture)[i];
    std::vector<unsigned char> idx(count);
    color_scale_analyze(int(count), values.data(), r8, g8, b8, idx.data());

    FILE *f = out();
    put("gsave ");
    std::fprintf(f, "%% Information from the image:\n");
    std::fprintf(f, "%%  width = %d, height = %d\n", width, height);
    // Two bytes hold one run, its length less one and its colour index. The 768 bytes of rgbmap
    // are 256 entries of three.
    put("/buffer 2 string def");
    put("/rgbmap 768 string def");
    put("/rgb (000) def");
    put("/pixels 768 string def");
    put("/drawcolorimage {");
    std::fprintf(f, "  %d %d 8 \n", width, height);
    // The negative height puts the first row of the data at the top of the image.
    std::fprintf(f, "  [%d 0 0 %d 0 %d]\n", width, -height, height);
    // Each call delivers one run: the index picks three bytes from rgbmap and the loop repeats
    // them. A run of 256 pixels fills the 768 bytes of the pixels string, so runs must not get
    // longer.
    std::fprintf(f, "  {currentfile buffer readhexstring pop pop     %% get run length & color info\n");
    std::fprintf(f, "    /npixels buffer 0 get 1 add 3 mul store   %% number of pixels (run length)\n");
    put("    /color buffer 1 get 3 mul store  ");
    std::fprintf(f, "  %%   /pixels npixels string store  \n");
    put("    /rgb rgbmap color 3 getinterval store ");
    put("    0 3 npixels -1 add {");
    put("         pixels exch rgb putinterval");
    put("    } for");
    put("    pixels 0 npixels getinterval");
    put("  }");
    put("  false 3");
    put("  colorimage");
    put("} bind def");
    // Leaves the present matrix on the stack for the setmatrix after the data.
    put("matrix currentmatrix");
    if (tracking_ink()) {
        // These corners are already in points, so they go to add and not to add_device, with the
        // same rounding as the translate and scale below.
        ink.add(trunc_int(x * 0.06), trunc_int((flip(y) - displayHeight) * 0.06));
        ink.add(trunc_int(x * 0.06) + trunc_int(displayWidth * 0.06),
                trunc_int((flip(y) - displayHeight) * 0.06) + trunc_int(displayHeight * 0.06));
    }
    // The image is placed by its lower edge: with a device height of 5000, y 1000 and a display
    // height of 2000 that is 2000 units, or 120 points. As this is in points, the 0.06 scale must
    // not be in force here.
    std::fprintf(f, " %d %d translate\n", trunc_int(x * 0.06), trunc_int((flip(y) - displayHeight) * 0.06));
    std::fprintf(f, " %d %d scale\n", trunc_int(displayWidth * 0.06), trunc_int(displayHeight * 0.06));
    std::fputc('\n', f);
    std::fprintf(f, "%% get rgb color table\n");
    put("currentfile rgbmap readhexstring pop pop");
    // Written after color_scale_analyze, which may have changed some of the entries.
    write_palette(r8, g8, b8);
    put("drawcolorimage");
    int runs = 0;
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && j - i < 256 && idx[j] == idx[i]) ++j;
        // The length is stored less one, so that 256 fits in a byte: five pixels of index 7 become
        // 0407. Runs may go on across the ends of rows.
        std::fprintf(f, "%02x%02x", unsigned(j - i - 1), idx[i]);
        if (++runs % 36 == 0) std::fputc('\n', f);
        i = j;
    }
    // The palette's readhexstring reads past its own "pop pop": they come after the data.
    std::fprintf(f, "\n pop pop setmatrix\n \n");
    put("grestore ");
}

// ---- Page texts and annotations ----

void Draw_text(float x, float y, int style, float size, float angle, const char *text,
               int justification) {
    if (!text) return;
    // A size of zero or less would give an unusable font, so it becomes 0.1 cm.
    if (size <= 0) size = 0.1f;
    const char *fam = style == 1 ? bold : (style == 2 ? signat : roman);
    if (style != current_style || size != current_size) {
        std::fprintf(out(), " /%s ff %lg cm sc sf\n", fam, double(size));
        current_style = style;
        current_size = size;
    }
    page_family = fam;
    size_t len = std::strlen(text);
    // Sized in steps: filt may double the text, and chaine_PS may double that again, with 512
    // bytes to spare.
    std::vector<char> conv(len * 2 + 4), esc(len * 4 + 512);
    filt(text, conv.data());
    int markup = chaine_PS(conv.data(), esc.data());
    const char *show = justification == 1 ? "cs" : (justification == 2 ? "rs" : "ls");
    if (!markup) {
        // Here positions and sizes are in centimetres, with y already counted from the bottom.
        std::fprintf(out(), " %lg cm %lg cm m\n", double(x), double(y));
        if (angle != 0) std::fprintf(out(), "   %lg ro\n", double(angle));
        std::fprintf(out(), "(%s) %s \n", esc.data(), show);
        if (angle != 0) std::fprintf(out(), "   %lg ro\n", -double(angle));
        return;
    }
    double rad = angle * M_PI / 180.0;
    double sn = std::sin(rad), csn = std::cos(rad);
    double lx = x, ly = y, sz = size;
    std::vector<Group> stack;
    std::string family = fam;
    const char *p = esc.data();
    while (true) {
        const char *eol = std::strchr(p, '\n');
        const char *end = eol ? eol : p + std::strlen(p);
        std::fprintf(out(), " %lg cm %lg cm m\n", lx, ly);
        if (angle != 0) std::fprintf(out(), "   %lg ro\n", double(angle));
        // The first piece of a line carries the justification and the later ones follow on with
        // ls. Centre and right are thus measured on that first piece.
        bool first = true;
        const char *q = p;
        while (q < end) {
            const char *c = next_code(q, end);
            if (c > q) {
                std::fprintf(out(), "(%.*s) %s ", int(c - q), q, first ? show : "ls");
                first = false;
            }
            if (c >= end) break;
            switch (*c) {
            case MK_SUB:
            case MK_SUPER:
                push_group(stack, *c);
                // The move is written before the size shrinks: for a size of 0.5 a subscript goes
                // down 0.125 cm and is set at 0.325 cm.
                std::fprintf(out(), " 0 cm %lg cm r ", *c == MK_SUB ? -0.25 * sz : sz / 2.5);
                sz *= 0.65;
                std::fprintf(out(), " /%s ff %lg cm sc sf\n", family.c_str(), sz);
                break;
            case MK_SYMBOL:
                push_group(stack, MK_SYMBOL);
                family = symbole;
                std::fprintf(out(), " /%s ff %lg cm sc sf\n", family.c_str(), sz);
                break;
            default:
                if (stack.empty()) break;
                {
                    char kind = stack.back().kind;
                    stack.pop_back();
                    if (kind == MK_SYMBOL) {
                        family = fam;
                    } else {
                        sz *= 1.5384615;
                        // Measured with the restored size, so it cancels the move made when the
                        // group was opened.
                        std::fprintf(out(), " 0 cm %lg cm r ", kind == MK_SUB ? 0.25 * sz : -sz / 2.5);
                    }
                    std::fprintf(out(), " /%s ff %lg cm sc sf\n", family.c_str(), sz);
                }
                break;
            }
            q = c + 1;
        }
        std::fputc('\n', out());
        if (angle != 0) std::fprintf(out(), "   %lg ro\n", -double(angle));
        // The line step uses the size passed in, not the script size in force at the line's end.
        lx += size * sn;
        ly -= size * csn;
        if (!eol) break;
        p = eol + 1;
    }
    current_style = -1;  // the markup changed the font
}

void PageDrawAnnotations(int joinFlag) {
    bool first = true;
    for (const PageAnnotation &a : page_patch) {
        if (a.kind == PLOT_FREE) continue;
        // The set-up is written with the first annotation in use, so a page without annotations
        // gets no output. The graphics reset puts the origin back in the page's corner and ends
        // the plot's scale and colour.
        if (first) {
            std::fprintf(out(), "%% Page Annotations begins here\n%%\n");
            current_style = -1;
            current_size = -1.0f;
            put(EPS ? " gsave" : " initgraphics");
            forget_color();
            first = false;
        }
        set_color(a.color, "");
        float X1, Y1, X2, Y2;
        if (ROTATE) {
            // On a turned page x and y change places; otherwise y is counted from the top, so 2 cm
            // on paper 29.7 cm high is written as 27.7.
            X1 = a.y1; Y1 = a.x1; X2 = a.y2; Y2 = a.x2;
        } else {
            X1 = a.x1; Y1 = PAPER.height - a.y1; X2 = a.x2; Y2 = PAPER.height - a.y2;
        }
        double angle = a.angle;
        switch (a.kind) {
        case 0:
            Draw_text(X1, Y1, a.font, a.size, float(ROTATE ? angle + 90 : angle), a.text, 0);
            break;
        case 1:
        case 2: {
            if (a.kind == 1) put(" 2 setlinecap");
            std::fprintf(out(), " %lg cm setlinewidth\n", double(a.size));
            put(joinFlag ? " 2 setlinejoin" : " 0 setlinejoin");
            int d = clamp_dash(a.dash);
            // Here the unit is in points: pattern 6 gives b = 7.8 and [7.8 1.95 1.95 1.95].
            double b = 1.3 * d;
            write_dash(d, b, 0.25 * b, " ");
            // The pattern just written is not the one psSeg remembers.
            U().dash = -1;
            std::fprintf(out(), "   %lg  cm %lg cm m\n", double(X1), double(Y1));
            // Turning after the move makes the start point the centre of the turn.
            if (angle != 0) std::fprintf(out(), "   %lg ro\n", angle);
            if (a.kind == 1) {
                // Four relative sides, back to the start. Relative steps are needed, because
                // absolute corners would not follow the turn.
                std::fprintf(out(), "   %lg  cm %lg cm rlineto\n", double(X2 - X1), 0.0);
                std::fprintf(out(), "   %lg  cm %lg cm rlineto\n", 0.0, double(Y2 - Y1));
                std::fprintf(out(), "   %lg  cm %lg cm rlineto\n", double(X1 - X2), 0.0);
                std::fprintf(out(), "   %lg  cm %lg cm rlineto\n", 0.0, double(Y1 - Y2));
            } else {
                std::fprintf(out(), "   %lg  cm %lg cm rlineto\n", double(X2 - X1), double(Y2 - Y1));
            }
            if (angle != 0) std::fprintf(out(), "   %lg ro\n", -angle);
            put(" stroke");
            break;
        }
        case 3:
            // The arrow procedure takes tail, tip, shaft thickness, head thickness and head
            // length. Above 0.3 the head is 0.2 cm thicker than the shaft, so a shaft of 0.5 cm
            // has a head of 0.7.
            if (a.size <= 0.3f)
                std::fprintf(out(), " %lg cm %lg cm %lg cm %lg cm %lg cm 7 16 arrow\n", double(X1),
                             double(Y1), double(X2), double(Y2), double(a.size));
            else
                std::fprintf(out(), " %lg cm %lg cm %lg cm %lg cm %lg cm %lg cm 16 arrow\n",
                             double(X1), double(Y1), double(X2), double(Y2), double(a.size),
                             double(a.size) + 0.2);
            put(" stroke");
            break;
        default: break;
        }
    }
    // The annotations wrote their own line widths, so the next line or dot must set its width
    // again.
    if (!first) U().lineWidth = -1;
}

// ---- Trailer and logo ----

void print_VXN_logo() {
    if (!Main_Logo_FILE || !Main_Logo_FILE[0]) {
        builtin_logo();
        return;
    }
    FILE *f = std::fopen(Main_Logo_FILE, "rb");
    // A file that cannot be opened leaves the page without a logo and without a message.
    if (!f) return;
    if (!is_eps_file(f)) {
        std::fclose(f);
        std::string msg = std::string("Logo file is not an EPS file: ") + Main_Logo_FILE;
        Plot_message(msg.c_str());
        return;
    }
    std::string name = Main_Logo_FILE;
    // The name goes into a comment line, which a newline inside it would end.
    for (char &c : name)
        if ((unsigned char)c < 32) c = ' ';
    // The logo file may end with its own showpage, which would eject the page too early, so it is
    // made empty. The restore after the copy brings the real one back, along with the rest of the
    // state.
    put("/GryvaneLogoState save def");
    put("/showpage { } def");
    std::fprintf(out(), "%%%%BeginDocument: %s\n", name.c_str());
    char buf[8192];
    size_t n;
    // Tracks whether the copy ended in a newline, so that the EndDocument mark starts on a line of
    // its own.
    bool newline = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        std::fwrite(buf, 1, n, out());
        newline = buf[n - 1] == '\n';
    }
    std::fclose(f);
    if (!newline) std::fputc('\n', out());
    std::fprintf(out(), "%%%%EndDocument\n");
    put("GryvaneLogoState restore");
}

void psEnd(void *state, int copies) {
    (void)state;
    if (EPS) {
        // Closes the dictionary, mark and save of psDefs in reverse order. The box is widened
        // after this, once all drawing is done.
        put("end cleartomark restore");
        widen_box_to_ink();
        // The next psInit will begin a new document with its own prologue.
        PLOT_SETTING_OPEN = 1;
        std::fflush(out());
        return;
    }
    bool reset = false;
    if (std::strlen(SIGNATURE) > 1) {
        // The plot's scale and placement must be gone before centimetres can be counted from the
        // page's corner.
        put(" initgraphics");
        put("/cm { 28.35 mul } def");
        put("/Bookman-Light findfont 0.2 cm sc setfont");
        reset = true;
        // The font was changed without Draw_text knowing, so it has to select its own.
        current_style = -1;
        std::string line = clock_text() + " " + SIGNATURE;
        if (ROTATE)
            Draw_text(0.97f * PAPER.width, 0.96f * PAPER.height, 2, 0.2f, 90.0f, line.c_str(), 2);
        else
            Draw_text(0.96f * PAPER.width, 0.5f, 2, 0.2f, 0.0f, line.c_str(), 2);
    }
    // A scale of nearly zero would make the matrix unusable, so such a logo is left out.
    if (Main_Logo.enabled && Main_Logo.widthScale > 1e-5f && Main_Logo.heightScale > 1e-5f) {
        if (!reset) {
            put(" initgraphics");
            put("/cm { 28.35 mul } def");
            put("/Bookman-Light ff 0.2 cm sc sf");
        }
        if (ROTATE) {
            std::fprintf(out(), "%g cm %g cm translate\n", Main_Logo.y, Main_Logo.x);
            std::fprintf(out(), "%g  %g  scale\n", Main_Logo.heightScale, Main_Logo.widthScale);
            put(" 90 ro");
            print_VXN_logo();
            put("-90 ro");
        } else {
            // The logo's y is counted from the top of the paper.
            std::fprintf(out(), "%g cm %g cm translate\n", Main_Logo.x, PAPER.height - Main_Logo.y);
            std::fprintf(out(), "%g  %g  scale\n", Main_Logo.widthScale, Main_Logo.heightScale);
            print_VXN_logo();
        }
    }
    // Must come before showpage, which reads it; with 0 the printer's own setting stays in force.
    if (copies != 0) std::fprintf(out(), "/#copies %d def\n", copies);
    put("showpage");
    PLOT_SETTING_OPEN = 1;
    std::fflush(out());
}

// ---- Page placement of page layouts ----

int INCH = 0;

void Paper_set(int rotate, int scaleToMargins, int swap, int flipY) {
    switch_axis();
    const float R = X_pos[0];
    // What is left of the full side after the left and right margins, and after the other two.
    float mh = R - X_pos[1] - X_pos[2], mv = R - X_pos[3] - X_pos[4];
    if (scaleToMargins && mh > 0.0f && mv > 0.0f) {
        // Enlarges the whole plot so that its inner frame gets the size asked for. With a side of
        // 1000 and margins of 150 and 50, a width of 16 cm becomes 20.
        Paper_pos[2] = Paper_pos[2] * R / mh;
        Paper_pos[3] = Paper_pos[3] * R / mv;
    }
    if (swap) {
        std::swap(Paper_pos[0], Paper_pos[1]);
        // psScale writes a turn of 90 degrees for 1 and of 180 for 2.
        ROTATE = rotate ? 2 : 1;
    } else {
        // Moves the plot out by its margin, so that the frame and not the outer edge lies at the
        // position asked for: 20 cm with a margin of 150 in 1000 moves by 3 cm.
        Paper_pos[0] -= Paper_pos[2] * X_pos[1] / R;
        Paper_pos[1] -= Paper_pos[3] * X_pos[3] / R;
        // A position counted from the top becomes one from the bottom, which needs the final
        // height and so comes after the enlargement.
        if (flipY) Paper_pos[1] = PAPER.height - Paper_pos[1] - Paper_pos[3];
    }
    if (Paper_pos[0] < 0.0f) Paper_pos[0] = 0.0f;
    if (Paper_pos[1] < 0.0f) Paper_pos[1] = 0.0f;
}

namespace {
// Points per unit of a page position: centimetres, or inches when INCH is set.
double page_unit() { return INCH ? 72.0 : 72.0 / 2.54; }
}  // namespace

void psLimit_pageannot(const PageAnnotation *a) {
    if (!a || a->kind == PLOT_FREE) return;
    double u = page_unit();
    // A text counts just as its anchor point; the space its letters take is not included.
    bool point = a->kind == 0;
    double x1 = a->x1 * u, y1 = a->y1 * u;
    double x2 = point ? x1 : a->x2 * u, y2 = point ? y1 : a->y2 * u;
    // The two ends may come in any order, so they are sorted before they join the box.
    psLimit_init(trunc_int(std::min(x1, x2)), trunc_int(std::min(y1, y2)),
                 trunc_int(std::max(x1, x2)), trunc_int(std::max(y1, y2)));
}

void psLimit_pageset(const float *placement, int title, int axes, int legend) {
    if (!placement) return;
    double u = page_unit();
    double x = placement[0] * u, y = placement[1] * u, w = placement[2] * u, h = placement[3] * u;
    // Room for what the flags say the plot carries beyond its frame.
    double fx = 0.15 + (axes ? 0.15 : 0.0) + (legend ? 0.10 : 0.0);
    // The margins are shares of the plot's size: axes and a title give 0.15 + 0.15 + 0.10 = 0.40
    // of the height above and below.
    double fy = 0.15 + (axes ? 0.15 : 0.0) + (title ? 0.10 : 0.0);
    if (w > 0.0 && h > 0.0) {
        // A long plot gets up to 0.05 more on its short side; at 20 by 10 the height gets the full
        // 0.05.
        if (w > h) fy += 0.05 * std::min(w / h - 1.0, 1.0);
        else fx += 0.05 * std::min(h / w - 1.0, 1.0);
    }
    // Caps what the additions above may have raised past 0.40.
    fx = std::min(fx, 0.40);
    fy = std::min(fy, 0.40);
    psLimit_init(trunc_int(x - fx * w), trunc_int(y - fy * h), trunc_int(x + w + fx * w),
                 trunc_int(y + h + fy * h));
}
