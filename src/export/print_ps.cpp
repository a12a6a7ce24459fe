// The PostScript page of a printed image: header, image bodies (palette or direct colour),
// title and trailer.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "export/print.h"
#include "plot/plot.h"

// Writes one printed page as PostScript text to the file held in IMAGE_PS, which also carries the
// unit, paper size, mode, orientation, current font and failure flag that the parts share.
// color_head must come first: it resets that state, opens the file and defines the units. color_ps
// and HDF_print_title then add images and a title, each starting through start_part so that
// neither depends on the graphics state the one before left. The writing helpers only record a
// failure, and color_trailer reports it when it closes the file. color_abort closes the file
// without ending the page.
ImagePsState IMAGE_PS;

namespace {

FILE *out() { return IMAGE_PS.fp; }

// Writes the text as it stands, so a percent sign is given once here. Without an open file nothing
// happens, and a failed write only sets the flag, which lets callers write long sequences without
// a test after each line.
void put(const char *text) {
    if (out() && std::fputs(text, out()) < 0) IMAGE_PS.failed = true;
}

// The first argument is a printf format, so a PostScript percent sign has to be doubled:
// "%%%%For:" comes out as "%%For:".
template <typename... A>
void putf(const char *format, A... args) {
    if (out() && std::fprintf(out(), format, args...) < 0) IMAGE_PS.failed = true;
}

// asctime_r ends its text with a newline, and the fallback does too, so callers get a newline at
// the end in either case.
std::string now_text() {
    time_t t = time(nullptr);
    struct tm local {};
    localtime_r(&t, &local);
    char text[64];
    if (!asctime_r(&local, text)) return "\n";
    return text;
}

// A text made safe inside a PostScript string: bytes above 126 (and control bytes other
// than the newline) as octal escapes; with `escapeSyntax`, "(", ")" and "\" escaped too
// (off for a text whose escapes are already written).
std::string ps_string(const char *text, bool escapeSyntax = true) {
    std::string s;
    // The bytes are read as unsigned so that accented characters compare above 126 instead of
    // turning negative where char is signed.
    for (const unsigned char *p = (const unsigned char *)text; *p; ++p) {
        if (escapeSyntax && (*p == '(' || *p == ')' || *p == '\\')) {
            s += '\\';
            s += char(*p);
        } else if (*p > 126 || (escapeSyntax && *p < 32 && *p != '\n')) {
            char octal[8];
            // Three digits, always, so that a digit following in the text can't be taken as part
            // of the escape. Byte 233 becomes \351.
            std::snprintf(octal, sizeof octal, "\\%03o", *p);
            s += octal;
        } else {
            s += char(*p);
        }
    }
    return s;
}

// Defines colorimage only for interpreters that lack it. The grays string holds 256 pixels, which
// is also the longest run body_depth8 writes, so the two limits have to change together. A pure
// red pixel 255 0 0 gives .3 * 255 = 76.5, cut to grey 76.
const char *const kGreyFallback[] = {
    "systemdict /colorimage known not {\n",
    "%\n",
    "% colortograyscale: a string of red, green, blue bytes to a third as many grey\n",
    "% bytes, each .3 R + .59 G + .11 B.\n",
    "%\n",
    "  /grays 256 string def\n",
    "  /rgbdata 0 def /npixls 0 def /rgbindx 0 def\n",
    "  /colortograyscale {\n",
    "    dup /rgbdata exch store\n",
    "    length 3 idiv /npixls exch store\n",
    "    /rgbindx 0 store\n",
    "    0 1 npixls 1 sub {\n",
    "      grays exch\n",
    "      rgbdata rgbindx get .3 mul\n",
    "      rgbdata rgbindx 1 add get .59 mul add\n",
    "      rgbdata rgbindx 2 add get .11 mul add\n",
    "      cvi put\n",
    "      /rgbindx rgbindx 3 add store\n",
    "    } for\n",
    "    grays 0 npixls getinterval\n",
    "  } bind def\n",
    "%\n",
    "% mergeprocs: two procedures joined into one.\n",
    "%\n",
    "  /mergeprocs {\n",
    "    dup length 3 -1 roll dup length dup 5 1 roll\n",
    "    3 -1 roll add array cvx\n",
    "    dup 3 -1 roll 0 exch putinterval\n",
    "    dup 4 2 roll putinterval\n",
    "  } bind def\n",
    "%\n",
    "% colorimage: drops its last two operands and draws grey levels with image.\n",
    "%\n",
    "  /colorimage {\n",
    "    pop pop\n",
    "    {colortograyscale} mergeprocs\n",
    "    image\n",
    "  } bind def\n",
    "} if\n",
};

// Writes a PostScript procedure first and its data after it: 256 palette colours, then pairs of
// run length and palette index, all in hex. The procedure reads this data from the page file
// itself through currentfile, so the order of the output lines is part of the format.
void body_depth8(int w, int h, float x, float y, float pw, float ph, const uint16_t *r,
                 const uint16_t *g, const uint16_t *b, const unsigned char *plane) {
    const char *u = IMAGE_PS.unit;
    putf("%%   bits/rgb = %d, colormap entries = %d, ncolors = %d\n", 8, 256, 256);
    put("gsave\n");
    put("/buffer 2 string def\n");
    put("/rgbmap 768 string def\n");
    put("/rgb (000) def\n");
    // 768 bytes are 256 pixels of three bytes, the longest run one pair can describe.
    put("/pixels 768 string def\n");
    for (const char *line : kGreyFallback) put(line);
    put("/drawcolorimage {\n");
    putf("  %d %d %d\n", w, h, 8);
    // The matrix puts the first image row at the top of the unit square. For 100 by 50 it is [100
    // 0 0 -50 0 50]: the top edge y = 1 maps to row 0 and the bottom edge y = 0 to row 50.
    putf("  [%d 0 0 %d 0 %d]\n", w, -h, h);
    put("  {currentfile buffer readhexstring pop pop     % get run length & color info\n");
    // Despite its name, npixels counts bytes: a length byte of 0 means one pixel, so 3 bytes, and
    // 255 means 256 pixels, so 768.
    put("    /npixels buffer 0 get 1 add 3 mul store   % number of pixels (run length)\n");
    put("    /color buffer 1 get 3 mul store        % color of pixels\n");
    put("  %   /pixels npixels string store  % createstringtohold cols\n");
    put("    /rgb rgbmap color 3 getinterval store    % get rgb value\n");
    put("    0 3 npixels -1 add {\n");
    put("         pixels exch rgb putinterval\n");
    put("    } for\n");
    put("    pixels 0 npixels getinterval      % Return color values\n");
    put("  }\n");
    put("  false 3\n");
    put("  colorimage\n");
    put("} bind def\n");
    put("matrix currentmatrix\n");
    putf(" %g %s %g %s translate\n", double(x), u, double(y), u);
    putf(" %g %s %g %s scale\n", double(pw), u, double(ph), u);
    put("\n");
    put("% get rgb color table\n");
    // The reading starts right after this line, so the 256 colours must follow at once.
    // readhexstring skips the blanks and newlines between them.
    put("currentfile rgbmap readhexstring pop pop\n");
    for (int i = 0; i < 256; ++i) {
        putf("%02x%02x%02x ", r[i] & 0xFF, g[i] & 0xFF, b[i] & 0xFF);
        if (i % 10 == 9) put("\n");
    }
    put("\n");
    put("drawcolorimage\n");
    // Runs of one index cross row ends; 256 pixels at most a run, 36 runs a line.
    const size_t n = size_t(w) * size_t(h);
    int runs = 0;
    // The length is stored minus one so that 256 still fits two hex digits: 256 pixels of index 7
    // are written as ff07.
    auto emit = [&runs](int length, int index) {
        putf("%02x%02x", length - 1, index);
        if (++runs == 36) {
            put("\n");
            runs = 0;
        }
    };
    if (n > 0 && plane) {
        int index = plane[0], length = 1;
        for (size_t i = 1; i < n; ++i) {
            // A run ends when the index changes or at 256 pixels. Indexes 5 5 5 9 give 0205 0009,
            // and 300 pixels of index 5 give ff05 and then 2b05 for the other 44.
            if (plane[i] == index && length < 256) {
                ++length;
                continue;
            }
            emit(length, index);
            index = plane[i];
            length = 1;
        }
        // The last run is still pending when the loop ends, as a run is only written once the next
        // one starts.
        emit(length, index);
    }
    put("\n");
    put("pop pop setmatrix\n");
    put("\n");
}

// The size, bit depth and matrix go on the operand stack first and stay there through translate
// and scale, until colorimage takes them together with the data procedure. The pixels follow as
// hex, red, green and blue in turn. If a plane is null, no pixel is written.
void body_depth24(int w, int h, float x, float y, float pw, float ph, const unsigned char *r,
                  const unsigned char *g, const unsigned char *b) {
    const char *u = IMAGE_PS.unit;
    put("% Coord Transforms\n");
    put(" gsave\n");
    putf("%d %d %d\n", w, h, 8);
    putf("[%d 0 0 %d 0 %d]\n", w, -h, h);
    putf(" %g %s %g %s translate\n", double(x), u, double(y), u);
    putf(" %g %s %g %s scale\n", double(pw), u, double(ph), u);
    put("% Image Operators\n");
    // One row of three bytes a pixel, so each call of the data procedure reads exactly one image
    // row, wherever the text lines break.
    putf("/onerow %d string def\n", 3 * w);
    put("{currentfile onerow readhexstring pop} false 3 colorimage\n");
    const size_t n = size_t(w) * size_t(h);
    static const char hex[] = "0123456789abcdef";
    std::string line;
    int count = 0;
    for (size_t i = 0; r && g && b && i < n; ++i) {
        for (unsigned char v : {r[i], g[i], b[i]}) {
            line += hex[v >> 4];
            line += hex[v & 15];
        }
        // 13 pixels are 78 hex digits, which keeps the text lines below 80 characters.
        if (++count == 13) {
            line += '\n';
            put(line.c_str());
            line.clear();
            count = 0;
        }
    }
    put(line.c_str());
    put("\n");
    put("% End of Image Data\n");
}

// Uses the short names ff, sc and sf, which HDF_print_title defines in the page, so the
// definitions have to be written before any font line.
void font_line(const char *font, double size) {
    putf(" /%s ff %lg %s sc sf\n", font, size, IMAGE_PS.unit);
}

}  // namespace

