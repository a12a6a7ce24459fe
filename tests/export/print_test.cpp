// Image printing: the page checked by ghostscript (placement, colours, EPS), the run-length
// body, the layout and resolution rules, free file names, spooling through a fake spooler
// without a shell, the shared printers file and the title markup.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "batch/batch.h"
#include "export/export.h"
#include "export/print.h"
#include "modis/modis.h"
#include "plot/plot.h"
#include "support/child.h"
#include "support/test_env.h"

using namespace gryvane_test;

namespace {

// Prints small synthetic pictures and checks the PostScript that results, both as text and by
// running ghostscript on it. The print code reports on standard output, so the tests run it inside
// a capture and look for its messages as well as its files. One fixture prints colour planes
// through the command-file entry; the one derived from it prints the image window, and a small
// decoder turns that page back into palette and pixels. Page, picture and printer settings live in
// globals, so they must be set before a print and outlast a test unless it puts them back.
std::string capture(const std::function<void()> &f) {
    // Flushing before the capture keeps earlier output out of it; flushing after the call brings
    // in text still held in the buffer.
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

unsigned char *filled(size_t n, unsigned char v) {
    // The memory comes from malloc because the layout test releases its planes with std::free
    // after a call that receives the addresses of the pointers.
    auto *p = static_cast<unsigned char *>(std::malloc(n));
    std::memset(p, v, n);
    return p;
}

// 1000 x 500 planes: left half red, right half blue.
void half_planes(unsigned char **r, unsigned char **g, unsigned char **b) {
    // The size must agree with the requested width and height in the fixture's SetUp, since the
    // planes are handed over without any dimensions of their own.
    const int w = 1000, h = 500;
    *r = filled(size_t(w) * h, 0);
    *g = filled(size_t(w) * h, 0);
    *b = filled(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) (x < w / 2 ? *r : *b)[size_t(y) * w + x] = 255;
}

class ImagePrint : public ::testing::Test {
protected:
    void SetUp() override {
        savedNodisplay_ = NODISPLAY;
        NODISPLAY = 1;
        t_ = work_dir();
        // The command-file entry is given no picture size, so it is set here, equal to that of
        // half_planes.
        TOWOMOD.requestedWidth = 1000;
        TOWOMOD.requestedHeight = 500;
        addings = 0;
        SIGNATURE[0] = '\0';
    }
    void TearDown() override {
        NODISPLAY = savedNodisplay_;
        gryvane::set_spool_runner(nullptr);
    }
    // Prints the half planes through the command-file entry; returns what it said.
    std::string print(int mode, int copies, const std::string &file, const char *command = "",
                      int resolution = 100, int landscape = 0) {
        unsigned char *r, *g, *b;
        half_planes(&r, &g, &b);
        return capture([&] {
            // Mode 0 sends the page to the command, 1 writes a .ps file and 2 an .eps file. The
            // extension is added by the print code, so callers give the name without it.
            HDF_start_printRGBdoitfromcom(mode, copies, resolution, landscape, 0, 1, command,
                                          file.c_str(), "", r, g, b);
        });
    }
    static ChildResult gs(const std::vector<std::string> &args) {
        ChildOptions o;
        // NOPAUSE and BATCH make ghostscript run through its files and exit without waiting for a
        // key. The caller's arguments follow, so a file name has to be the last of them.
        o.args = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER"};
        o.args.insert(o.args.end(), args.begin(), args.end());
        return run_child("/usr/bin/gs", o);
    }
    int savedNodisplay_ = 0;
    std::string t_;
};

// Pixel (x, y) of a binary PPM, y from the top.
struct Ppm {
    int w = 0, h = 0;
    std::string data;
    explicit Ppm(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        // Header words, with the comment lines ghostscript puts between them.
        auto next = [&in]() {
            // A word starting with "#" opens a comment, whose remaining line is thrown away before
            // the next word is tried. At the end of the file the word is empty, which atoi turns
            // into 0.
            std::string word;
            while (in >> word && word[0] == '#') std::getline(in, word);
            return word;
        };
        next();
        w = std::atoi(next().c_str());
        h = std::atoi(next().c_str());
        next();
        // Exactly one blank separates the header from the pixels. Skipping blanks in general would
        // also swallow pixel bytes that happen to have such a value.
        in.get();
        data.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<int> at(int x, int y) const {
        size_t i = (size_t(y) * w + x) * 3;
        // A position past the data gives an empty vector, so a comparison with a colour fails
        // instead of reading beyond the string.
        if (i + 2 >= data.size()) return {};
        return {(unsigned char)data[i], (unsigned char)data[i + 1], (unsigned char)data[i + 2]};
    }
};

TEST_F(ImagePrint, PageIsPlacedOnA4AndRendersItsColours) {
    const std::string said = print(1, 1, t_ + "/page");
    EXPECT_NE(said.find("Current page on file name: " + t_ + "/page.ps"), std::string::npos) << said;
    ChildResult box = gs({"-sDEVICE=bbox", t_ + "/page.ps"});
    EXPECT_EQ(box.exitStatus, 0) << box.err;
    // The picture is 18 x 9 cm with its lower left corner at 1.5, 9.6 cm. At 72 points an inch it
    // spans 42.5 to 552.8 across and 272.1 to 527.2 upwards, and the box is rounded outwards to
    // whole points. The bbox device prints to standard error.
    EXPECT_NE(box.err.find("%%BoundingBox: 42 272 553 528"), std::string::npos) << box.err;
    ChildResult png = gs({"-sDEVICE=ppmraw", "-r20", "-sPAPERSIZE=a4", "-sOutputFile=" + t_ + "/page.ppm",
                          t_ + "/page.ps"});
    ASSERT_EQ(png.exitStatus, 0) << png.err;
    Ppm page(t_ + "/page.ppm");
    const double perCm = 20 / 2.54;
    auto pixel = [&](double xCm, double yCmFromBottom) {
        // PPM rows count from the top and the page from the bottom, hence the flip. At 20 dots per
        // inch a centimetre is about 7.87 pixels, so x = 5 cm falls in column 39.
        return page.at(int(xCm * perCm), page.h - 1 - int(yCmFromBottom * perCm));
    };
    // The picture reaches from 1.5 to 19.5 cm and changes colour at 10.5 cm, so the three samples
    // hit the red half, the blue half and the blank margin.
    EXPECT_EQ(pixel(5, 14), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(15, 14), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(pixel(0.5, 14), (std::vector<int>{255, 255, 255}));
    // The next page takes the next free name; copies outside 0-10 print one.
    const std::string again = print(1, 12, t_ + "/page");
    EXPECT_NE(again.find(t_ + "/page01.ps"), std::string::npos) << again;
    EXPECT_NE(read_file(t_ + "/page01.ps").find("/#copies 1 def\n"), std::string::npos);
}

TEST_F(ImagePrint, EpsBoxHoldsTheFigureAndNoShowpage) {
    SIGNATURE[0] = 'S', SIGNATURE[1] = 'G', SIGNATURE[2] = '\0';
    print(2, 1, t_ + "/fig");
    const std::string eps = read_file(t_ + "/fig.eps");
    EXPECT_EQ(eps.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
    // What ghostscript finds drawn lies inside the declared box.
    int d[4] = {0, 0, 0, 0}, g[4] = {0, 0, 0, 0};
    const size_t at = eps.find("%%BoundingBox: ");
    ASSERT_NE(at, std::string::npos);
    // In a scanf format "%%" matches one percent sign, so four of them stand for the two that open
    // the comment.
    ASSERT_EQ(std::sscanf(eps.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &d[0], &d[1], &d[2], &d[3]), 4);
    // Measured on a page moved by 1000 points, so that ink left of or below the origin
    // is seen too.
    ChildResult box = gs({"-sDEVICE=bbox", "-dDEVICEWIDTHPOINTS=4000", "-dDEVICEHEIGHTPOINTS=4000",
                          "-dFIXEDMEDIA", "-c", "<< /BeginPage { 1000 1000 translate } >> setpagedevice",
                          "-f", t_ + "/fig.eps"});
    const size_t found = box.err.find("%%BoundingBox: ");
    ASSERT_NE(found, std::string::npos) << box.err;
    ASSERT_EQ(std::sscanf(box.err.c_str() + found, "%%%%BoundingBox: %d %d %d %d", &g[0], &g[1], &g[2], &g[3]), 4);
    for (int &v : g) v -= 1000;
    // Something must have been drawn; otherwise the containment check below would say nothing
    // about the figure.
    EXPECT_GT(g[2], g[0]) << box.err;
    EXPECT_TRUE(g[0] >= d[0] && g[1] >= d[1] && g[2] <= d[2] && g[3] <= d[3]) << box.err << eps.substr(at, 40);
    EXPECT_EQ(eps.find("showpage"), std::string::npos);
    // SIGNATURE is set, yet an EPS figure must not carry it: right_show is the routine that draws
    // it on a page, as the signed page below shows.
    EXPECT_EQ(eps.find("right_show"), std::string::npos);
    EXPECT_EQ(gs({"-sDEVICE=nullpage", t_ + "/fig.eps"}).exitStatus, 0);
    // A page keeps the signature, with its parentheses escaped.
    std::strcpy(SIGNATURE, "a (b) \\");
    print(1, 1, t_ + "/signed");
    const std::string ps = read_file(t_ + "/signed.ps");
    EXPECT_NE(ps.find(" a \\(b\\) \\\\) right_show"), std::string::npos);
    EXPECT_EQ(gs({"-sDEVICE=nullpage", t_ + "/signed.ps"}).exitStatus, 0);
}

TEST_F(ImagePrint, LandscapePageTurnsTheBody) {
    print(1, 1, t_ + "/land", "", 100, 1);
    const std::string ps = read_file(t_ + "/land.ps");
    // The sheet stays 21 cm wide: the origin moves to its right edge and the axes turn a quarter,
    // so x then runs up the 29.7 cm side.
    EXPECT_NE(ps.find(" 21 cm 0 cm translate\n  90 rotate\n"), std::string::npos);
    EXPECT_EQ(gs({"-sDEVICE=nullpage", t_ + "/land.ps"}).exitStatus, 0);
}

TEST_F(ImagePrint, PaletteBodyIsRunLengthCodedAcrossRows) {
    const std::string path = t_ + "/runs.ps";
    // color_head starts the file, color_ps adds the body and color_trailer finishes it, in that
    // order. The text is read back after the trailer.
    ASSERT_TRUE(color_head(1, 0, 21.0f, 29.7f, 0, path.c_str()));
    uint16_t r[256] = {}, g[256] = {}, b[256] = {};
    r[7] = 255;
    std::vector<unsigned char> plane(1000, 7);
    int w = 40, h = 25, depth = 8;
    float x = 1, y = 1, pw = 4, ph = 2.5f;
    color_ps(&w, &h, &depth, &x, &y, &pw, &ph, r, g, b, plane.data(), nullptr, nullptr);
    ASSERT_TRUE(color_trailer(1));
    const std::string ps = read_file(path);
    // Each run is a byte holding the length less one, then the palette index. Three runs ff07 give
    // 3 x 256 = 768 pixels and e707 gives 232, together the 1000 of 40 x 25. Runs may thus cross
    // the 40-pixel rows.
    EXPECT_NE(ps.find("drawcolorimage\nff07ff07ff07e707\n"), std::string::npos);
    EXPECT_NE(ps.find("ff0000 000000 "), std::string::npos);  // entry 7 in red
    EXPECT_EQ(gs({"-sDEVICE=nullpage", path}).exitStatus, 0);
    // 37 runs of one pixel: a line break after 36.
    ASSERT_TRUE(color_head(1, 0, 21.0f, 29.7f, 0, path.c_str()));
    std::vector<unsigned char> stripes(37);
    for (int i = 0; i < 37; ++i) stripes[i] = uint8_t(i % 2);
    w = 37, h = 1;
    color_ps(&w, &h, &depth, &x, &y, &pw, &ph, r, g, b, stripes.data(), nullptr, nullptr);
    ASSERT_TRUE(color_trailer(1));
    const std::string striped = read_file(path);
    // The offset 15 is the length of the searched text, so body points at the first hex digit.
    const size_t body = striped.find("drawcolorimage\n") + 15;
    // Alternating indices 0 and 1 cannot be joined, so each pixel costs four digits: 36 x 4 = 144,
    // a line break, the last run and its own line break.
    EXPECT_EQ(striped.substr(body, 36 * 4 + 1 + 4 + 1),
              [] {
                  std::string s;
                  for (int i = 0; i < 36; ++i) s += i % 2 ? "0001" : "0000";
                  return s + "\n0000\n";
              }());
}

TEST_F(ImagePrint, LayoutCentresClipsAndReduces) {
    PAGE_SET.paper = 0;
    PAGE_SET.landscape = 0;
    Set_paper();
    gryvane::place_print_image(1000, 500);
    // A picture twice as wide as high fills the 18 cm width and gets half of that as height. The
    // left margin is (21 - 18) / 2 = 1.5 cm.
    EXPECT_FLOAT_EQ(Cell_to_prt.w, 18.0f);
    EXPECT_FLOAT_EQ(Cell_to_prt.h, 9.0f);
    EXPECT_FLOAT_EQ(Cell_to_prt.x, 1.5f);
    EXPECT_NEAR(Cell_to_prt.y, 9.6f, 1e-5);
    PAGE_SET.landscape = 1;
    gryvane::place_print_image(232, 160);  // the landscape box's own shape
    EXPECT_NEAR(Cell_to_prt.w, 23.2f, 1e-5);
    EXPECT_NEAR(Cell_to_prt.h, 16.0f, 1e-5);
    EXPECT_NEAR(Cell_to_prt.x, 4.0f, 1e-5);
    // The height comes down from the 21 cm upper edge: 3.5 cm stay free above the 16 cm picture,
    // which leaves y = 1.5 cm.
    EXPECT_NEAR(Cell_to_prt.y, 21.0f - 3.5f - 16.0f, 1e-5);
    PAGE_SET.landscape = 0;
    // A paper the image print does not know prints on A4.
    PAGE_SET.paper = 5;
    Set_paper();
    EXPECT_FLOAT_EQ(PAGE_SET.paperWidth, 21.0f);
    PAGE_SET.paper = 0;

    PAGE_SET.resolution = 100;
    // The resolution counts pixels per centimetre: 18 cm at 100 take 1800. A width of 3000 is
    // brought down to that with its shape kept, 2000 is close enough to stay, and 500 is not
    // enlarged.
    struct Case {
        int w, h, expectW, expectH;
    } cases[] = {{2000, 1000, 2000, 1000}, {3000, 1500, 1800, 900}, {500, 250, 500, 250}};
    for (const Case &c : cases) {
        int w = c.w, h = c.h;
        HDF_test_dpi(18.0f, 9.0f, &w, &h);
        EXPECT_EQ(w, c.expectW) << c.w;
        EXPECT_EQ(h, c.expectH) << c.w;
    }
    // Resampling by 0.5 keeps every second pixel of every second row.
    unsigned char plane[16];
    // Each pixel holds its own index, so the result names the pixels kept: 0 and 2 from row 0, 8
    // and 10 from row 2.
    for (int i = 0; i < 16; ++i) plane[i] = uint8_t(i);
    unsigned char *half = HDF_reduc(plane, 4, 4, 2, 2, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(std::vector<int>(half, half + 4), (std::vector<int>{0, 2, 8, 10}));
    // The caller owns the resampled plane and frees it. A factor of 0 gives a null pointer instead
    // of a plane.
    std::free(half);
    EXPECT_EQ(HDF_reduc(plane, 4, 4, 2, 2, 0.0f), nullptr);
    // A resolution that leaves no pixel ends as an image of no pixels.
    PAGE_SET.resolution = 0;
    unsigned char *p[3] = {filled(16, 1), filled(16, 2), filled(16, 3)};
    int w = 4, h = 4;
    // The planes go in by address, so the pointers freed below are whatever the call left in p.
    HDF_test_dpi_reduc(&p[0], &p[1], &p[2], 0.1f, 0.1f, &w, &h);
    EXPECT_EQ(w, 0);
    for (unsigned char *q : p) std::free(q);
    // PAGE_SET is global and outlives the test, so the resolution of 0 must not stay behind.
    PAGE_SET.resolution = 100;

    struct Field {
        const char *text;
        int resolution;
    } fields[] = {{"2", 150}, {"", 150}, {"x", 150}, {"3", 3}, {"300", 300}};
    // Text that is empty, not a number or below 3 falls back to 150. The value 3 itself is
    // accepted as it stands.
    for (const Field &f : fields) EXPECT_EQ(gryvane::print_resolution_of(f.text), f.resolution) << f.text;
}

TEST_F(ImagePrint, FreeNamesNeverOverwrite) {
    struct Case {
        const char *given, *extension, *expect;
    } cases[] = {{"print", ".ps", "print.ps"}, {"print.ps", ".ps", "print01.ps"},
                 {"print05.ps", ".ps", "print02.ps"}, {"map12.EPS", ".eps", "map.eps"}};
    // The order of the cases matters. Nothing here writes the files, so the second case finds
    // "print.ps" taken because the first call already created it. For "print05.ps" the number is
    // dropped and counting restarts: the plain name and 01 are taken, so 02 comes out. An
    // extension is recognised in capitals too.
    for (const Case &c : cases) {
        std::string name = t_ + "/" + c.given;
        ASSERT_TRUE(test_file_name(name, c.extension, 1)) << c.given;
        EXPECT_EQ(name, t_ + "/" + c.expect);
    }
    std::string blanks = " a b ";
    // Blanks are removed inside the string as well as at its ends, and the return value is the
    // length that remains.
    EXPECT_EQ(hdf_blk_name(blanks), 2);
    EXPECT_EQ(blanks, "ab");
    // With every name taken the job writes nothing and says so.
    make_dirs(t_ + "/full");
    write_file(t_ + "/full/p.ps", "kept");
    // With the plain name this makes 100 files, which uses up the two-digit numbering.
    for (int n = 1; n <= 99; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/full/p%02d.ps", n);
        write_file(t_ + name, "kept");
    }
    std::string full = t_ + "/full/p";
    EXPECT_FALSE(test_file_name(full, ".ps", 1));
    const std::string said = print(1, 1, t_ + "/full/p");
    EXPECT_NE(said.find("Unable to write Output files!!"), std::string::npos) << said;
    EXPECT_EQ(read_file(t_ + "/full/p99.ps"), "kept");
}

TEST_F(ImagePrint, SpoolerGetsTheFileAsItsOwnArgumentWithoutAShell) {
    const std::string script = t_ + "/fakelp";
    write_file(script,
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + t_ +
                   "/argv\"; done\nfor last; do :; done\ncp \"$last\" \"" + t_ + "/spooled.ps\"\n");
    chmod(script.c_str(), 0755);
    // Split at blanks, the command gives the script "-x", ";", "touch" and a path, with the spool
    // file added as the fifth argument. A shell would have ended the command at the semicolon and
    // created the file X.
    const std::string said = print(0, 3, "unused", (script + " -x ; touch " + t_ + "/X").c_str());
    EXPECT_NE(said.find("Current page on printer"), std::string::npos) << said;
    EXPECT_FALSE(file_exists(t_ + "/X"));
    std::istringstream argv(read_file(t_ + "/argv"));
    std::vector<std::string> words;
    for (std::string w; std::getline(argv, w);) words.push_back(w);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0], "-x");
    EXPECT_EQ(words[1], ";");
    const std::string spool = words[4];
    EXPECT_EQ(spool.rfind(std::string(gryvane::run_tmp_dir()) + "/HDFTemp", 0), 0u) << spool;
    EXPECT_FALSE(file_exists(spool));
    // The number of copies travels inside the PostScript and is not passed to the spooler as an
    // argument.
    EXPECT_NE(read_file(t_ + "/spooled.ps").find("/#copies 3 def"), std::string::npos);

    write_file(t_ + "/fail", "#!/bin/sh\nexit 3\n");
    chmod((t_ + "/fail").c_str(), 0755);
    // An empty command and one that exits with 3 both count as failures: the message quotes the
    // command, and the success line must be missing.
    for (const std::string &command : {std::string(), t_ + "/fail"}) {
        const std::string failed = print(0, 1, "unused", command.c_str());
        EXPECT_NE(failed.find("Unable to issue command:\n  " + command + "\n"), std::string::npos) << failed;
        EXPECT_EQ(failed.find("Current page on printer"), std::string::npos);
    }
}

TEST_F(ImagePrint, PrintersFileIsSharedWithThePlots) {
    char path[1024];
    gryvane::settings_path("hdf_printers", path, sizeof path);
    const std::string file = path;
    make_dirs(file.substr(0, file.rfind('/')));
    PRINT = PrintSettings{};
    PRINT.mode = 1;
    write_file(file, "color_printer   lpr -P x\nPAPER 1\n#Mode 2\n");
    capture([] { hdf_read_printers(); });
    // Keys are recognised in any case. The line starting with "#" is skipped, so the mode stays 1
    // and does not become 2.
    EXPECT_EQ(PAGE_SET.colorCommand, "lpr -P x");
    EXPECT_EQ(PAGE_SET.paper, 1);
    EXPECT_EQ(PAGE_SET.mode, 1);
    // The plots' colour type is the image print's colour flag, and back.
    write_file(file, "Set_Color_printer 2\nMode 3\n");
    capture([] { hdf_read_printers(); });
    // The file holds the image print's flag plus one: 2 is read as 1, and the flag 0 set below is
    // written as 1. Mode 3 in the file does not reach the image print, which keeps 1.
    EXPECT_EQ(PAGE_SET.colorPrinter, 1);
    EXPECT_EQ(PAGE_SET.mode, 1);
    PAGE_SET.colorPrinter = 0;
    PAGE_SET.greyCommand = std::string(60, 'g');
    capture([] { hdf_write_printers(); });
    const std::string saved = read_file(file);
    // A command is cut to 49 characters when written, while the one in memory keeps its full 60.
    EXPECT_NE(saved.find("BW_printer             " + std::string(49, 'g') + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Set_Color_printer      1\n"), std::string::npos) << saved;
    EXPECT_EQ(PAGE_SET.greyCommand.size(), 60u);
}

TEST_F(ImagePrint, TitleMarkupKeepsScriptsTogetherAndSurvivesDeepNesting) {
    const std::string path = t_ + "/title.ps";
    ASSERT_TRUE(color_head(1, 0, 21.0f, 29.7f, 0, path.c_str()));
    HDF_print_title("x^{2}_{i} (km)");
    std::string deep;
    for (int i = 0; i < 51; ++i) deep += "^{";
    deep += "z";
    for (int i = 0; i < 51; ++i) deep += "}";
    // The 51 nested groups exceed the depth that is handled. The text is reported and the page can
    // still be finished, as the trailer check below requires.
    const std::string said = capture([&] { HDF_texte_ps(2, 2, 0, 0, 0.5f, "Times-Bold", deep.c_str()); });
    EXPECT_NE(said.find("Too much braces\n"), std::string::npos);
    ASSERT_TRUE(color_trailer(1));
    const std::string ps = read_file(path);
    // After the superscript 2 the position goes back by the width of that text, so the subscript i
    // starts at the same place and not to the right of it.
    EXPECT_NE(ps.find("(2) right neg 0 rm  \n"), std::string::npos) << ps;
    // A title that starts with a group first moves to its place; bytes above 126 are
    // octal escapes; a landscape title stands turned on the left edge.
    ASSERT_TRUE(color_head(1, 1, 21.0f, 29.7f, 0, path.c_str()));
    // The byte 0xe9 is 351 in octal, the form looked for below. The "t" after it is no hex digit,
    // so the escape ends there.
    HDF_print_title("^{o}C \xe9t\xe9 \\");
    ASSERT_TRUE(color_trailer(1));
    const std::string turned = read_file(path);
    const size_t move = turned.find(" 2 cm 14.85 cm mt\n   90 ro\n");
    ASSERT_NE(move, std::string::npos) << turned;
    // The move to 14.85 cm, half of 29.7, must come before the first relative move, which needs a
    // current point to start from.
    EXPECT_LT(move, turned.find(" rm \n"));
    EXPECT_NE(turned.find("\\351t\\351"), std::string::npos) << turned;
    EXPECT_EQ(gs({"-sDEVICE=nullpage", path}).exitStatus, 0);
    // This text was read before the landscape page replaced the file, so it still describes the
    // portrait title, centred at 21 / 2 = 10.5 cm and 2 cm below the upper edge.
    EXPECT_NE(ps.find("\\(km\\)"), std::string::npos);
    EXPECT_NE(ps.find(" 10.5 cm 27.7 cm mt"), std::string::npos);
    EXPECT_EQ(gs({"-sDEVICE=nullpage", path}).exitStatus, 0);
}

}  // namespace

#include "app/display.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"

namespace {

// The palette and the pixels of the (only) depth-8 body of a page.
struct PaletteBody {
    std::vector<std::vector<int>> palette;
    std::vector<int> pixels;
};
// Undoes the run-length coding of a page. When the palette marker is not found the result stays
// empty, which the size checks of the callers then report.
PaletteBody read_palette_body(const std::string &ps) {
    PaletteBody out;
    size_t p = ps.find("currentfile rgbmap readhexstring pop pop\n");
    if (p == std::string::npos) return out;
    // The marker is 41 characters long, so reading starts at the first of the 256 entries, each
    // written as six hex digits.
    std::istringstream entries(ps.substr(p + 41));
    for (int i = 0; i < 256; ++i) {
        std::string e;
        entries >> e;
        unsigned v = std::stoul(e, nullptr, 16);
        out.palette.push_back({int(v >> 16), int((v >> 8) & 255), int(v & 255)});
    }
    // The search goes on from the palette and wants the word alone on its line; 16 is its length
    // with both line breaks.
    p = ps.find("\ndrawcolorimage\n", p) + 16;
    const size_t end = ps.find("pop pop setmatrix", p);
    std::string hex;
    for (size_t i = p; i < end; ++i)
        if (std::isxdigit((unsigned char)ps[i])) hex += ps[i];
    // Four digits make one run. For e707 the length is 0xe7 + 1 = 232 and the index 7, so 232
    // pixels of value 7 are appended.
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        const int length = std::stoi(hex.substr(i, 2), nullptr, 16) + 1;
        const int index = std::stoi(hex.substr(i + 2, 2), nullptr, 16);
        out.pixels.insert(out.pixels.end(), length, index);
    }
    return out;
}

class ImageWindowPrint : public ImagePrint {
protected:
    void SetUp() override {
        // The base fixture goes first because it sets t_, under which the pages are written, and
        // turns the display off.
        ImagePrint::SetUp();
        savedImage_ = IMAGE;
        savedConvert_ = CONVERT;
        savedColour_ = RGB[4];
        // 40 x 40 data pixels shown 10 x 10 (4 data pixels a view pixel), all at display
        // value 5; data value 99 at (4, 4) is masked in graphic colour 4.
        data_.assign(40 * 40, 1);
        data_[4 * 40 + 4] = 99;
        view_.assign(100, 5);
        IMAGE.width = IMAGE.height = 40;
        IMAGE.numberType = 21;
        IMAGE.bytesPerValue = 1;
        IMAGE.data = data_.data();
        IMAGE.displayData = view_.data();
        IMAGE.displayWidth = IMAGE.displayHeight = 10;
        IMAGE.zoomX0 = IMAGE.zoomY0 = 0;
        IMAGE.scaleX = IMAGE.scaleY = 4;
        IMAGE.magnified = 0;
        // A grey ramp with one odd entry: 10, 20, 30 on the page shows that display value 5 was
        // looked up in the image's own palette.
        for (int i = 0; i < 256; ++i) IMAGE.paletteRed[i] = IMAGE.paletteGreen[i] = IMAGE.paletteBlue[i] = uint16_t(i);
        IMAGE.paletteRed[5] = 10, IMAGE.paletteGreen[5] = 20, IMAGE.paletteBlue[5] = 30;
        // One mask is active: data value 99 is drawn in graphic colour 4, set to magenta below, a
        // colour that is not in the ramp.
        CONVERT.mask_detection = 1;
        CONVERT.mask_on[0] = 1;
        CONVERT.mask_value[0] = 99;
        CONVERT.mask_color[0] = 0;
        CONVERT.mask_color_code[0] = 4;
        RGB[4].red = 255, RGB[4].green = 0, RGB[4].blue = 255;
        CALIBR.apply = 0;
        PAGE_SET.mode = 1;
        PAGE_SET.paper = 0;
        PAGE_SET.landscape = 0;
        // At 100 pixels per centimetre the 40-pixel picture is far below the limit, so it is not
        // resampled and its pixels can be counted exactly.
        PAGE_SET.resolution = 100;
        PAGE_SET.hasTitle = false;
        Set_paper();
        Cell_to_prt.copies = 1;
    }
    void TearDown() override {
        // The borrowed pointers in IMAGE refer to data_ and view_, which go away with the fixture,
        // so the old record has to return here.
        IMAGE = savedImage_;
        CONVERT = savedConvert_;
        RGB[4] = savedColour_;
        ImagePrint::TearDown();
    }
    PaletteBody print_window(const std::string &name) {
        PAGE_SET.psFileName = t_ + "/" + name;
        // Argument 1 prints the image window; 2, used in the last test, prints the MODIS window.
        const std::string said = capture([] { HDF_start_printdoit(1); });
        EXPECT_NE(said.find("Current page on file name: " + t_ + "/" + name + ".ps"), std::string::npos)
            << said;
        const std::string ps = read_file(t_ + "/" + name + ".ps");
        EXPECT_EQ(gs({"-sDEVICE=nullpage", t_ + "/" + name + ".ps"}).exitStatus, 0);
        return read_palette_body(ps);
    }
    std::vector<unsigned char> data_, view_;
    ImageRecord savedImage_;
    ConversionSettings savedConvert_;
    GraphicColor savedColour_;
};

TEST_F(ImageWindowPrint, DataPixelsRepeatViewPixelsWithMaskColoursAtDataResolution) {
    PaletteBody body = print_window("window");
    // The page holds 40 x 40 data pixels, not the 10 x 10 of the view: each view pixel is repeated
    // four times in both directions.
    ASSERT_EQ(body.pixels.size(), 1600u);
    ASSERT_EQ(body.palette.size(), 256u);
    auto colour = [&](int row, int column) { return body.palette[body.pixels[size_t(row) * 40 + column]]; };
    EXPECT_EQ(colour(0, 0), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(colour(39, 39), (std::vector<int>{10, 20, 30}));
    // The view pixel over data (4, 4) prints 4 x 4 pixels in the mask's colour.
    for (int r = 4; r < 8; ++r)
        for (int c = 4; c < 8; ++c) EXPECT_EQ(colour(r, c), (std::vector<int>{255, 0, 255})) << r << "," << c;
    EXPECT_EQ(colour(3, 4), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(colour(8, 8), (std::vector<int>{10, 20, 30}));
    // The 16 graphic colours keep the last 16 entries.
    EXPECT_EQ(body.pixels[4 * 40 + 4], 244);
}

TEST_F(ImageWindowPrint, MagnifiedViewPrintsItsZoomBoxInDataPixels) {
    // 8 x 8 data pixels from (2, 2) magnified into a 32 x 32 view.
    view_.assign(32 * 32, 5);
    IMAGE.displayData = view_.data();
    IMAGE.displayWidth = IMAGE.displayHeight = 32;
    // A quarter of a data pixel per view pixel: the 32 view pixels cover 32 x 0.25 = 8 data
    // pixels, so the page holds 8 x 8 = 64.
    IMAGE.scaleX = IMAGE.scaleY = 0.25f;
    IMAGE.zoomX0 = IMAGE.zoomY0 = 2;
    IMAGE.magnified = 1;
    PaletteBody body = print_window("zoom");
    ASSERT_EQ(body.pixels.size(), 64u);
    auto colour = [&](int row, int column) { return body.palette[body.pixels[size_t(row) * 8 + column]]; };
    EXPECT_EQ(colour(2, 2), (std::vector<int>{255, 0, 255}));  // data (4, 4)
    // The neighbour is data (4, 5), which is not masked. In a magnified view the mask colour
    // covers a single printed pixel, while the reduced view above spreads it over 4 x 4.
    EXPECT_EQ(colour(2, 3), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(colour(0, 0), (std::vector<int>{10, 20, 30}));
}

TEST_F(ImageWindowPrint, WindowWithoutPictureLeavesNoPage) {
    IMAGE.displayWidth = IMAGE.displayHeight = 0;
    PAGE_SET.psFileName = t_ + "/none";
    const std::string said = capture([] { HDF_start_printdoit(1); });
    EXPECT_NE(said.find("Unable to create the image file!!"), std::string::npos) << said;
    EXPECT_FALSE(file_exists(t_ + "/none.ps"));
    // A MODIS window showing nothing prints nothing either, before any file is made.
    const int savedType = MAINWINDOWTYPE;
    MAINWINDOWTYPE = -1;
    RGBMODIS = 1;
    const std::string modis = capture([] { HDF_start_printdoit(2); });
    MAINWINDOWTYPE = savedType;
    RGBMODIS = 0;
    EXPECT_NE(modis.find("Unable to create the image file!!"), std::string::npos) << modis;
    EXPECT_FALSE(file_exists(t_ + "/none.ps"));
}

}  // namespace
