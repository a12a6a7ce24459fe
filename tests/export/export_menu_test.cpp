// The export menu entries: mode, name, title, and the parts of the file export panel each
// shows; their preconditions and the GeoTIFF warning.
#include <functional>

#include "export/panel_fixture.h"

using namespace export_test;

namespace {

// Drives the export menu entry functions against a test panel and checks what each leaves in the
// shared globals and on the panel. An entry sets the output mode and name, writes the title, and
// maps the parts its mode needs while unmapping the others. The tests call entries one after
// another on the same panel, so state left by one call is visible to the next unless a test resets
// it. Other cases cover entries that refuse to open the panel, and the warning printed for shifted
// longitudes.
class ExportMenu : public PanelTest {};

// One bit per optional panel part, so a row can combine them with |. S | M | SP is 1 + 16 + 4 =
// 21: those three parts must be mapped and the other three must not.
enum : unsigned { S = 1, G = 2, SP = 4, L2 = 8, M = 16, C = 32 };
// Ties each bit to the widget whose mapping is tested. A new part needs both a bit and an entry
// here, otherwise no row checks it.
const std::pair<unsigned, const char *> kParts[] = {
    {S, "bulletinBoard22"}, {G, "bulletinBoard33"}, {SP, "toggleButton3"},
    {L2, "label82"},        {M, "menu19"},          {C, "toggleButton59"}};

// Runs all rows in one test on one panel. Entries that take an argument are wrapped in lambdas:
// with 1 instead of 0 the same function gives the mode plus 100, as in 1 and 101 or 6 and 106.
// Mode 100 is not such a pair; it belongs to the values GeoTIFF entry.
TEST_F(ExportMenu, EveryEntryLaysOutThePanelForItsMode) {
    struct Row {
        const char *what;
        std::function<void()> entry;
        int mode;
        const char *name;
        const char *title;
        int width;
        unsigned shown;
        bool sizes;
        int forced;
    } rows[] = {
        {"raw file", HDF_readfiledumpvalues1, 0, "SDSDump", "SDS RAW VALUES TO FILE", 40, S | M,
         false, 0},
        {"raw hdf", HDF_readfiledumpvalues1HDF, 3, "DefaultName.hdf",
         "SDS RAW VALUES TO HDF FILE", 43, S | M | SP, false, 0},
        {"raw jpeg", HDF_readfileSDSjpegRAW, 8, "DefaultName.jpg", "JPEG (SDS) IMAGE TO FILE",
         41, C, false, 1},
        {"raw hdf image", HDF_readfileSDSHDFjpegRAW, 9, "DefaultName.hdf",
         "(SDS) IMAGE TO HDF FILE", 40, C, false, 1},
        {"sds jpeg", HDF_readfileSDSjpeg, 8, "DefaultName.jpg", "JPEG (SDS) IMAGE TO FILE", 41,
         C, true, 0},
        {"sds hdf image", HDF_readfileSDSHDFjpeg, 9, "DefaultName.hdf",
         "(SDS) IMAGE TO HDF FILE", 40, C, true, 0},
        {"rgb jpeg", [] { HDF_readfiledumpjpeg(0); }, 1, "DefaultName.jpg",
         "JPEG (RGB) IMAGE TO FILE", 41, 0, true, 0},
        {"rgb hdf", [] { HDF_readfiledumpjpegHDF(0); }, 4, "DefaultName.hdf",
         "(RGB) IMAGE TO HDF FILE", 40, 0, true, 0},
        {"rgb geotiff", [] { HDF_readfiledumpGEOTIFF(0); }, 11, "DefaultName.tif",
         "GEOTIFF (RGB) IMAGE TO FILE", 44, 0, true, 0},
        {"rgb mosaic", [] { HDF_filedumpRGBMOSAIC(0); }, 6, "RGBMosaic", "BUILD A RGB MOSAIC",
         37, L2, true, 0},
        {"user jpeg", [] { HDF_readfiledumpjpeg(1); }, 101, "DefaultName.jpg",
         "JPEG (USRRGB) IMAGE TO FILE", 41, 0, true, 0},
        {"user hdf", [] { HDF_readfiledumpjpegHDF(1); }, 104, "DefaultName.hdf",
         "(USRRGB) IMAGE TO HDF FILE", 40, 0, true, 0},
        {"user geotiff", [] { HDF_readfiledumpGEOTIFF(1); }, 111, "DefaultName.tif",
         "GEOTIFF (USRRGB) IMAGE TO FILE", 44, 0, true, 0},
        {"user mosaic", [] { HDF_filedumpRGBMOSAIC(1); }, 106, "RGBMosaic",
         "BUILD A USRRGB MOSAIC", 37, L2, true, 0},
        {"sds geotiff", HDF_readfileSDSGEOTIFF, 10, "DefaultName.tif",
         "GEOTIFF (SDS) IMAGE TO FILE", 44, C, true, 0},
        {"values geotiff", HDF_readfiledumpvaluesGEOTIFF, 100, "DefaultName.tif",
         "GEOTIFF (SDS) RAW VALUES TO FILE", 49, G, true, 0},
        {"reprojected", HDF_readfiledumpvaluesPRO, 2, "SDSREPDump", "REPROJECTED SDS TO FILE",
         42, M, true, 0},
        {"reprojected hdf", HDF_readfiledumpvaluesPROHDF, 5, "DefaultName.hdf",
         "REPROJECTED SDS TO HDF FILE", 46, M | SP, true, 0},
        {"sds mosaic", HDF_dumpvaluesPROMOSAIC, 7, "SDSMosaic", "BUILD A SDS MOSAIC", 37,
         M | L2, true, 0},
    };
    // The rows that pass 1 need this flag; without it the entry prints a message and closes the
    // panel. The 3 in URGBWIND is the value looked for in FREEZEURGBWIND after those rows.
    MAINUSERWINDOW[0] = 1;
    URGBWIND = 3;
    CalibrationBuilder b;
    b.type = 1;
    b.scales = {1};
    b.install();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Closing the panel and forgetting the mapped parts stops a row from passing on what the
        // previous one left behind.
        panel.close();
        panel.mapped.clear();
        // 7 is neither of the expected values 0 and 1, so the check fails if an entry does not
        // write the flag itself.
        FORCETONOPROJ = 7;
        r.entry();
        EXPECT_EQ(OUTFILE.mode, r.mode);
        EXPECT_EQ(OUTFILE.name, r.name);
        EXPECT_EQ(panel.text("text2"), r.name);
        EXPECT_EQ(FORCETONOPROJ, r.forced);
        EXPECT_TRUE(panel.shown());
        EXPECT_EQ(panel.panelsOpened.back(), "bulletinBoard18");
        // The label is 12 blanks, the title, then blanks up to the row's width. "SDS RAW VALUES TO
        // FILE" has 22 characters and width 40, so 18 blanks follow and the label is 52 long.
        std::string title = std::string(12, ' ') + r.title;
        title.resize(12 + size_t(r.width), ' ');
        EXPECT_EQ(panel.label("label4"), title);
        // Compares in both directions: a part that is mapped but not listed in the row fails just
        // like a missing one.
        for (const auto &p : kParts) EXPECT_EQ(panel.is_mapped(p.second), (r.shown & p.first) != 0) << p.second;
        EXPECT_EQ(panel.sizeFieldsShown, r.sizes);
        const std::string line1 = panel.label("label81");
        // Only the three mosaic modes show the geometry lines. rfind with position 0 finds the
        // text only at the very start, so it acts as a prefix test.
        if (r.mode == 6 || r.mode == 106 || r.mode == 7) {
            EXPECT_EQ(line1.rfind("FINAL IMAGE GEOMETRY:  Width: ", 0), 0u) << line1;
            EXPECT_EQ(line1.size(), 69u);
            EXPECT_EQ(panel.label("label82").rfind("Lat: (", 0), 0u);
        } else if (r.mode == 0 || r.mode == 3) {
            EXPECT_EQ(line1, "Select a SDS file set to dump" + std::string(45, ' '));
        }
        // Selects 101, 104, 106 and 111. The comparison must stay strict, because mode 100 has
        // nothing to do with the user window.
        if (r.mode > 100) {
            EXPECT_EQ(FREEZEURGBWIND, 3);
        }
    }
}