bool color_head(int mode, int landscape, float paperWidth, float paperHeight, int unitFlag,
                const char *path) {
    // The old state is dropped whole, file pointer included, so a page still open must be closed
    // with color_trailer or color_abort first. Nothing of the previous page's font or failure flag
    // carries over.
    IMAGE_PS = ImagePsState{};
    IMAGE_PS.fp = path ? std::fopen(path, "w") : nullptr;
    if (!IMAGE_PS.fp) return false;
    IMAGE_PS.MODE = mode;
    IMAGE_PS.ROTATE = landscape;
    IMAGE_PS.PAPERW = paperWidth;
    IMAGE_PS.PAPERH = paperHeight;
    put(mode == 2 ? "%!PS-Adobe-2.0 EPSF-2.0\n" : "%!PS-Adobe-2.0\n");
    putf("%%%%Title:   Gryvane Version %s\n", GRYVANE_VERSION);
    put("%%Creator: V.X.N. Computer Team\n");
    putf("%%%%CreationDate:: %s \n", now_text().c_str());
    const char *login = GETLOGIN();
    char host[128];
    if (login && login[0] && gethostname(host, sizeof host) == 0) {
        // gethostname may leave a name that was cut short without its final zero.
        host[sizeof host - 1] = '\0';
        putf("%%%%For: %s  Host: %s\n", login, host);
    }
    if (mode == 2) {
        // Everything is drawn on the page, so the page itself bounds the figure.
        const double points = unitFlag == 0 ? 28.35 : 72.0;
        const double w = double(landscape ? paperHeight : paperWidth) * points;
        const double h = double(landscape ? paperWidth : paperHeight) * points;
        putf("%%%%BoundingBox: 0 0 %d %d\n", int(std::ceil(w)), int(std::ceil(h)));
        put("%%EndComments\n");
        // color_trailer undoes these in reverse order: end closes the dictionary, cleartomark
        // empties the stack down to the mark, and restore brings back the saved state.
        put("save mark\n");
        put("200 dict begin\n");
        put("/languagelevel where {pop\n");
        put("languagelevel 2 ge {\n");
        put("false setoverprint false setstrokeadjust\n");
        put("} if } if newpath \n");
        // The placement the embedding document gives: parts start again from it, where
        // a page starts from initgraphics (which would move the figure out of its box).
        put("/eps-ctm matrix currentmatrix def\n");
    }
    put("/inch { 72 mul } def\n");
    put("/cm { 28.35 mul } def\n");
    // The unit is a PostScript procedure name written after each length, so "2 cm" is turned into
    // 56.7 points by the interpreter, not here.
    IMAGE_PS.unit = unitFlag == 0 ? "cm" : "inch";
    return true;
}

