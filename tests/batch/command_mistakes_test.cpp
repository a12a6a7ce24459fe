// Mistakes in command files and commands that could not do what was asked: each is named
// with its line, leaves no changed product behind and ends the run with status 1.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <algorithm>
#include <sstream>

using namespace gryvane_test;

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

class CommandMistakes : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/out"}) make_dirs(t_ + d);
        LatticeGranuleOptions o;
        o.rows = o.columns = 20;
        granule_ = write_lattice_granule(t_ + "/in", o);
    }
    // Lines 1 to 3: output directory, input and a small projection.
    std::string head() const {
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + granule_.oneKm +
               "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 "
               "LatitudeMaxTo=43 LongitudeMinTo=3 LongitudeMaxTo=3.2 WidthTo=40 HeightTo=40\n";
    }
    // Names of the files in the output directory, in order.
    std::vector<std::string> products() const {
        std::vector<std::string> names;
        for (const auto &f : directory_contents(t_ + "/out")) names.push_back(f.first);
        return names;
    }
    std::string t_;
    LatticeGranule granule_;
};

// A number taken in part, a key given twice, an option of another command and a keyword
// value the option does not know: each was run as something else with status 0.
TEST_F(CommandMistakes, BadOptionsAreNamedWithTheirLineAndNothingIsWritten) {
    struct Case {
        std::string line, message;
    } cases[] = {
        {"SET_PROJECTION_TO_GEOMETRY WidthTo=abc HeightTo=40",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: WidthTo=abc is not a number!!"},
        {"SET_PROJECTION_TO_GEOMETRY WidthTo=12abc HeightTo=40",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: WidthTo=12abc is not a number!!"},
        {"SET_PROJECTION_TO_GEOMETRY LatitudeMinTo=7x2 LatitudeMaxTo=43",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: LatitudeMinTo=7x2 is not a number!!"},
        {"SET_PROJECTION_TO_GEOMETRY WidthTo=0x28 HeightTo=40",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: WidthTo=0x28 is not a number!!"},
        // A key without its number no longer takes the next option's.
        {"SET_PROJECTION_TO_GEOMETRY WidthTo= HeightTo=40",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: WidthTo=HeightTo=40 is not a number!!"},
        {"SET_PROJECTION_TO_GEOMETRY WidthTo=40 HeightTo=40 widthto=50",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: widthto= is given twice!!"},
        {"SET_PROJECTION_TO_GEOMETRY WidthTo=40 HeightTo=40 WidthTo=nan",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: WidthTo= is given twice!!"},
        {"ADD_MAPS Coastlines=YES Coastlines=NO", "Line 4: ADD_MAPS: Coastlines= is given twice!!"},
        // The projection's box is in force: a box of the line would not be used.
        {"EXPORT_MODIS_GEOTIFF_SDS FileName=x.tif LatitudeMin=42.9 LatitudeMax=43",
         "Line 4: EXPORT_MODIS_GEOTIFF_SDS: LatitudeMin= is not taken: the box of "
         "SET_PROJECTION_TO_GEOMETRY is in force!!"},
        {"EXPORT_MODIS_GEOTIFF_SDS FileName=x.tif LineStart=3",
         "Line 4: EXPORT_MODIS_GEOTIFF_SDS: LineStart= is not an option of this command!!"},
        {"CREATE_MODIS_JPEG_IMAGE FileName=x.jpg WidthTo=30",
         "Line 4: CREATE_MODIS_JPEG_IMAGE: WidthTo= is not an option of this command!!"},
        {"CLEAR_DATA Width=3", "Line 4: CLEAR_DATA: Width= is not an option of this command!!"},
        {"EXPORT_RAW_SDS FileName=r Scaling=BOGUS",
         "Line 4: EXPORT_RAW_SDS: Scaling=BOGUS is not a value of Scaling= (NONE, Y=AX, "},
        {"EXPORT_MODIS_RAW_SDS FileName=r Scaling=YES",
         "Line 4: EXPORT_MODIS_RAW_SDS: Scaling=YES is not a value of Scaling="},
        {"CREATE_MODIS_SDS_JPEG_IMAGE FileName=x.jpg LUTMode=LOGX",
         "Line 4: CREATE_MODIS_SDS_JPEG_IMAGE: LUTMode=LOGX is not a value of LUTMode= (LINEAR, LOG)!!"},
    };
    for (const Case &c : cases) {
        const ChildResult r = run_file(head() + c.line + "\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n" +
                                       "CREATE_MODIS_JPEG_IMAGE FileName=after.jpg\n");
        EXPECT_EQ(r.exitStatus, 1) << c.line << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.line << "\n" << r.out;
        EXPECT_TRUE(products().empty()) << c.line;
    }
    // The same commands written well run: known values in any case, a blank after "=",
    // booleans (NONE reads as NO), keys that may repeat (one per point or condition) and
    // quoted values.
    const ChildResult r = run_file(
        head() + "SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 LatitudeMaxTo=43 "
                 "LongitudeMinTo=3 LongitudeMaxTo=3.2 WidthTo= 40 HeightTo=+4e1\n"
                 "ADD_MAPS Coastlines=yes Boundaries=NO Rivers=NONE\nSELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n"
                 "EXPORT_RAW_SDS FileName=r Scaling=\"none\"\n"
                 "CREATE_MODIS_SDS_JPEG_IMAGE FileName=s.jpg LUTMode=log Min=0 Max=100\n"
                 "SET_PIXEL_FILTER MaskSDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w FilterValue=0 "
                 "MaskSDSName=\"EV_250_Aggr1km_RefSB\" Index=2,h,w FilterValue=0\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    const std::vector<std::string> written = products();
    EXPECT_TRUE(std::count(written.begin(), written.end(), "s.jpg")) << r.out;
    EXPECT_TRUE(std::any_of(written.begin(), written.end(),
                            [](const std::string &p) { return p[0] == 'r'; }))
        << r.out;
}

// Forms that ran with status 0 before each command's line was held against its table: an
// unknown keyword, colour or colour table, a malformed filter, half a size, projection or
// box, a value outside its range and a command word with letters added. Each wrote a
// product of something else (a 100 x 12 picture, the whole data set, LINEAR).
TEST_F(CommandMistakes, FormsOnceTakenSilentlyAreNamedWithTheirLine) {
    const std::string sds = "SELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n";
    struct Case {
        std::string lines, message;  // the lines from line 4 on; the message of line 4 or 5
    } cases[] = {
        {"CREATE_MODIS_HDF_IMAGE FileName=x.hdf CompressMode=BOGUS",
         "Line 4: CREATE_MODIS_HDF_IMAGE: CompressMode=BOGUS is not a value of CompressMode= (JPEG, NONE)!!"},
        {"PIXEL_DUMP_SET SDSNAME=\"EV_250_Aggr1km_RefSB\" SCALING=BOGUS",
         "Line 4: PIXEL_DUMP_SET: SCALING=BOGUS is not a value of SCALING= ("},
        {"PIXEL_DUMP_SET SDSNAME=\"EV_250_Aggr1km_RefSB\" INDEX=abc",
         "Line 4: PIXEL_DUMP_SET: INDEX=abc is not a slice"},
        {"ADD_GRIDS Color=PURPLE", "Line 4: ADD_GRIDS: Color=PURPLE is not a colour ("},
        {"SET_IMAGE_BACKGROUND FillColor=-4", "Line 4: SET_IMAGE_BACKGROUND: FillColor=-4 is outside [0, 255]!!"},
        {"ADD_MAPS CoastlineColor=PURPLEX", "Line 4: ADD_MAPS: CoastlineColor=PURPLEX is not a colour ("},
        {"SET_COLOR_SCALE_NAME Rainbow99", "Line 4: SET_COLOR_SCALE_NAME: Rainbow99 is not a colour table ("},
        {"SET_IMAGE_RGB_COMPOSITE VISIBLEX",
         "Line 4: SET_IMAGE_RGB_COMPOSITE: VISIBLEX is not a value of SET_IMAGE_RGB_COMPOSITE ("},
        {"SEND_TO_PS_FILE FileName=x.ps Orientation=SIDEWAYS",
         "Line 4: SEND_TO_PS_FILE: Orientation=SIDEWAYS is not a value of Orientation= (PORTRAIT, LANDSCAPE)!!"},
        {"SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEARR LatitudeMinTo=42.8 LatitudeMaxTo=43",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: ProjectionTo=LINEARR is not a value of ProjectionTo= ("},
        {"SET_PIXEL_FILTER MaskSDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w FilterValue=abc",
         "Line 4: SET_PIXEL_FILTER: FilterValue=abc is not a filter value"},
        {"SET_PIXEL_FILTER MaskSDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w FilterValue=&0xZZ",
         "Line 4: SET_PIXEL_FILTER: FilterValue=&0xZZ is not a filter value"},
        {"SET_PIXEL_FILTER MaskSDSName=\"EV_250_Aggr1km_RefSB\" Index=1,h,w FilterValue=>5",
         "Line 4: SET_PIXEL_FILTER: FilterValue=>5 is not a filter value"},
        {sds + "CREATE_MODIS_JPEG_IMAGE FileName=x.jpg Width=100",
         "Line 5: CREATE_MODIS_JPEG_IMAGE: Width= is given without Height=!!"},
        {"SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 LongitudeMinTo=3 "
         "LongitudeMaxTo=3.2 WidthTo=40 HeightTo=40",
         "Line 4: SET_PROJECTION_TO_GEOMETRY: LatitudeMinTo= is given without LatitudeMaxTo=!!"},
        {sds + "PIXEL_DUMP FileName=d.txt LatitudeMin=42.8 LatitudeMax=43 LongitudeMin=3",
         "Line 5: PIXEL_DUMP: LatitudeMax= is given without LongitudeMax=!!"},
        {sds + "PIXEL_DUMP FileName=d.txt LatitudeMax=43 LongitudeMin=3 LongitudeMax=3.2",
         "Line 5: PIXEL_DUMP: LatitudeMax= is given without LatitudeMin=!!"},
        {"ADD_GRIDS Color=300", "Line 4: ADD_GRIDS: Color=300 is not a colour ("},
        {"SET_IMAGE_BACKGROUND Color=300", "Line 4: SET_IMAGE_BACKGROUND: Color=300 is outside [0, 255]!!"},
        {sds + "CREATE_MODIS_JPEG_IMAGE FileName=x.jpg Quality=150",
         "Line 5: CREATE_MODIS_JPEG_IMAGE: Quality=150 is outside [0, 100]!!"},
        {sds + "CREATE_MODIS_JPEG_IMAGE FileName=x.jpg Width=0 Height=10",
         "Line 5: CREATE_MODIS_JPEG_IMAGE: Width=0 is outside [1, "},
        {sds + "EXPORT_RAW_SDS FileName=r LineStart=999999",
         "Line 5: EXPORT_RAW_SDS: LineStart=999999 is beyond the 20 lines of the data set!!"},
        {sds + "EXPORT_RAW_SDS FileName=r LineStep=0", "Line 5: EXPORT_RAW_SDS: LineStep=0 is below 1!!"},
        {sds + "EXPORT_RAW_SDS FileName=r LineStart=-5", "Line 5: EXPORT_RAW_SDS: LineStart=-5 is below 1!!"},
        {"SELECT_SDSS SDSName=\"EV_250_Aggr1km_RefSB\"", "Line 4: SELECT_SDSS is not a command!!"},
    };
    for (const Case &c : cases) {
        const ChildResult r = run_file(head() + c.lines + "\nCREATE_MODIS_JPEG_IMAGE FileName=after.jpg\n");
        EXPECT_EQ(r.exitStatus, 1) << c.lines << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.lines << "\n" << r.out;
        for (const char *p : {"x.hdf", "x.jpg", "x.ps", "d.txt"}) EXPECT_FALSE(file_exists(t_ + "/out/" + p)) << c.lines;
    }
}

// A misspelt command name is said, the rest of the file still runs, and the run fails.
TEST_F(CommandMistakes, AnUnknownCommandFailsTheRunAfterTheRestRan) {
    const ChildResult r = run_file(head() + "EXPORT_MODIS_GEOTIF_SDS FileName=a.tif\n" +
                                   "CREATE_MODIS_JPEG_IMAGE FileName=b.jpg\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_TRUE(has(r.out, "\n!! UNKNOWN OPTION EXPORT_MODIS_GEOTIF_SDS\n")) << r.out;
    EXPECT_EQ(products(), (std::vector<std::string>{"b.jpg", "b.jpg.met"}));
}

// A byte-order mark before the first line used to hide it: the products then landed in the
// working directory.
TEST_F(CommandMistakes, AByteOrderMarkKeepsTheFirstLine) {
    for (const std::string &end : {std::string("\n"), std::string("\r\n")}) {
        std::string file = "\xEF\xBB\xBF" + head() + "CREATE_MODIS_JPEG_IMAGE FileName=b.jpg\n";
        for (size_t at = 0; (at = file.find('\n', at)) != std::string::npos; at += end.size())
            file.replace(at, 1, end);
        const ChildResult r = run_file(file);
        EXPECT_EQ(r.exitStatus, 0) << r.out;
        EXPECT_EQ(products(), (std::vector<std::string>{"b.jpg", "b.jpg.met"})) << r.out;
        EXPECT_FALSE(file_exists(work_dir() + "/b.jpg"));
        for (const std::string &p : products()) remove((t_ + "/out/" + p).c_str());
    }
}

// An attribute whose value comes before its type is missing from the product: the product
// is written, the run fails.
TEST_F(CommandMistakes, AnAttributeValueBeforeItsTypeFailsTheRun) {
    for (const char *command : {"ADD_SDS_ATTR", "ADD_GLOBAL_ATTR"}) {
        const ChildResult r = run_file(head() + command + " INFO=gain VALUE=2 TYPE=FLOAT\n" +
                                       "SELECT_SDS SDSName=\"EV_250_Aggr1km_RefSB\"\n" +
                                       "EXPORT_RAW_SDS_TO_HDF FileName=a.hdf\n");
        EXPECT_EQ(r.exitStatus, 1) << command << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "ERROR define the parameter type before the value")) << r.out;
        EXPECT_TRUE(file_exists(t_ + "/out/a.hdf")) << r.out;
        remove((t_ + "/out/a.hdf").c_str());
    }
}

// A pixel filter whose mask cannot be found leaves the image unfiltered, as said; the run
// fails so that a script can tell.
TEST_F(CommandMistakes, APixelFilterThatCannotBeAppliedFailsTheRun) {
    struct Case {
        std::string filter, message;
    } cases[] = {
        {"MaskSDSName=\"No_Such_Set\" FilterValue=&1", "Pixel filter: data set No_Such_Set not found in "},
    };
    for (const Case &c : cases) {
        const ChildResult r = run_file("SET_PIXEL_FILTER " + c.filter + "\n" + head() +
                                       "CREATE_MODIS_JPEG_IMAGE FileName=rgb.jpg\n");
        EXPECT_EQ(r.exitStatus, 1) << c.filter << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.filter << "\n" << r.out;
        EXPECT_TRUE(file_exists(t_ + "/out/rgb.jpg")) << r.out;
        remove((t_ + "/out/rgb.jpg").c_str());
        remove((t_ + "/out/rgb.jpg.met").c_str());
    }
}

// A data set with no records gives no values: no product is begun, the line is named.
TEST_F(CommandMistakes, ARawExportOfADataSetWithoutRecordsWritesNothing) {
    HdfDataSet empty = data_set("Empty", DFNT_INT16, {0, 30});
    empty.unlimited = true;
    empty.writeValues = false;
    write_sds_file(t_ + "/in/empty.hdf", {empty, data_set("Full", DFNT_INT16, {20, 30})});
    for (const char *command : {"EXPORT_RAW_SDS FileName=e", "EXPORT_RAW_SDS_TO_HDF FileName=e.hdf"}) {
        const ChildResult r = run_file("SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
                                       "/in/empty.hdf\nSELECT_SDS SDSName=\"Empty\"\n" + command +
                                       "\nSELECT_SDS SDSName=\"Full\"\nEXPORT_RAW_SDS FileName=f\n");
        EXPECT_EQ(r.exitStatus, 1) << command << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "Line 4: " + std::string(command).substr(0, std::string(command).find(' ')) +
                                   ": data set Empty of " + t_ + "/in/empty.hdf holds no records: "
                                   "nothing written!!"))
            << r.out;
        // Only the readable data set's product.
        const std::vector<std::string> written = products();
        EXPECT_FALSE(written.empty()) << command << "\n" << r.out;
        for (const std::string &p : written) {
            EXPECT_EQ(p[0], 'f') << p;
            remove((t_ + "/out/" + p).c_str());
        }
    }
}

// A pixel dump whose box holds no pixel of the file is refused as every command refuses
// such a box (it wrote a file holding only the header, status 0), and a file without
// positions is not dumped by position (Point= picked a pixel of made-up positions).
TEST_F(CommandMistakes, APixelDumpThatFindsNoPixelWritesNothing) {
    const std::string set = "PIXEL_DUMP_SET SDSNAME=\"EV_250_Aggr1km_RefSB\"\n";
    ChildResult r = run_file(head() + set +
                             "PIXEL_DUMP FileName=d.txt LatitudeMin=30 LatitudeMax=31 "
                             "LongitudeMin=40 LongitudeMax=41\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_TRUE(has(r.out, "The box latitude 30 to 31, longitude 40 to 41 holds no data of " +
                               granule_.oneKm + " (its data lie within latitude "))
        << r.out;
    EXPECT_TRUE(products().empty());

    // A file without positions (no latitude and longitude of its own nor a companion's) is
    // not dumped by position: such positions were made up. By line and column it is.
    write_sds_file(t_ + "/in/plain.hdf", {data_set("Full", DFNT_INT16, {20, 30})});
    const std::string plain = "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
                              "/in/plain.hdf\nPIXEL_DUMP_SET SDSNAME=\"Full\"\n";
    for (const char *place : {"Point=42,3", "LatitudeMin=41 LatitudeMax=43 LongitudeMin=2 LongitudeMax=4"}) {
        r = run_file(plain + "PIXEL_DUMP FileName=d.txt " + place + "\n");
        EXPECT_EQ(r.exitStatus, 1) << place << "\n" << r.out;
        EXPECT_TRUE(has(r.out, "Line 4: PIXEL_DUMP: the positions of " + t_ +
                                   "/in/plain.hdf are not known: no pixel can be found by latitude "
                                   "and longitude, nothing written!!"))
            << r.out;
        EXPECT_TRUE(products().empty()) << place;
    }
    // By line and column the data set's own rows and columns are walked, the positions
    // written as missing; a rectangle off that grid holds nothing.
    r = run_file(plain + "PIXEL_DUMP FileName=d.txt LCPoint=2,3\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(products(), (std::vector<std::string>{"d.txt"}));
    const std::string dumped = read_file(t_ + "/out/d.txt");
    std::istringstream last(dumped.substr(dumped.rfind('\n', dumped.size() - 2) + 1));
    std::string box, row, column, lat, lon;
    double value = 0;
    last >> box >> row >> column >> lat >> lon >> value;
    EXPECT_EQ(row + " " + column + " " + lat + " " + lon, "2 3 -999.0000 -999.0000") << dumped;
    EXPECT_EQ(value, pattern_value(DFNT_INT16, 2 * 30 + 3)) << dumped;
    remove((t_ + "/out/d.txt").c_str());
    r = run_file(plain + "PIXEL_DUMP FileName=d.txt LCPoint=20,3\n");
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_TRUE(has(r.out, "1 of the 1 line/column points lie outside the 30 x 20 grid")) << r.out;
    EXPECT_TRUE(products().empty());

    // The same box over the data dumps its pixels.
    r = run_file(head() + set +
                 "PIXEL_DUMP FileName=d.txt LatitudeMin=42.9 LatitudeMax=43 LongitudeMin=3 "
                 "LongitudeMax=3.1\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_EQ(products(), (std::vector<std::string>{"d.txt"}));
}

}  // namespace