// A refused entry closes the panel that was already open, yet leaves the mode and name of the
// earlier entry in force. Here MAINUSERWINDOW is not set by the test.
TEST_F(ExportMenu, UserRgbEntryWithoutItsWindowKeepsTheMode) {
    HDF_readfiledumpvalues1();
    ASSERT_TRUE(panel.shown());
    const std::string out = stdout_of([] { HDF_readfiledumpjpeg(1); });
    EXPECT_NE(out.find("Set (Show (RGB) User defined) menu!!"), std::string::npos);
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(OUTFILE.mode, 0);
    EXPECT_EQ(OUTFILE.name, "SDSDump");
    // The composite variant needs no user window.
    stdout_of([] { HDF_readfiledumpjpeg(0); });
    EXPECT_TRUE(panel.shown());
    EXPECT_EQ(OUTFILE.mode, 1);
}

TEST_F(ExportMenu, DataSetImageNeedsASelection) {
    HDF_readfiledumpvalues1();
    // -1 means that no data set is selected.
    HDFFILE.current = -1;
    for (auto entry : {HDF_readfileSDSjpegRAW, HDF_readfileSDSjpeg, HDF_readfileSDSHDFjpeg}) {
        // Reopens the panel on every pass, since the refusal closes it and the later check would
        // otherwise prove nothing.
        HDF_readfiledumpvalues1();
        ASSERT_TRUE(panel.shown());
        OUTFILE.mode = 0;
        const std::string out = stdout_of(entry);
        EXPECT_NE(out.find("No selected SDS!!"), std::string::npos);
        EXPECT_FALSE(panel.shown());
        EXPECT_EQ(OUTFILE.mode, 0);
    }
}