// A part of the page starts from the default graphics state; in an EPS from the state the
// embedding document placed the figure in.
void start_part() {
    // Restoring the matrix alone would keep the colour, line width, dash and path of the part
    // before, so these are reset by hand, as initgraphics does for a page.
    if (IMAGE_PS.MODE == 2) put(" eps-ctm setmatrix 0 setgray 1 setlinewidth [] 0 setdash newpath\n");
    else put(" initgraphics\n");
}

// Depth 8 uses the palette and plane1 alone. Any other depth is drawn from the three planes and
// leaves the palette unread.
void color_ps(int *width, int *height, int *depth, float *x, float *y, float *w, float *h,
              const uint16_t *red, const uint16_t *green, const uint16_t *blue,
              const unsigned char *plane1, const unsigned char *plane2,
              const unsigned char *plane3) {
    start_part();
    if (IMAGE_PS.ROTATE) {
        // With the origin moved to the lower right corner and the axes turned by 90 degrees, x
        // runs up the sheet and y runs from its right edge to its left, so a landscape image keeps
        // positive positions.
        putf(" %g %s 0 %s translate\n", double(IMAGE_PS.PAPERW), IMAGE_PS.unit, IMAGE_PS.unit);
        put("  90 rotate\n");
    }
    put("% Information from the image:\n");
    putf("%%   width =  %d, height = %d, depth = %d\n", *width, *height, *depth);
    if (*depth == 8)
        body_depth8(*width, *height, *x, *y, *w, *h, red, green, blue, plane1);
    else
        body_depth24(*width, *height, *x, *y, *w, *h, plane1, plane2, plane3);
}

