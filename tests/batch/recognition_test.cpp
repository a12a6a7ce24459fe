// Text test, recognition of command files and the keyword dispatcher.
#include "batch_fixture.h"
#include "modis/pixel_dump.h"
#include "imageview/pixel_filter.h"
#include "modis/modis.h"
#include "overlay/legend.h"

#include "support/test_env.h"

#include <vector>

using namespace gryvane_test;

namespace {

// `odd` non-text bytes among `total`.
std::string mixed_bytes(size_t total, size_t odd) {
    std::string s(total, 'a');
    // The odd bytes are spread at a fixed step, so a sample is not odd in one place alone: 209 of
    // 1000 gives step 4 and the last one at index 832. With `odd` 0 the loop body, and so the
    // division, is not reached.
    for (size_t i = 0; i < odd; ++i) s[i * (total / odd)] = char(0x81);
    return s;
}

// Runs isfilecommand() on the bytes as if they were a file, without touching the disk. -1 means
// the stream could not be opened; no case expects it, so such a failure cannot pass as "not a
// command file".
int recognise(const std::string &bytes) {
    // fmemopen() takes a non-const buffer, and the stream reads from it until fclose(), so the
    // copy has to live as long as `f`.
    std::string copy = bytes;
    FILE *f = fmemopen(&copy[0], copy.size(), "r");
    if (!f) return -1;
    int r = isfilecommand(f);
    fclose(f);
    return r;
}

}  // namespace

// Both entry points, for bytes in memory and for a file, must agree on each sample. Nine control
// bytes still pass where ten fail, so the percentage does not decide for so short a sample.
TEST(TextTest, TwentyPercentOfOddBytesIsStillText) {
    struct Case {
        std::string bytes;
        int text;
    } cases[] = {
        {std::string(9, '\x01'), 1},
        {std::string(10, '\x01'), 0},
        {mixed_bytes(100, 20), 1},
        {mixed_bytes(1000, 209), 1},  // 20.9 % counts as 20
        {mixed_bytes(100, 21), 0},
        {std::string(50, '\t') + std::string(50, '\r') + std::string(50, '\n'), 1},
        {std::string(20, '\x7f'), 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isstringascii((const unsigned char *)c.bytes.data(), c.bytes.size()), c.text);
        std::string path = work_dir() + "/sample";
        write_file(path, c.bytes);
        EXPECT_EQ(isfileASCII(path.c_str()), c.text);
    }
    // A file that cannot be opened counts as text; callers cannot use this result to learn that it
    // exists.
    EXPECT_EQ(isfileASCII((work_dir() + "/missing").c_str()), 1);
    // Only the first 2,000,000 bytes are looked at.
    std::string path = work_dir() + "/big";
    // A third of the whole file is odd, about 33 %, which would fail the 20 % limit. The result is
    // 1 because the odd bytes all lie beyond the part looked at.
    write_file(path, std::string(2000000, 'a') + std::string(1000000, '\x01'));
    EXPECT_EQ(isfileASCII(path.c_str()), 1);
}

// A backslash joins lines for ordinary text, which hides the VERBOSE after "x \", but it does not
// extend a # comment. Some keywords the dispatcher knows, such as CLEAR_DATA and ADD_TEXT, do not
// make a file a command file by themselves.
TEST_F(BatchTest, RecognitionNeedsAWholeKeywordAtTheStartOfALine) {
    struct Case {
        std::string bytes;
        int command;
    } cases[] = {
        {"VERBOSE\n", 1},
        {"verbose\n", 1},
        {"  Set_Misc_Options X=1\n", 1},
        {"VERBOSE", 1},  // last line without newline
        {"[VERBOSE]\n", 0},
        {"#VERBOSE\n", 0},
        {" # VERBOSE\n", 0},
        {"SET_INPUT_HDF_FILEX a.hdf\n", 0},
        {"VERBOSEX\n", 0},
        {"SET_HOME_DIRECTORY /\nCLEAR_DATA\nADD_TEXT x\n", 0},
        {"# note \\\nVERBOSE\n", 1},
        {"x \\\nVERBOSE\n", 0},
        {std::string(70000, 'a') + "\nVERBOSE\n", 1},
        {"VERBOSE " + std::string(70000, 'a') + "\n", 0},
        {"plain text\nof a letter\n", 0},
    };
    // The failure message is cut to 60 bytes because two of the cases hold lines of 70000.
    for (const Case &c : cases) EXPECT_EQ(recognise(c.bytes), c.command) << c.bytes.substr(0, 60);
}

