// Print commands of command files (checked by ghostscript), the geometry report with its
// common area, and CLEAR_DATA's defaults.
#include "batch_fixture.h"

#include "imageview/pixel_filter.h"
#include "plot/ps_render.h"
#include "support/tiff_pixels.h"
#include "modis/modis.h"
#include "overlay/overlay.h"
#include "support/modis_fixtures.h"

using namespace gryvane_test;

namespace {

// Runs whole command files in a child process and judges the print and geometry-report commands by
// the child's output, exit status and the files it leaves. The fixture makes input and output
// directories under the test root and writes one lattice granule there. Tests build a command file
// as text, mostly a common preamble followed by the print lines under test, and read back the
// PostScript. Where the picture itself matters, the page is rasterised and compared with an
// exported TIFF. The CLEAR_DATA defaults are checked in this process instead, because that test
// sets and reads the program's globals directly.
class PrintCommands : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/out"}) make_dirs(t_ + d);
        granule_ = write_lattice_granule(t_ + "/in").oneKm;
    }
    // The preamble ends in a newline, so a test can append its command directly. VERBOSE comes
    // first so that the later commands are echoed, which the echo checks rely on.
    std::string head() const {
        return "VERBOSE\nSET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + granule_ +
               "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41 LatitudeMaxTo=43 "
               "LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=200 HeightTo=100\n";
    }
    std::string t_, granule_;
};