// Draws a text at x, y in page units, turned by an angle in degrees. The text is first converted
// to one with marker codes for symbol font, superscript, subscript, group end and newline. Without
// codes it is a single show. Otherwise it is cut at each code, and the pieces are shown one after
// another with font changes and small moves between them.
void HDF_texte_ps(float x, float y, float angle, int justification, float size,
                  const char *font, const char *text) {
    const char *u = IMAGE_PS.unit;
    const double a = angle, s = size;
    if (IMAGE_PS.current_style != 0 || IMAGE_PS.current_sz != size) {
        font_line(font, s);
        IMAGE_PS.current_style = 0;
        IMAGE_PS.current_sz = size;
    }
    const size_t length = std::strlen(text);
    // filt and chaine_PS get only a pointer and no size, so these factors must cover the longest
    // text either can produce.
    std::vector<char> filtered(length * 3 / 2 + 2), escaped(length * 3 + 4);
    filt(text, filtered.data());
    const int codes = chaine_PS(filtered.data(), escaped.data());
    // The marker codes are searched for after this step, so they have to be byte values that
    // ps_string passes through unchanged.
    const std::string body = ps_string(escaped.data(), false);
    static const char *const kShow[3] = {"ls", "cs", "rs"};
    int just = justification >= 0 && justification <= 2 ? justification : 0;
    double px = x, py = y;
    if (!codes) {
        putf(" %lg %s %lg %s mt ", px, u, py, u);
        if (a != 0) putf(" %lg ro ", a);
        putf("(%s) %s ", body.c_str(), kShow[just]);
        if (a != 0) putf(" %lg ro ", -a);
        put("\n");
        return;
    }
    const double kRad = 3.14159265358979323846 / 180.0;
    std::vector<char> groups;  // open groups, innermost last
    const char *groupFont = font;
    double sz = s;
    bool lineStart = true, rotated = false;
    // Called only once a line has something to draw or a font code to apply. It remembers the
    // rotation because px and py are in unturned page axes, so the turn must be undone before the
    // next line's position is set.
    auto start_line = [&]() {
        putf(" %lg %s %lg %s mt\n", px, u, py, u);
        if (a != 0) {
            putf("   %lg ro\n", a);
            rotated = true;
        }
        lineStart = false;
    };
    auto group_font = [&](int style) {
        font_line(groupFont, sz);
        IMAGE_PS.current_style = style;
        IMAGE_PS.current_sz = float(sz);
    };
    const char *p = body.c_str();
    while (true) {
        const char *found[5] = {std::strchr(p, MK_SYMBOL), std::strchr(p, MK_SUPER),
                                std::strchr(p, MK_SUB), std::strchr(p, MK_END),
                                std::strchr(p, MK_NEWLINE)};
        // The result is used as one plus the place in found of the nearest code, with 0 when no
        // code is left and the rest of the text is the last piece.
        const int k = plus_petit(5, found);
        const char *end = k ? found[k - 1] : p + std::strlen(p);
        const int segment = int(end - p);
        if (segment > 0) {
            if (lineStart) start_line();
            putf("(%.*s) %s \n", segment, p, kShow[just]);
        }
        if (!k) break;
        const char code = *end;
        if (code != MK_NEWLINE && lineStart) start_line();
        switch (code) {
            case MK_NEWLINE:
                // The next line lies one text size away, at right angles to the baseline: at 0
                // degrees y falls by s, at 90 degrees x grows by s. The base size s is used, not
                // sz, so a superscript doesn't change the line spacing.
                py -= s * std::cos(a * kRad);
                px += s * std::sin(a * kRad);
                lineStart = true;
                if (rotated) {
                    putf("   %lg ro\n", -a);
                    rotated = false;
                }
                break;
            case MK_END: {
                if (groups.empty()) break;
                const char top = groups.back();
                // When a superscript is followed directly by a subscript, or the reverse, the pen
                // goes back by the width of the piece just shown so that both start at the same
                // place. The width is measured in the current font, so this must come before
                // group_font.
                if ((end[1] == MK_SUB && top == MK_SUPER) || (end[1] == MK_SUPER && top == MK_SUB))
                    putf("(%.*s) right neg 0 rm  \n", segment, p);
                if (top == MK_SUPER) {
                    // 1.5384615 is 1 / 0.65 and undoes the reduction made on opening. The size is
                    // restored before the move so that the move back matches: size 0.5 goes up 0.2
                    // and shrinks to 0.325, then returns to 0.5 and goes down 0.2.
                    sz *= 1.5384615;
                    putf(" 0 %s %lg %s rm\n", u, -sz / 2.5, u);
                    group_font(3);
                } else if (top == MK_SUB) {
                    sz *= 1.5384615;
                    putf(" 0 %s %lg %s rm\n", u, sz / 4, u);
                    group_font(3);
                } else {
                    groupFont = font;
                    group_font(0);
                }
                groups.pop_back();
                break;
            }
            case MK_SUB:
            case MK_SUPER:
                putf(" 0 %s %lg %s rm \n", u, code == MK_SUB ? sz / -4 : sz / 2.5, u);
                sz *= 0.65;
                group_font(3);
                break;
            case MK_SYMBOL:
                groupFont = "Symbol";
                group_font(1);
                break;
            default:
                break;
        }
        if (code == MK_SYMBOL || code == MK_SUPER || code == MK_SUB) {
            if (groups.size() >= 50) std::printf("Too much braces\n");
            else groups.push_back(code);
        }
        // A piece after a code carries on from where the last one ended, so it is shown plainly.
        // Centring it would shift it over its neighbour.
        if (code != MK_NEWLINE) just = 0;
        p = end + 1;
    }
    if (rotated) putf(" %lg ro ", -a);
    put("\n");
}