TEST_F(BatchTest, RecognitionRegistersRgbMosaicOutputs) {
    // Recognition has a side effect: it fills the table of pictures to make. Both lines name "eu",
    // in different letter case and with different commands, and share one entry. Its tag counts
    // the two lines, and the JPEG request of the first survives the second, which has none.
    EXPECT_EQ(recognise("CREATE_MODIS_RGB_MOSAIC FileName=eu CreateJPEG=YES\n"
                        "create_modis_rgb_hdf_mosaic FileName=eu\n"),
              1);
    std::string out = output_of(print_dumprgbfilename);
    EXPECT_EQ(out, "JPEGRGBOUT[0]  filename: eu tag: 2 dojpeg 1 dogeo 0\n");
}

TEST_F(BatchTest, EveryKeywordReachesAHandler) {
    // The list includes the spelling SET_IMAGE_BACKROUND, which command files may use as well as
    // the regular one.
    const char *keywords[] = {
        "VERBOSE", "SEND_SYSTEM", "SET_INPUT_DIRECTORY", "SET_OUTPUT_DIRECTORY",
        "SET_INPUT_HDF_FILE", "SET_HOME_DIRECTORY", "SET_MAP_DIRECTORY", "SET_TMP_DIRECTORY",
        "SET_IMAGE_BACKGROUND", "SET_IMAGE_BACKROUND", "SELECT_SDS", "ANCILIARY_PRINT",
        "MODIS_GEOMETRY_PRINT", "EXPORT_MODIS_RAW_SDS_TO_HDF", "EXPORT_MODIS_RAW_SDS",
        "EXPORT_RAW_SDS_TO_HDF", "EXPORT_RAW_SDS", "EXPORT_MODIS_PROJECTED_SDS_TO_HDF",
        "EXPORT_MODIS_PROJECTED_SDS", "CREATE_MODIS_HDF_IMAGE", "CREATE_MODIS_SDS_HDF_IMAGE",
        "CREATE_MODIS_JPEG_IMAGE", "CREATE_MODIS_GEOTIFF_IMAGE", "CREATE_MODIS_SDS_JPEG_IMAGE",
        "CREATE_MODIS_SDS_GEOTIFF_IMAGE", "EXPORT_MODIS_GEOTIFF_SDS", "CREATE_MODIS_RGB_IMAGE",
        "CREATE_MODIS_RGB_MOSAIC", "CREATE_MODIS_RGB_HDF_MOSAIC", "CREATE_MODIS_SDS_MOSAIC",
        "CREATE_MODIS_SDS_HDF_MOSAIC", "SET_PROJECTION_TO_GEOMETRY", "CLEAR_DATA",
        "ADD_EARTH_ICON", "ADD_MAPS", "ADD_GRIDS", "SET_MODIS_PIXEL_FILTER", "SET_PIXEL_FILTER",
        "SET_PIXEL_BACKGROUND", "SET_COLOR_SCALE_NAME", "SEND_COLOR_SCALE_NAME",
        "SEND_TO_PRINTER", "SEND_TO_PS_FILE", "SET_SDS_ENHANCE", "SEND_SDS_ENHANCE", "SEND_EXIT",
        "ADD_DRAVOST_MAPS", "SET_BORDERLIGHTNING", "SET_IMAGE_RGB_COMPOSITE", "SET_MISC_OPTIONS",
        "ADD_SCALE_TO_IMAGE", "ADD_TEXT", "ADD_LATITUDE_LABELS", "ADD_LONGITUDE_LABELS",
        "ADD_IMAGE_FRAME", "EXPORT_PROJECTION", "PIXEL_DUMP_SET", "PIXEL_DUMP_OPTION",
        "PIXEL_DUMP", "ADD_GLOBAL_ATTR", "ADD_SDS_ATTR", "CLEAR_GLOBAL_ATTR", "CLEAR_SDS_ATTR",
        "SET_GEOMETRY_FILE",
    };
    // Guards against a keyword dropped from the list by accident; the number has to change with
    // the list.
    EXPECT_EQ(sizeof keywords / sizeof *keywords, 64u);
    // Handlers may end the run on their argument: each runs in a child of its own.
    for (const char *k : keywords) {
        ForkResult r = run_forked([&] {
            // The slash gives every handler some argument, though not a meaningful one. The test
            // asks whether the keyword is found, not whether the command succeeds.
            std::string line = std::string(k) + " /";
            Ftr_get_scan_line(line);
            // Without the flush a report still in the child's buffer could be missing from
            // `r.out`, and the check for UNKNOWN OPTION would pass wrongly.
            fflush(stdout);
        });
        EXPECT_EQ(r.out.find("UNKNOWN OPTION"), std::string::npos) << k;
        // The exit status is left unchecked, since a handler may end the run over "/"; a death by
        // signal is still a failure.
        EXPECT_EQ(r.termSignal, 0) << k;
    }
}