// With RUNLECTURE set, both entries must return before touching anything. The second would
// otherwise set FORCETONOPROJ to 1, and the modes would become 100 and 8.
TEST_F(ExportMenu, NothingWhileAnExportRuns) {
    RUNLECTURE = 1;
    HDF_readfiledumpvaluesGEOTIFF();
    HDF_readfileSDSjpegRAW();
    EXPECT_FALSE(panel.shown());
    EXPECT_EQ(FORCETONOPROJ, 0);
    EXPECT_EQ(OUTFILE.mode, 0);
}

TEST_F(ExportMenu, GeoTiffEntriesWarnOnAShiftedGranule) {
    for (auto entry : {HDF_readfileSDSGEOTIFF, HDF_readfiledumpvaluesGEOTIFF}) {
        // The entry builds the fixture's geolocation, which is not shifted: the flag is set
        // again for each.
        GEOMETRY.lonShifted = 1;
        // Closed first, so that shown() afterwards is the work of this entry: the warning does not
        // stop the panel from opening.
        panel.close();
        const std::string out = stdout_of(entry);
        EXPECT_NE(out.find("Gryvane specific shift , may not work on geotif geometry!!\n"
                           "Try command files with the set_misc_options DisableAdjust=yes "
                           "option!!\n"),
                  std::string::npos)
            << out;
        EXPECT_TRUE(panel.shown());
    }
    GEOMETRY.lonShifted = 0;
    const std::string out = stdout_of(HDF_readfileSDSGEOTIFF);
    EXPECT_EQ(out.find("shift"), std::string::npos);
}

// Calls one entry, the other, then the first again. Each must unmap the part that belongs to the
// other, which a single call on a fresh panel would not reveal.
TEST_F(ExportMenu, SwappingTheTwoGeoTiffDataSetEntries) {
    HDF_readfileSDSGEOTIFF();
    EXPECT_TRUE(panel.is_mapped("toggleButton59"));
    EXPECT_FALSE(panel.is_mapped("bulletinBoard33"));
    HDF_readfiledumpvaluesGEOTIFF();
    EXPECT_FALSE(panel.is_mapped("toggleButton59"));
    EXPECT_TRUE(panel.is_mapped("bulletinBoard33"));
    HDF_readfileSDSGEOTIFF();
    EXPECT_TRUE(panel.is_mapped("toggleButton59"));
    EXPECT_FALSE(panel.is_mapped("bulletinBoard33"));
}

// With no size requested, the raw image entry fills in 6 by 4 itself. It also replaces the old
// range 3 to 9 with -1 at both ends, but leaves the projection code alone even though it sets
// FORCETONOPROJ.
TEST_F(ExportMenu, RawDataSetImageTakesTheDataSize) {
    TOWOMOD.requestedWidth = TOWOMOD.requestedHeight = 0;
    CONVERT.min = 3, CONVERT.max = 9;
    paramsTO.code = 6;
    HDF_readfileSDSjpegRAW();
    EXPECT_EQ(TOWOMOD.requestedWidth, 6);
    EXPECT_EQ(TOWOMOD.requestedHeight, 4);
    EXPECT_EQ(CONVERT.min, -1.0);
    EXPECT_EQ(CONVERT.max, -1.0);
    EXPECT_EQ(paramsTO.code, 6);
}

}  // namespace