// Defines the short operators that HDF_texte_ps and font_line write, so it has to define them
// before the title is drawn.
void HDF_print_title(const char *title) {
    put("\n% HDF Title Annotation\n%\n");
    start_part();
    for (const char *line :
         {"/rm {rmoveto} def\n", "/mt {moveto} def\n", "/ro {rotate} def\n", "/ls {show} def\n",
          "/rs {dup stringwidth pop neg 0 rm show } def\n",
          "/cs {dup stringwidth pop 2 div neg 0 rm show } def\n", "/sf {setfont} def\n",
          "/sc {scalefont} def\n", "/ff {findfont} def\n", "/mf {makefont} def\n",
          "/srgb {setrgbcolor} def\n", " /right { dup stringwidth pop } def \n"})
        put(line);
    // No text uses style -1, so the first HDF_texte_ps call is sure to write its font line.
    IMAGE_PS.current_style = -1;
    IMAGE_PS.current_sz = 0.1f;
    putf(" %.3f %.3f %.3f srgb\n", RGB[0].red / 255.0, RGB[0].green / 255.0, RGB[0].blue / 255.0);
    // The title is centred 2 units below the top edge. On a 21 by 29.7 cm page that is 10.5, 27.7.
    // In landscape the top is the sheet's left edge, hence x = 2 and a text turned by 90 degrees.
    if (IMAGE_PS.ROTATE)
        HDF_texte_ps(2.0f, IMAGE_PS.PAPERH / 2, 90.0f, 1, 0.5f, "Times-Bold", title);
    else
        HDF_texte_ps(IMAGE_PS.PAPERW / 2, IMAGE_PS.PAPERH - 2, 0.0f, 1, 0.5f, "Times-Bold", title);
}