// A keyword must end where the word ends, so extra letters make it unknown instead of running the
// shorter match. The report shows the word as typed, without its options and cut to 511
// characters. A line that opens with a bracketed remark yields an empty word.
TEST_F(BatchTest, DispatcherPicksTheLongestKeywordAndKeepsTheRest) {
    struct Case {
        std::string line;
        std::string call;  // journal entry, the unknown-keyword report, or "" (checked below)
    } cases[] = {
        {"clear_dataXY", "\n!! UNKNOWN OPTION clear_dataXY\n"},
        {"ADD_EARTH_ICON X=1", ""},
        {"ADD_EARTH_ICONX", "\n!! UNKNOWN OPTION ADD_EARTH_ICONX\n"},
        {"VERBOSEX", "\n!! UNKNOWN OPTION VERBOSEX\n"},
        {"send_color_scale_name \"Rainbow2\"", ""},
        {"SEND_SDS_ENHANCE Min=1", ""},
        {"SET_IMAGE_BACKROUND Color=WHITE", ""},
        {"  ADD_TEXT [not this] Text=\"[kept]\"", ""},
        {"[remark] ADD_TEXT x", "\n!! UNKNOWN OPTION \n"},
        {"FOO_BAR Width=3", "\n!! UNKNOWN OPTION FOO_BAR\n"},
        {std::string(600, 'Q'), "\n!! UNKNOWN OPTION " + std::string(511, 'Q') + "\n"},
    };
    for (const Case &c : cases) {
        // The journal is shared by all rows, so it is emptied before each one.
        gryvane::clear_noted_calls();
        std::string out = dispatch(c.line);
        // Reports begin with a newline. For an empty `call`, index 0 reads the terminating zero,
        // which is allowed, and the row goes to the other branch.
        if (c.call[0] == '\n') {
            EXPECT_EQ(out, c.call) << c.line;
            EXPECT_TRUE(gryvane::noted_calls().empty()) << c.line;
        } else {
            EXPECT_EQ(out, "") << c.line;
            // An empty `call` must become an empty list, not a list holding one empty string.
            const std::vector<std::string> calls =
                c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call};
            EXPECT_EQ(gryvane::noted_calls(), calls) << c.line;
        }
    }
    // The options of an unknown command are not read.
    EXPECT_EQ(Get_Word("Width="), 0);
    // The pixel-dump family: the longest keyword runs.
    dispatch("pixel_dump_option PrintFilename=YES");
    EXPECT_EQ(PIXEL_DUMP.print_file_name, 1);
    // Still 0 here, which shows that PIXEL_DUMP_OPTION was not taken for another member of the
    // family.
    EXPECT_EQ(is_DUMPSET(), 0);
    dispatch("PIXEL_DUMP_SET x");
    EXPECT_EQ(is_DUMPSET(), 1);
    // What the working handlers of the table did.
    EXPECT_EQ(SMALLICON.column, 1);
    // Set by the "Rainbow2" row; the values around it come likewise from the X=1, Min=1 and
    // Color=WHITE rows.
    EXPECT_EQ(gryvane::lastColorLut, 4);
    EXPECT_EQ(MISC_OPTIONS.stretch_min, 1.0f);
    EXPECT_EQ(TOWOMOD.background, 255);
    ASSERT_NE(TEXTADDING[0], nullptr);
    // The bracketed remark outside the quotes is dropped, while brackets inside the quotes are
    // kept as text.
    EXPECT_EQ(*TEXTADDING[0]->annotation_text, "[kept]");
    // The handlers wrote to globals that outlive this test, so they are put back by hand for the
    // tests that follow in the same process.
    clear_TEXTADDING();
    TOWOMOD.background = 0;
    PIXELFILTER.background_value = 0;
    SETPIXELBACKGROUND[0] = 0;
    MISC_OPTIONS.stretch_min = 0;
    addings = 0;
    SMALLICON.column = 0;
}