TEST_F(PrintCommands, PsFileHoldsTheGranuleImageAndItsTitle) {
    // The first print gives no name and must land as print.ps in the output directory. The second
    // gives an absolute path, which must be used as it stands and not joined to that directory.
    ChildResult r = run_file(head() + "SEND_TO_PS_FILE\nSEND_TO_PS_FILE FileName=" + t_ + "/abs.ps\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string base = granule_.substr(granule_.rfind('/') + 1);
    // The echo is matched as one block, including its spacing and backslash continuations, so a
    // change of layout fails here as well as a change of a default. With no PageTitle given, the
    // title is the granule's file name without its directory.
    EXPECT_NE(r.out.find("send_to_PS_File     FileName=\"print.ps\"  \\\n                 Type=Color  "
                         "PaperFormat=A4 Dpi=300 Copies=1\\\n                  Orientation=PORTRAIT  "
                         "Print= Enhance=0.0\\\n                 PageTitle=\"" + base + "\"\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Current page on file name: " + t_ + "/out/print.ps"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Current page on file name: " + t_ + "/abs.ps"), std::string::npos) << r.out;
    ChildOptions o;
    // The txtwrite device sends the text drawn on the page to standard output. Finding the title
    // there shows that it is really painted, not just present in a PostScript comment.
    o.args = {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-",
              t_ + "/out/print.ps"};
    ChildResult text = run_child("/usr/bin/gs", o);
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_NE(text.out.find(base), std::string::npos) << text.out;
    // The image size must follow WidthTo=200 and HeightTo=100 of the preamble.
    EXPECT_NE(read_file(t_ + "/out/print.ps").find("width =  200, height = 100, depth = 24"),
              std::string::npos);
}

// A print right after the projection line, with no image command before it, holds the
// granule's composite: the page rendered by ghostscript shows, at the centre of each image
// pixel, the colour of that pixel of the composite exported afterwards. The page's square
// cells (span / width) and the export's (span / (width - 1)) part by under a cell, so
// a pixel may take a neighbour's colour instead.
TEST_F(PrintCommands, PrintWithoutAnEarlierImageCommandHoldsTheComposite) {
    // The order of the last two commands is the point: the page is written before the TIFF, so the
    // export cannot have prepared the image that was printed. The grid is 200 x 200 here, not the
    // preamble's 200 x 100.
    const std::string run =
        "SET_OUTPUT_DIRECTORY " + t_ + "/out/\nSET_INPUT_HDF_FILE " + granule_ +
        "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41 LatitudeMaxTo=43 "
        "LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=200 HeightTo=200\n"
        "SEND_TO_PS_FILE FileName=page.ps PaperFormat=A4 PageTitle=\"Gulf of Lion\"\n"
        "CREATE_MODIS_GEOTIFF_IMAGE FileName=rgb.tif\n";
    ChildResult r = run_file(run);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const RgbPixels want = read_tiff_rgb(t_ + "/out/rgb.tif");
    ASSERT_EQ(want.width, 200);
    ASSERT_EQ(want.height, 200);
    // The image's place on the page, as the page states it.
    const std::string ps = read_file(t_ + "/out/page.ps");
    // Anchors the search for the placement that follows. The assertion must come before the next
    // find, since an offset built on npos would read the wrong place.
    const size_t head = ps.find("width =  200, height = 200, depth = 24");
    ASSERT_NE(head, std::string::npos);
    double x = 0, y = 0, w = 0, h = 0;
    // Skips past the first "]" line end after the image header and reads four lengths in
    // centimetres: the translation x, y and then the scale w, h. Fewer than four conversions means
    // that the page's layout has changed.
    ASSERT_EQ(std::sscanf(ps.c_str() + ps.find("]\n", head) + 2, " %lf cm %lf cm translate %lf cm %lf cm scale",
                          &x, &y, &w, &h),
              4);
    const plot_test::Raster page = plot_test::raster(t_ + "/out/page.ps", "batch_print_composite.png");
    ASSERT_GT(page.width, 0);
    // An inch is 72 points and 2.54 cm, so a centimetre is 72 / 2.54, about 28.35 points. The
    // product is used directly as a pixel index, which needs a raster of one pixel per point.
    const double pointsPerCm = 28.35;
    // Allows one level of difference per channel for rounding in the rendering.
    auto same = [](const unsigned char *got, const std::vector<int> &ref) {
        return std::abs(got[0] - ref[0]) <= 1 && std::abs(got[1] - ref[1]) <= 1 && std::abs(got[2] - ref[2]) <= 1;
    };
    int exact = 0, astray = 0;
    std::string first;
    for (int row = 0; row < want.height; ++row)
        for (int col = 0; col < want.width; ++col) {
            // Adding 0.5 aims at the middle of the cell: column 0 of 200 is sampled at 0.0025 of
            // the image width, column 199 at 0.9975.
            const int px = int((x + (col + 0.5) / want.width * w) * pointsPerCm);
            // PostScript measures y upwards from the bottom while raster rows run downwards, so
            // the height is flipped twice: once inside the image, where row 0 lies at 0.9975 of h,
            // and once for the page.
            const int py = page.height - 1 - int((y + (1 - (row + 0.5) / want.height) * h) * pointsPerCm);
            ASSERT_TRUE(px >= 0 && px < page.width && py >= 0 && py < page.height);
            const unsigned char *got = page.at(px, py);
            if (same(got, want.at(col, row))) {
                ++exact;
                continue;
            }
            // Without an exact match, a pixel may still equal one of the up to eight cells around
            // it. The bounds test keeps the search inside the composite at its borders.
            bool near = false;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dc = -1; dc <= 1; ++dc) {
                    const int r2 = row + dr, c2 = col + dc;
                    if (r2 >= 0 && r2 < want.height && c2 >= 0 && c2 < want.width)
                        near = near || same(got, want.at(c2, r2));
                }
            // The increment runs only when no neighbour matched. The post-increment yields 0 just
            // once, so the message describes the first stray pixel while the count goes on.
            if (!near && !astray++)
                first = std::to_string(col) + "," + std::to_string(row) + ": page " + std::to_string(got[0]) +
                        " " + std::to_string(got[1]) + " " + std::to_string(got[2]);
        }
    EXPECT_EQ(astray, 0) << first;
    // More than 38000 of the 40000 pixels must match exactly, so the neighbour allowance cannot
    // hide an image shifted as a whole. Multiplying before dividing keeps the integer arithmetic
    // exact.
    EXPECT_GT(exact, want.width * want.height * 95 / 100);
    // The composite is the granule's: a grey land with its bright block near the middle.
    const std::vector<int> land = want.at(50, 50);
    // Comparing page and export proves only that they agree; two blank images would agree too. The
    // red level must therefore be neither near black nor near white.
    EXPECT_TRUE(land[0] > 10 && land[0] < 245) << land[0];
    // Takes the brightest red value in a 9 x 9 window around (100, 100), so the block may sit a
    // few pixels off the centre.
    int brightest = 0;
    for (int row = 96; row <= 104; ++row)
        for (int col = 96; col <= 104; ++col) brightest = std::max(brightest, want.at(col, row)[0]);
    EXPECT_GT(brightest, land[0] + 50);
}

TEST_F(PrintCommands, PrinterCommandIsKeptForTheNextLine) {
    // The script stands in for a spooler. Its loop leaves the last argument in the variable, so
    // options such as -x before the file name are skipped. It appends, so both jobs end up in one
    // file.
    const std::string script = t_ + "/fakelp";
    write_file(script, "#!/bin/sh\nfor last; do :; done\ncat \"$last\" >> \"" + t_ + "/spooled\"\n");
    chmod(script.c_str(), 0755);
    // The second line names no command and must reuse the first one's, options included. The copy
    // count is not carried over: the spooled jobs show 3 and then 1.
    ChildResult r = run_file(head() + "SEND_TO_PRINTER Command=\"" + script + " -x\" Copies=3\nSEND_TO_PRINTER\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string spooled = read_file(t_ + "/spooled");
    EXPECT_NE(spooled.find("/#copies 3 def"), std::string::npos);
    EXPECT_NE(spooled.find("/#copies 1 def"), std::string::npos);
    EXPECT_NE(r.out.find("send_print_to_printer     Command=\"" + script + " -x\""), std::string::npos);
}

TEST_F(PrintCommands, FailuresEndTheRun) {
    // There is no input granule here. The whole output is compared, so the message must be the
    // only thing printed.
    ChildResult r = run_file("SEND_TO_PS_FILE\n");
    EXPECT_EQ(r.out, "create_MODIS_RGB_image(3) filename error !!\n");
    EXPECT_EQ(r.exitStatus, 255);
    // A spooler that fails leaves the run's status non-zero.
    r = run_file(head() + "SEND_TO_PRINTER Command=\"/bin/false\"\n");
    EXPECT_NE(r.out.find("Unable to issue command:\n  /bin/false\n"), std::string::npos) << r.out;
    EXPECT_NE(r.exitStatus, 0);
}

// A request the page cannot follow is refused with one message saying why, and nothing is
// written; a known paper and a count in range still print.
TEST_F(PrintCommands, RequestsThatCannotBeFollowedAreRefusedWithTheReason) {
    // The count 1e12 is far beyond a 32-bit integer, and the message must quote it in full, so the
    // range check has to see the value before any narrowing.
    const struct {
        const char *options, *file, *said;
    } lines[] = {
        {"PaperFormat=LETTER", "letter.ps",
         "SEND_TO_PS_FILE: PaperFormat=LETTER is not a value of PaperFormat= (A4, A3, B5, USLETTER, "
         "USLEGAL)!!"},
        {"Copies=1e12", "many.ps", "SEND_TO_PS_FILE: Copies=1000000000000 is outside [1, 10]!!"},
        {"Copies=-3", "negative.ps", "SEND_TO_PS_FILE: Copies=-3 is outside [1, 10]!!"},
    };
    // A separate run for each line, since a refusal ends its run and would hide the later ones.
    for (const auto &line : lines) {
        ChildResult r = run_file(head() + "SEND_TO_PS_FILE FileName=" + t_ + "/" + line.file +
                                 " " + line.options + "\n");
        EXPECT_EQ(r.exitStatus, 1) << line.options;
        EXPECT_NE(r.out.find(line.said), std::string::npos) << r.out;
        EXPECT_FALSE(file_exists(t_ + "/" + line.file)) << line.file;
    }
    const struct {
        const char *options, *file, *said;
    } rows[] = {
        {"", "missing/page.ps", "No such file or directory"},
    };
    for (const auto &row : rows) {
        ChildResult r = run_file(head() + "SEND_TO_PS_FILE FileName=" + t_ + "/" + row.file +
                                 " " + row.options + "\n");
        EXPECT_NE(r.exitStatus, 0) << row.options;
        // Both streams are joined, so the check does not depend on which one carries the message.
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
        // One message: the reason is not followed by a second, vaguer one.
        size_t count = 0;
        for (size_t at = said.find("Unable to write"); at != std::string::npos;
             at = said.find("Unable to write", at + 1))
            count++;
        EXPECT_EQ(count, 1u) << said;
        EXPECT_FALSE(file_exists(t_ + "/" + row.file)) << row.file;
    }
    // Copies=10 is the upper end of the accepted range, and USLETTER is the listed spelling of the
    // paper refused above as LETTER.
    ChildResult r = run_file(head() + "SEND_TO_PS_FILE FileName=" + t_ +
                             "/letter.ps PaperFormat=USLETTER Copies=10\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string page = read_file(t_ + "/letter.ps");
    EXPECT_NE(page.find("/#copies 10 def"), std::string::npos);
}

TEST_F(PrintCommands, GeometryReportWidensTheCommonAreaUntilClearData) {
    LatticeGranuleOptions south;
    // A name of its own keeps this granule apart from the fixture's in the same directory.
    south.name = "A2003001.1300.005";
    south.lat0 = 30.99f, south.lon0 = 10.0f;
    const std::string second = write_lattice_granule(t_ + "/in", south).oneKm;
    // The second granule is reported twice, first with the other one already counted and then
    // alone after CLEAR_DATA, so the two lines differ only by what was accumulated.
    ChildResult r = run_file("MODIS_GEOMETRY_PRINT " + granule_ + "\nMODIS_GEOMETRY_PRINT " + second +
                             "\nCLEAR_DATA\nMODIS_GEOMETRY_PRINT " + second + "\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);)
        if (l.find("GLOBAL COMMON AREA") != std::string::npos) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    double a[4], b[4], c[4];
    auto area = [](const std::string &l, double *z) {
        // Fills z with south, north, west and east in that order. The label is spelled as the
        // program prints it.
        return std::sscanf(l.c_str() + l.find("latitute:"), "latitute: %lf %lf longitude: %lf %lf", &z[0],
                           &z[1], &z[2], &z[3]) == 4;
    };
    ASSERT_TRUE(area(lines[0], a) && area(lines[1], b) && area(lines[2], c)) << r.out;
    EXPECT_LT(b[0], a[0]);  // the second granule lies south and east
    // Exact equality is sound here, because both numbers are parsed from printed decimals of an
    // edge that the second granule does not move.
    EXPECT_EQ(b[1], a[1]);
    EXPECT_EQ(b[2], a[2]);
    EXPECT_GT(b[3], a[3]);
    EXPECT_LT(c[1], b[1] - 5);  // after CLEAR_DATA only the second granule counts
    EXPECT_GT(c[2], b[2] + 5);
    EXPECT_NE(r.out.find("Day\" (" + granule_.substr(granule_.rfind('/') + 1) + ")  latitute: 41.000000"),
              std::string::npos)
        << r.out;
}

// A swath whose rows run east-west just below the pole: its first and last rows stay near
// 84 N while its middle rows pass within a few kilometres of the pole. The printed box holds
// every position of its geolocation.
TEST_F(PrintCommands, GeometryReportOfAPolarSwathHoldsItsMiddleRows) {
    const GreatCircleSwath model{88.0, 20.0, 90.0, 10.0, 100, 120};
    std::vector<float> lat(size_t(model.rows) * model.columns), lon(lat.size());
    // Starting from the opposite ends of the latitude range lets the first position replace both
    // values.
    double latMin = 90, latMax = -90;
    for (int r = 0; r < model.rows; r++)
        for (int c = 0; c < model.columns; c++) {
            double a = 0, b = 0;
            model.at(r, c, &a, &b);
            lat[size_t(r) * model.columns + c] = float(a), lon[size_t(r) * model.columns + c] = float(b);
            // The limits are taken after rounding to float, because that is what the file stores
            // and the report reads.
            latMin = std::min(latMin, double(float(a))), latMax = std::max(latMax, double(float(a)));
        }
    // Guards the model itself: unless the swath comes within half a degree of the pole, the checks
    // below would not test the middle rows.
    ASSERT_GT(latMax, 89.5);
    auto grid = [&](const char *name, const std::vector<float> &v) {
        return float_grid(name, model.rows, model.columns,
                          [&](int r, int c) { return v[size_t(r) * model.columns + c]; });
    };
    const std::string file = t_ + "/in/polar.hdf";
    write_sds_file(file, {grid("Latitude", lat), grid("Longitude", lon)});
    ChildResult r = run_file("MODIS_GEOMETRY_PRINT " + file + "\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    // Starts at the line naming this file, so the numbers are those of the granule's own box and
    // not of the common area.
    const size_t at = r.out.find("(polar.hdf)  latitute:");
    ASSERT_NE(at, std::string::npos) << r.out;
    double box[4];
    ASSERT_EQ(std::sscanf(r.out.c_str() + r.out.find("latitute:", at), "latitute: %lf %lf longitude: %lf %lf",
                          &box[0], &box[1], &box[2], &box[3]),
              4)
        << r.out;
    // The tolerance of 0.0001 degree absorbs the rounding of the printed decimals. A box taken
    // from the first and last rows alone would stop near 84 N and fail the next check.
    EXPECT_LE(box[0], latMin + 1e-4) << r.out;
    EXPECT_GE(box[1], latMax - 1e-4) << r.out;
    EXPECT_LE(box[1], 90.0) << r.out;
}

class ClearData : public BatchTest {};

TEST_F(ClearData, RestoresTheBatchDefaultsAndRunsTwiceCleanly) {
    // The value 7 marks a word as untouched, so that kept words can be told from reset ones
    // afterwards.
    for (CommandWordEntry &w : WORDS) w.value = 7;
    RGBSHIFT.mode = 2;
    RGBSHIFT.linear[1] = 5;
    MAINWINDOWTYPE = 3;
    addings = 1;
    ADDINGS.coast_on = 1;
    ADDINGS.coast_color = 9;
    COMMONZONE[0] = 1, COMMONZONE[1] = 2;
    STRINGS.Color = "RED";
    // The table and the name below come from the C heap, so they may be passed to free; a string
    // literal could not. Both pointers must be null after the clearing.
    PIXELFILTER.lut_red = static_cast<uint16_t *>(calloc(256, 2));
    PIXELFILTER.conditions[0].sds_name = strdup("mask");
    SETPIXELBACKGROUND[0] = 3;
    // The second CLEAR_DATA meets pointers that the first has already nulled and must cope with
    // that. VERBOSE in between makes the second one echo its name.
    dispatch("CLEAR_DATA");
    dispatch("VERBOSE");
    EXPECT_NE(dispatch("CLEAR_DATA").find("clear_data\n"), std::string::npos);
    int kept = 0, automatic = 0, zero = 0;
    for (const CommandWordEntry &w : WORDS) {
        if (w.value == 7) ++kept;
        else if (w.value == 8421) ++automatic;
        else if (w.value == 0) ++zero;
    }
    // The three counts pin the split of the table, 134 words in sum. A word added to WORDS
    // normally changes one of them, and a word with some other value is counted in none.
    EXPECT_EQ(kept, 18);
    EXPECT_EQ(automatic, 4);
    EXPECT_EQ(zero, 112);
    EXPECT_EQ(Get_Word("ZoneTo="), 8421);
    EXPECT_EQ(Get_Word("SDSNoR="), 7);
    EXPECT_EQ(RGBSHIFT.mode, 0);
    EXPECT_EQ(RGBSHIFT.linear[1], 2000);
    EXPECT_EQ(RGBSHIFT.thermal_bands[4], 285);
    EXPECT_EQ(MAINWINDOWTYPE, -1);
    EXPECT_EQ(addings, 0);
    EXPECT_EQ(ADDINGS.coast_on, 0);
    // Clearing switches the coast overlay off but leaves its chosen colour, so 9 survives while
    // coast_on returns to 0.
    EXPECT_EQ(ADDINGS.coast_color, 9);
    EXPECT_EQ(ADDINGS.river_color[3], 6);
    // Only equality is checked: after the clearing the two ends coincide, whatever their value,
    // where they were 1 and 2 before.
    EXPECT_EQ(COMMONZONE[0], COMMONZONE[1]);
    EXPECT_EQ(*STRINGS.Color, "RED");
    EXPECT_EQ(PIXELFILTER.lut_red, nullptr);
    EXPECT_EQ(PIXELFILTER.conditions[0].sds_name, nullptr);
    EXPECT_EQ(SETPIXELBACKGROUND[0], kNoPixelBackground);
    EXPECT_EQ(CURCOLSCA, -1);
}

}  // namespace