// Success needs three things: no failed write, no error on the stream and a clean fclose, since
// buffered data may fail only then. An EPS gets no signature, copy count or showpage, as these
// belong to a page of its own.
bool color_trailer(int copies) {
    if (!out()) return false;
    std::string signature;
    if (std::strlen(SIGNATURE) > 1) signature = now_text() + " " + ps_string(SIGNATURE);
    if (IMAGE_PS.MODE == 2) {
        put("end cleartomark restore\n");
    } else {
        const char *u = IMAGE_PS.unit;
        put(" initgraphics\n");
        put("/cm { 28.35 mul } def\n");
        put("/Bookman-Light findfont 0.2 cm scalefont setfont\n");
        // Takes x, y and a string, and subtracts the string's width from x, so the text ends at x.
        put("/right_show { dup stringwidth pop 4 -1 roll exch sub 3 -1 roll moveto show } def\n");
        if (!signature.empty()) {
            if (!IMAGE_PS.ROTATE) {
                putf("%g %s .5 %s (%s) right_show\n", 0.98 * IMAGE_PS.PAPERW, u, u,
                     signature.c_str());
            } else {
                put("   90 rotate\n");
                // The axes are turned about the lower left corner without a shift, so the sheet
                // lies at negative y, hence the minus sign before the second position.
                putf(" %g %s -%g %s (%s) right_show\n", 0.98 * IMAGE_PS.PAPERH, u,
                     0.96 * IMAGE_PS.PAPERW, u, signature.c_str());
                put("   -90 rotate\n");
            }
        }
        putf("/#copies %d def\n", copies);
        put("showpage grestore\n");
    }
    bool ok = !IMAGE_PS.failed && std::ferror(out()) == 0;
    if (std::fclose(out()) != 0) ok = false;
    IMAGE_PS.fp = nullptr;
    return ok;
}

// Leaves the file on disk as far as it was written. It can follow color_trailer, which has already
// cleared the pointer.
void color_abort() {
    if (out()) std::fclose(out());
    IMAGE_PS.fp = nullptr;
}