// The export and attribute keywords that begin alike: the longest runs, with the rest of
// the line as its options.
TEST_F(BatchTest, DispatcherRunsTheLongestExportAndAttributeKeyword) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    OUTPUTDIRECT = work_dir() + "/";
    // The export commands below work on this input and the selected Band_1, so both are set up
    // first.
    dispatch("SET_INPUT_HDF_FILE " + input);
    dispatch("SELECT_SDS SDSName=\"Band_1\"");
    dispatch("VERBOSE");
    const std::pair<const char *, const char *> exports[] = {
        {"EXPORT_RAW_SDS_TO_HDF FileName=a.hdf", "export_raw_SDS_to_HDF     FileName=a.hdf "},
        {"EXPORT_RAW_SDS FileName=b", "export_raw_SDS     FileName=b "},
        {"EXPORT_MODIS_RAW_SDS_TO_HDF FileName=c.hdf", "export_MODIS_raw_SDS_to_HDF     FileName=c.hdf "},
        {"EXPORT_MODIS_RAW_SDS FileName=d", "export_MODIS_raw_SDS     FileName=d "},
    };
    // `rfind(..., 0) == 0` tests for a prefix, so whatever the export prints after its echo line
    // is ignored. If EXPORT_RAW_SDS ran for EXPORT_RAW_SDS_TO_HDF, the echoed name would already
    // differ.
    for (const auto &e : exports) EXPECT_EQ(dispatch(e.first).rfind(e.second, 0), 0u) << e.first;
    dispatch("ADD_GLOBAL_ATTR INFO");
    EXPECT_EQ(GLOBAL_SDS_ATTR[0].scope, -1);  // set up, nothing opened without "="
    dispatch("ADD_SDS_ATTR INFO=a");
    dispatch("ADD_GLOBAL_ATTR INFO=b");
    // A scope of -1 marks a free slot, 1 a data-set attribute and 0 a global one. The INFO line
    // without "=" left slot 0 free, so "a" takes it and "b" gets slot 1.
    EXPECT_EQ(GLOBAL_SDS_ATTR[0].scope, 1);
    EXPECT_EQ(GLOBAL_SDS_ATTR[1].scope, 0);
    dispatch("CLEAR_SDS_ATTR");
    EXPECT_EQ(GLOBAL_SDS_ATTR[0].scope, -1);
    // Clearing one scope frees its slots in place: "b" stays in slot 1 and does not move down to
    // slot 0.
    EXPECT_EQ(GLOBAL_SDS_ATTR[1].name, "b");
    dispatch("CLEAR_GLOBAL_ATTR");
    EXPECT_EQ(GLOBAL_SDS_ATTR[1].scope, -1);
    OUTPUTDIRECT.clear();
}

// A comment line leaves the flag alone, while a command lowers it even when its keyword is
// unknown.
TEST_F(BatchTest, DispatcherLowersTheSdsJpegFlagBeforeEachCommand) {
    create_MODIS_SDS_JPEG_image = 1;
    dispatch("# comment");
    EXPECT_EQ(create_MODIS_SDS_JPEG_image, 1);
    dispatch("CLEAR_DATA");
    EXPECT_EQ(create_MODIS_SDS_JPEG_image, 0);
    // Raised again because CLEAR_DATA has just lowered it; otherwise the last check would prove
    // nothing.
    create_MODIS_SDS_JPEG_image = 1;
    dispatch("NO_SUCH_COMMAND");
    EXPECT_EQ(create_MODIS_SDS_JPEG_image, 0);
}
