// Batch pixel dumps: the column set, the header, the dump lines with their scaling and
// formats, the place selections, and runs over a pattern of granules.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include "modis/modis.h"
#include "modis/pixel_dump.h"

#include <sstream>

using namespace gryvane_test;

namespace {

// An empty part is found in any text, so callers have to pass the words they really expect.
bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// T has to be named at the call, since it cannot be deduced from a lambda passed as a
// std::function. It must also match the HDF type code, as int16_t does DFNT_INT16: the bytes are
// stored with the size of T, and nothing here compares the two.
template <typename T>
HdfDataSet values_set(const std::string &name, int32_t type, const std::vector<int32_t> &dims,
                      const std::function<T(size_t)> &f) {
    HdfDataSet s = data_set(name, type, dims);
    size_t n = 1;
    for (int32_t d : dims) n *= size_t(d);
    std::vector<T> v(n);
    // f receives the flat index, in which the last dimension runs fastest. For {3, 20, 30} that is
    // 600 x band + 30 x row + column.
    for (size_t i = 0; i < n; ++i) v[i] = f(i);
    s.values = bytes_of(v);
    return s;
}

// A generic file of 20 x 30 pixels with a latitude/longitude pair (latitude 40 + 0.1 row,
// longitude 10 + 0.1 column) and data sets of every scaling rule.
void write_dump_fixture(const std::string &path) {
    // The spans are 19 and 29 steps of 0.1 degrees, so the last row lies at latitude 41.9 and the
    // last column at longitude 12.9.
    std::vector<HdfDataSet> sets = latlon_pair(20, 30, 40, 1.9f, 10, 2.9f);
    // The remainder by 20 removes the band from the row: index 1265 is band 2, row 2, column 5,
    // which gives Cube the value 202.
    auto rc = [](size_t i) { return std::pair<int, int>(int(i / 30 % 20), int(i % 30)); };
    HdfDataSet cube = values_set<int16_t>("Cube", DFNT_INT16, {3, 20, 30}, [&](size_t i) {
        return int16_t(100 * (i / 600) + rc(i).first);
    });
    cube.attributes = {number_attribute<float>("scale_factor", DFNT_FLOAT32, {2.0f}),
                       text_attribute("band_names", "b1,b2,b3")};
    // Each pixel holds its own flat index, so a dumped value tells where it was read. Pixel (1, 1)
    // holds 31 and prints as 2 x (31 - 1) = 60.
    HdfDataSet scaled = values_set<int16_t>("Scaled", DFNT_INT16, {20, 30},
                                            [](size_t i) { return int16_t(i); });
    scaled.attributes = {number_attribute<float>("scale_factor", DFNT_FLOAT32, {2.0f}),
                         number_attribute<float>("add_offset", DFNT_FLOAT32, {1.0f})};
    // The value depends on the column alone: column 1 holds 11, which Gain and Offset turn into 11
    // / 4 + 2 = 4.75.
    HdfDataSet gained = values_set<uint8_t>("Gained", DFNT_UINT8, {20, 30},
                                            [](size_t i) { return uint8_t(10 + i % 30); });
    gained.attributes = {number_attribute<float>("Gain", DFNT_FLOAT32, {4.0f}),
                         number_attribute<float>("Offset", DFNT_FLOAT32, {2.0f})};
    // Index 31 is pixel (1, 1), the one fill value. Its neighbour (1, 2) holds 7, so dumping both
    // shows a filled and a normal pixel side by side.
    HdfDataSet filled = values_set<int16_t>("Filled", DFNT_INT16, {20, 30},
                                            [](size_t i) { return int16_t(i == 31 ? -999 : 7); });
    // The long_name is what PrintFieldName=YES prints for this data set. Scaled has none and is
    // printed under its own name.
    filled.attributes = {number_attribute<int16_t>("_FillValue", DFNT_INT16, {-999}),
                         number_attribute<float>("scale_factor", DFNT_FLOAT32, {0.5f}),
                         text_attribute("long_name", "filled values")};
    // The first two pixels are too wide for the default nine-character format and show how a value
    // that overflows its column is printed. Both are exact as floats.
    HdfDataSet wide = values_set<float>("Wide", DFNT_FLOAT32, {20, 30}, [](size_t i) {
        return i == 0 ? 100000.0f : i == 1 ? 100000.5f : 0.25f;
    });
    // Layer k holds k + 1 at every pixel, so one pixel prints 1 to 10 whatever its position, which
    // makes line breaks easy to check.
    HdfDataSet ten = values_set<int16_t>("Ten", DFNT_INT16, {10, 20, 30},
                                         [](size_t i) { return int16_t(i / 600 + 1); });
    // The 5000 values of a pixel lie in the last dimension, more than the 4096 that a dump writes,
    // and the 2 x 3 image is coarser than the 20 x 30 geolocation.
    HdfDataSet many = values_set<uint16_t>("Many", DFNT_UINT16, {2, 3, 5000},
                                           [](size_t i) { return uint16_t(i); });
    // The order fixes the numbers that SDSNO= selects. After latitude (1) and longitude (2), Cube
    // is 3 and Filled is 6, and the nine sets give the "from 1 to 9" of the error message.
    // Inserting a set in the middle breaks those tests.
    sets.insert(sets.end(), {cube, scaled, gained, filled, wide, ten, many});
    write_sds_file(path, sets);
    HdfVdata table = vdata_table("Table", "dump", {{"i8", DFNT_INT8}, {"u16", DFNT_UINT16},
                                                   {"f32", DFNT_FLOAT32}}, 3);
    // Records are packed by hand into 1 + 2 + 4 = 7 bytes each, in field order. Copying a struct
    // would bring in padding and shift every field after the first.
    std::vector<unsigned char> rec;
    for (int r = 0; r < 3; ++r) {
        int8_t a = int8_t(-1 - r);
        // 60000 is beyond the range of a signed 16-bit number, so a signed read of the field would
        // show up as a negative value.
        uint16_t b = uint16_t(60000 + r);
        float c = 1.5f * float(r);
        rec.push_back((unsigned char)a);
        rec.insert(rec.end(), (unsigned char *)&b, (unsigned char *)&b + 2);
        rec.insert(rec.end(), (unsigned char *)&c, (unsigned char *)&c + 4);
    }
    table.values = rec;
    // The table is added to the file that write_sds_file() has just created, so this has to come
    // after it.
    append_vdata(path, table);
}

class PixelDump : public BatchTest {
protected:
    void SetUp() override {
        // The base class goes first, as the lines below use its directories and commands.
        BatchTest::SetUp();
        input_ = test_root() + "/dump.hdf";
        write_dump_fixture(input_);
        // The trailing slash makes a plain FileName= land in the work directory, which is where
        // dump() reads it back.
        OUTPUTDIRECT = work_dir() + "/";
        // The input must be open before any PIXEL_DUMP_SET, because column names and numbers are
        // looked up in it.
        dispatch("SET_INPUT_HDF_FILE " + input_);
    }
    std::string dump(const std::string &name) { return read_file(work_dir() + "/" + name); }
    std::string input_;
};

// Every line gets a newline, the last one too, as in the dump file. An empty list gives an empty
// text.
std::string lines_of(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines) s += l + "\n";
    return s;
}

// These are the first five fields of a normal line: in "  1     2     3 40.2000 10.3000" the box
// number is 1, the row 2 and the column 3.
const std::string kPositionHeader = lines_of({
    "scaling: None         : \"Box number\"",
    "scaling: None         : \"Row\"",
    "scaling: None         : \"Column\"",
    "scaling: None         : \"Latitude\"",
    "scaling: None         : \"Longitude\"",
});

// Every form of a column and its header line.
TEST_F(PixelDump, ColumnSetGivesTheHeader) {
    // Options written after a data set belong to that column until the next one starts, and a
    // LINEFEED is an entry of its own. Scaling names are accepted in either case, quoted or not. A
    // usable format gets a leading blank, so "%.4f" becomes " %.4f", while "abc" and "%s" cannot
    // print a number and are replaced by " %9.3f".
    dispatch("PIXEL_DUMP_SET SDSNO=6 INDEX=1,2 (i,w,h) SCALING=Reflectance "
             "SDSNAME=\"Cube\" FORMAT=\"%.4f\" DATANB COLUMNB=5 INDEXDESCRIPTION=w,h,1,i "
             "LINEFEED SDSNAME=Scaled FORMAT=\"abc\" SCALING=\"Y=AX\" "
             "SDSNAME=Gained FORMAT=\"%s\" SCALING=Y=AX+B SDSNAME=Wide SCALING=none FORMAT=\"%+08.2E\" "
             "SDSNAME=Filled SCALING=Y=10**(AX+B) SDSNAME=Filled SCALING=y=x/a+b "
             "SDSNAME=Filled SCALING=Y=A(X-B) SDSNAME=Filled SCALING=RADIANCE SDSNAME=Filled "
             "VDNAME=\"Table : u16\" VDRECNO=2");
    // Latitude -60 lies far south of the granule, which covers 40 to 41.9, so the file holds the
    // header and nothing else and can be compared whole.
    dispatch("PIXEL_DUMP FileName=h.txt LatitudeMin=-60 LongitudeMin=10");
    EXPECT_EQ(dump("h.txt"),
              kPositionHeader + lines_of({
                  "scaling: Reflectance  : \"Filled\"  [    1    2 ]",
                  "scaling: Default      : \"Cube\" format=\" %.4f\"  DataNb=Yes  ColumNb=5   (w,h,1,i, )",
                  "    LineFeed",
                  "scaling: y=ax+b       : \"Scaled\" format=\" %9.3f\" ",
                  "scaling: y=ax+b       : \"Gained\" format=\" %9.3f\" ",
                  "scaling: None         : \"Wide\" format=\" %+08.2E\" ",
                  "scaling: y=10**(ax+b) : \"Filled\"",
                  "scaling: y=x/a+b      : \"Filled\"",
                  "scaling: y=a(x-b)     : \"Filled\"",
                  "scaling: Radiance     : \"Filled\"",
                  "scaling: Default      : \"Filled\"",
                  "scaling: Default      : \"Table : u16\"",
                  "scaling: Default      : \"VDRECNO 2 \"",
              }));
    // A set of Vdata columns and line feeds alone has no position columns.
    dispatch("PIXEL_DUMP_SET VDNAME=\"Table : i8\" LINEFEED VDNAME=\"Table : f32\"");
    // A new file name is needed, because the header is written when the name changes.
    dispatch("PIXEL_DUMP FileName=v.txt LatitudeMin=-60 LongitudeMin=10");
    EXPECT_EQ(dump("v.txt"), lines_of({"scaling: Default      : \"Table : i8\"", "    LineFeed",
                                       "scaling: Default      : \"Table : f32\""}));
}

// Values of every scaling rule at two pixels, as text.
TEST_F(PixelDump, LinesScaleEachColumn) {
    // Filled comes five times, once for each scaling code, so one stored value can be followed
    // through all of them. The LINEFEED splits each pixel over two lines.
    dispatch("PIXEL_DUMP_SET SDSNAME=Cube SDSNAME=Scaled SDSNAME=Gained SDSNAME=Filled LINEFEED "
             "SDSNAME=Filled SCALING=Y=10**(AX+B) SDSNAME=Filled SCALING=Y=X/A+B "
             "SDSNAME=Filled SCALING=Y=AX SDSNAME=Filled SCALING=NONE SDSNAME=Wide "
             "VDNAME=\"Table : i8\" VDNAME=\"Table : u16\" VDNAME=\"Table : f32\"");
    // Two LCPoints span a range of lines and columns, here row 1 with columns 1 and 2. Both pixels
    // belong to one command and carry the same box number.
    dispatch("PIXEL_DUMP FileName=d.txt LCPoint=1,1 LCPoint=1,2 Annotation=\"site A\"");
    const std::string text = dump("d.txt");
    // The annotation opens each pixel's first line, so cutting at it drops the header. At pixel
    // (1, 2) Filled holds 7 with scale 0.5: 7 x 0.5 = 3.5 by default, 10 to the power 3.5 =
    // 3162.278, 7 / 0.5 = 14, and 7 with no scaling.
    const std::string body = text.substr(text.find("site A"));
    // Cube: 100 k + row, scale 2 alone acts as 0.5. Scaled: 2 (x - 1). Gained: x / 4 + 2.
    // Filled: its fill value -999 unscaled except by the power and division codes.
    // The int8 Vdata field reads as unsigned bytes.
    EXPECT_EQ(body, lines_of({
        "site A   1     1     1 40.1000 10.1000     0.500    50.500   100.500    60.000     4.750  -999.000",
        "     0.000 -1998.000  -999.000  -999     0.250   255.000   254.000   253.000 60000.000 60001.000 60002.000     0.000     1.500     3.000",
        "site A   1     1     2 40.1000 10.2000     0.500    50.500   100.500    62.000     5.000     3.500",
        "  3162.278    14.000     3.500     7     0.250   255.000   254.000   253.000 60000.000 60001.000 60002.000     0.000     1.500     3.000",
    }));
}

// Formats, line breaks, index walks and value counts of multi-value columns.
TEST_F(PixelDump, FormatsIndexesAndCounts) {
    // COLUMNB=5 breaks the ten values of Ten after the fifth, and the column after them starts on
    // a fresh line. At row 0 the bands of Cube scale to 0, 50 and 100, and the two indexed columns
    // print 50 and 0 between them: there are three bands, so index 4 has no value to print.
    // Without scaling the stored 0, 100 and 200 come out as integers.
    dispatch("PIXEL_DUMP_SET SDSNAME=Wide SDSNAME=Wide FORMAT=\"%.2f\" SDSNAME=Ten COLUMNB=5 "
             "SDSNAME=Cube INDEX=2,1 SDSNAME=Cube INDEX=4,1 SDSNAME=Cube SCALING=NONE");
    dispatch("PIXEL_DUMP FileName=f.txt LCPoint=0,0 LCPoint=0,1");
    const std::string text = dump("f.txt");
    // The cut starts at the box number of the first pixel and so drops the header. The two Wide
    // columns show one value in the default format and in "%.2f".
    EXPECT_EQ(text.substr(text.find("  1     0     0")), lines_of({
        "  1     0     0 40.0000 10.0000 100000.000 100000.00     1.000     2.000     3.000     4.000     5.000",
        "     6.000     7.000     8.000     9.000    10.000",
        "    50.000     0.000     0   100   200",
        "  1     0     1 40.0000 10.1000 100000.5 100000.50     1.000     2.000     3.000     4.000     5.000",
        "     6.000     7.000     8.000     9.000    10.000",
        "    50.000     0.000     0   100   200",
    }));
}

TEST_F(PixelDump, DataCountPrintsAllButWritesAtMost4096) {
    // INDEXDESCRIPTION=h,w,i says that the first two dimensions are the image and the last holds
    // the values. Scaled follows to show that the column after the cut still lines up.
    dispatch("PIXEL_DUMP_SET SDSNAME=Many DATANB INDEXDESCRIPTION=h,w,i SDSNAME=Scaled");
    // The last pixel of the 20 x 30 geolocation falls on the last of the 2 x 3 image: 19 x 2 / 20
    // = 1.9 gives row 1, and 29 x 3 / 30 = 2.9 gives column 2.
    dispatch("PIXEL_DUMP FileName=n.txt LCPoint=19,29");
    const std::string text = dump("n.txt");
    const size_t at = text.find(" 5000 ");
    // The position must be valid before 6, the length of " 5000 ", is added to it.
    ASSERT_NE(at, std::string::npos) << text.substr(0, 600);
    std::istringstream values(text.substr(at + 6));
    std::vector<double> v;
    // Extraction skips blanks and line breaks alike, so the values are counted however the dump
    // wraps them.
    for (double x; values >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 4097u);  // 4096 values of Many, then Scaled
    EXPECT_EQ(v[0], 5000.0 * 5);  // row 1, column 2 of 2 x 3 pixels
    EXPECT_EQ(v[4095], 5000.0 * 5 + 4095);
    // Pixel (19, 29) has flat index 19 x 30 + 29 = 599, so this last number is the Scaled value of
    // the same pixel.
    EXPECT_EQ(v[4096], 2.0 * (599 - 1));
}

struct PointCase {
    std::string text;
    // The number of points that were used, or 0 when the line gives no usable selection.
    int result;
    std::vector<double> corners;  // lat1 lon1 lat2 lon2 lat3 lon3 lat4 lon4; empty: unchanged
    std::vector<int> lines;       // line min, column min, line max, column max
};

TEST_F(PixelDump, DecodePoints) {
    // Two opposite corners become a full box, whichever comes first, and one point is repeated at
    // all four corners. When both kinds are given, the LCPoints count and the Point is left aside.
    // XPoint= is a different word and selects nothing.
    const PointCase cases[] = {
        {" Point=26.7,72.4 Point=26.8,72.5", 2, {26.7, 72.4, 26.8, 72.4, 26.8, 72.5, 26.7, 72.5}, {}},
        {" Point=26.8,72.5 Point=26.7,72.4", 2, {26.7, 72.4, 26.8, 72.4, 26.8, 72.5, 26.7, 72.5}, {}},
        {" Point=1,2", 1, {1, 2, 1, 2, 1, 2, 1, 2}, {}},
        {" PolderGrid=NO Point=-3.5,+4", 1, {-3.5, 4, -3.5, 4, -3.5, 4, -3.5, 4}, {}},
        // The first three sorted by latitude, the fourth kept, then walked round.
        {" Point=10,5 Point=0,0 Point=5,10 Point=0,9", 4, {0, 0, 0, 9, 10, 5, 5, 10}, {}},
        {" Point=0,9 Point=10,5 Point=0,0 Point=5,10", 4, {0, 0, 10, 5, 5, 10, 0, 9}, {}},
        {" LCPoint=110,210 LCPoint=100,200 Point=1,1", 2, {}, {100, 200, 110, 210}},
        {" LCPoint=100,200", 1, {}, {100, 200, 100, 200}},
        {" XPoint=1,1", 0, {}, {}},
    };
    for (const PointCase &c : cases) {
        // A fresh request puts the line and column limits back to DUMP_NONE, so a limit left by
        // the case before cannot hide one that was not set.
        PIXEL_DUMP = PixelDumpRequest{};
        std::string out = output_of([&] { EXPECT_EQ(decode_points(c.text.c_str()), c.result) << c.text; });
        EXPECT_EQ(out, "") << c.text;
        const PixelDumpRequest &q = PIXEL_DUMP;
        if (!c.corners.empty()) {
            EXPECT_EQ((std::vector<double>{q.lat1, q.lon1, q.lat2, q.lon2, q.lat3, q.lon3, q.lat4, q.lon4}),
                      c.corners) << c.text;
        }
        // A case without lines still checks something: Point= must leave all four limits at
        // DUMP_NONE.
        const std::vector<int> lines = c.lines.empty() ? std::vector<int>(4, DUMP_NONE) : c.lines;
        EXPECT_EQ((std::vector<int>{q.line_min, q.column_min, q.line_max, q.column_max}), lines) << c.text;
        EXPECT_EQ(q.polder_line, DUMP_NONE) << c.text;
    }
    PIXEL_DUMP = PixelDumpRequest{};
    EXPECT_EQ(output_of([] { EXPECT_EQ(decode_points(" Point=1,2 Point=3,4 Point=5,6"), 0); }),
              "Point number must be  1 2 or 4!!\n");
    // A POLDER cell: its centre, 1/18 degree a row from the north pole.
    // Row 100 has round(cos(84.4167 degrees) x 3240) = 315 cells of 180/315 degrees.
    ASSERT_EQ(decode_points(" POLDER=100,3240"), 1);
    EXPECT_EQ(PIXEL_DUMP.polder_line, 100);
    EXPECT_EQ(PIXEL_DUMP.polder_column, 3240);
    // The half in 100.5 moves from the edge of the row to its centre, giving latitude 84.4167.
    EXPECT_NEAR(PIXEL_DUMP.lat3, 90 - 100.5 / 18, 1e-6);
    // Column 3240 is the first cell east of longitude 0, so its centre lies half a cell away, at
    // about 0.286 degrees.
    EXPECT_NEAR(PIXEL_DUMP.lon2, 0.5 * 180 / 315, 1e-6);
    EXPECT_EQ(PIXEL_DUMP.lat1, PIXEL_DUMP.lat4);
    // A cell off the grid (that row is shorter) is ignored; the box stays.
    PIXEL_DUMP = PixelDumpRequest{};
    // A recognisable value is stored first, so that the check below can tell an untouched box from
    // one that was overwritten.
    PIXEL_DUMP.lat1 = 5;
    // Row 100 has 315 cells on either side of the middle, which makes columns 2925 to 3554 valid,
    // and 1620 is far outside them.
    EXPECT_EQ(decode_points(" POLDER=100,1620"), 0);
    EXPECT_EQ(PIXEL_DUMP.polder_line, DUMP_NONE);
    EXPECT_EQ(PIXEL_DUMP.lat1, 5);
}

TEST_F(PixelDump, VerboseEchoes) {
    dispatch("VERBOSE");
    EXPECT_EQ(dispatch("PIXEL_DUMP_OPTION PrintFilename=YES"),
              "Pixel_dump_option  PrintFilename=\"YES\"   PrintFieldName=\"NO\" \n");
    dispatch("PIXEL_DUMP_OPTION");
    dispatch("PIXEL_DUMP_SET SDSNAME=Scaled");
    // The cases have to run in this order, because the annotation passes from one command to the
    // next. A single latitude or longitude serves as both minimum and maximum, limits given the
    // wrong way round are swapped, and after a refused set of three points the limits still show
    // 8421, the value for not given.
    const struct {
        std::string line, echo;
    } cases[] = {
        {"FileName=e.txt LatitudeMin=26.7 LongitudeMin=72.4",
         "pixel_dump    Filename=\"e.txt\" LatitudeMin=26.700  LatitudeMax=26.700 LongitudeMin=72.400 LongitudeMax=72.400\n"},
        {"FileName=e.txt Annotation=\"box one\" LatitudeMin=41 LatitudeMax=40 LongitudeMin=11 LongitudeMax=12",
         "pixel_dump  Annotation=\"box one\"  Filename=\"e.txt\" LatitudeMin=40.000  LatitudeMax=41.000 LongitudeMin=11.000 LongitudeMax=12.000\n"},
        {"FileName=e.txt Point=26.7,72.4 Point=26.8,72.5",
         "pixel_dump    Filename=\"e.txt\" Point=26.700,72.400  Point=26.800,72.400 Point=26.800,72.500 Point=26.700,72.500\n"},
        {"FileName=e.txt Point=3,4 Point=5,6 Point=7,8",
         "Point number must be  1 2 or 4!!\n"
         "pixel_dump    Filename=\"e.txt\" LatitudeMin=8421.000  LatitudeMax=8421.000 LongitudeMin=8421.000 LongitudeMax=8421.000\n"},
        {"FileName=e.txt Point=1,2", "pixel_dump    Filename=\"e.txt\" Point=1.000,2.000\n"},
        {"FileName=e.txt LCPoint=1,2", "pixel_dump    Filename=\"e.txt\" LCPoint=1,2\n"},
        {"FileName=e.txt Annotation=\"x y\" LCPoint=1,2 LCPoint=3,4",
         "pixel_dump  Annotation=\"x y\"  Filename=\"e.txt\" LCPoint=1,2  LCPoint=3,4\n"},
        // The POLDER grid keeps the annotation of the command before.
        {"FileName=e.txt PolderGrid=YES", "pixel_dump  Annotation=\"x y\"   Filename=\"e.txt\" PolderGrid=Yes\n"},
        {"FileName=e.txt Point=1,2", "pixel_dump    Filename=\"e.txt\" Point=1.000,2.000\n"},
        {"FileName=e.txt PolderGrid=YES", "pixel_dump  Filename=\"e.txt\" PolderGrid=Yes\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(dispatch("PIXEL_DUMP " + c.line), c.echo) << c.line;
}

// Lines in the dump file after its header.
std::vector<std::string> body_lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // rfind with position 0 is a test for a prefix. A "    LineFeed" header line does not start
    // that way and would be kept, so callers use column sets without LINEFEED.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("scaling:", 0) != 0) out.push_back(line);
    return out;
}

TEST_F(PixelDump, SelectionsOfPlaces) {
    dispatch("PIXEL_DUMP_SET SDSNAME=Scaled");
    // The box number counts commands, including those that select nothing, which is why the third
    // case prints 3. A range is clipped to the granule: LCPoint=19,28 to 20,29 loses row 20 and
    // keeps two pixels. Footprints reach 0.05 degrees to each side, so the box from 40.06 to 40.24
    // touches rows 1 and 2 but not row 3, which begins at 40.25.
    const struct {
        std::string place;
        std::vector<std::string> lines;  // empty: only the count matters
        size_t count;
    } cases[] = {
        // Outside the geolocation: nothing (the points are counted in a message).
        {"LCPoint=100,200", {}, 0},
        {"LCPoint=0,0 LCPoint=10,10", {}, 121},
        {"LCPoint=19,28 LCPoint=20,29", {"  3    19    28 41.9000 12.8000  1194.000", "  3    19    29 41.9000 12.9000  1196.000"}, 2},
        // One point selects the pixel whose footprint holds it.
        {"Point=40.12,10.22", {"  4     1     2 40.1000 10.2000    62.000"}, 1},
        // A box: the pixels it touches, line by line.
        {"LatitudeMin=40.06 LatitudeMax=40.24 LongitudeMin=10.06 LongitudeMax=10.24",
         {"  5     1     1 40.1000 10.1000    60.000", "  5     1     2 40.1000 10.2000    62.000",
          "  5     2     1 40.2000 10.1000   120.000", "  5     2     2 40.2000 10.2000   122.000"}, 4},
        // South of the granule: nothing, not even the file name.
        {"LatitudeMin=-60 LongitudeMin=10", {}, 0},
    };
    dispatch("PIXEL_DUMP_OPTION PrintFilename=NO");
    for (const auto &c : cases) {
        // Removing the file and clearing the remembered name make each case start a new file with
        // its own header. Otherwise the lines of one case would be added to those of the case
        // before.
        std::remove((work_dir() + "/s.txt").c_str());
        PIXEL_DUMP.dump_file.clear();
        dispatch("PIXEL_DUMP FileName=s.txt " + c.place);
        const std::vector<std::string> lines = body_lines(dump("s.txt"));
        EXPECT_EQ(lines.size(), c.count) << c.place;
        // The case with 121 pixels (11 rows by 11 columns) is checked by its count alone.
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines) << c.place;
        }
    }
    // With the POLDER grid every pixel of the swath is written with its POLDER cell.
    std::remove((work_dir() + "/s.txt").c_str());
    PIXEL_DUMP.dump_file.clear();
    dispatch("PIXEL_DUMP FileName=s.txt LatitudeMin=40 LatitudeMax=41 LongitudeMin=10 LongitudeMax=11");
    dispatch("PIXEL_DUMP FileName=g.txt PolderGrid=YES");
    const std::string grid = dump("g.txt");
    EXPECT_TRUE(has(grid, "scaling: None         : \"POLDER line\"\nscaling: None         : \"       column\"\n"));
    const std::vector<std::string> lines = body_lines(grid);
    // This has to be an ASSERT, because lines[0] is read below.
    ASSERT_EQ(lines.size(), 20u * 30u);
    // Latitude 40 lies in POLDER row (90 - 40) x 18 = 900, of round(sin(50.03 degrees) x 3240)
    // = 2483 cells; longitude 10 in cell round(2483 x 10 / 180 + 3240.5) - 1 = 3377.
    EXPECT_EQ(lines[0].substr(0, 37), " 900 3377     0     0 40.0000 10.0000") << lines[0];
}

TEST_F(PixelDump, FileNamesAndFieldNames) {
    dispatch("PIXEL_DUMP_SET SDSNAME=Filled SDSNAME=Scaled");
    dispatch("PIXEL_DUMP_OPTION PrintFilename=YES PrintFieldName=YES");
    // The file name gets a line of its own before the pixels, and each column's name follows the
    // text before it and ends that line. Scaled at (2, 3) has index 63 and prints 2 x 62 = 124.
    dispatch("PIXEL_DUMP FileName=t.txt LCPoint=2,3");
    EXPECT_EQ(body_lines(dump("t.txt")),
              (std::vector<std::string>{input_, "  1     2     3 40.2000 10.3000filled values", "     3.500Scaled",
                                        "   124.000"}));
    // South of the granule: nothing, not even the file name.
    dispatch("PIXEL_DUMP FileName=t.txt LatitudeMin=-60 LongitudeMin=10");
    // The same four lines as before remain, so this command added nothing and did not begin the
    // file again.
    EXPECT_EQ(body_lines(dump("t.txt")).size(), 4u);
}

// The header is written when the dump file changes; it empties the file.
TEST_F(PixelDump, HeaderOncePerFileName) {
    dispatch("PIXEL_DUMP_SET SDSNAME=Scaled");
    dispatch("PIXEL_DUMP FileName=one.txt LCPoint=0,0");
    // The same name again, so the line is added below the first one with box number 2 and without
    // a second header.
    dispatch("PIXEL_DUMP FileName=one.txt LCPoint=0,1");
    EXPECT_EQ(dump("one.txt"), kPositionHeader + "scaling: Default      : \"Scaled\"\n" +
                                   "  1     0     0 40.0000 10.0000    -2.000\n"
                                   "  2     0     1 40.0000 10.1000     0.000\n");
    dispatch("PIXEL_DUMP FileName=two.txt LCPoint=0,2");
    EXPECT_EQ(body_lines(dump("two.txt")), (std::vector<std::string>{"  3     0     2 40.0000 10.2000     2.000"}));
    // Going back to a name used earlier is a change too: the two old lines of one.txt are gone,
    // while the box number runs on to 4.
    dispatch("PIXEL_DUMP FileName=one.txt LCPoint=0,3");
    EXPECT_EQ(body_lines(dump("one.txt")), (std::vector<std::string>{"  4     0     3 40.0000 10.3000     4.000"}));
}

// A 500 m swath: its cells are those of the 1 km geolocation densified by 2, the same
// whether the densified planes are held in memory or read from their files.
TEST_F(PixelDump, DensifiedCellsFromMemoryAndFromFiles) {
    dispatch("PIXEL_DUMP_SET SDSNAME=Scaled");
    BUILD_DGLOBAL_PIXEL(input_.c_str());
    const int W = 6, H = 5;
    // The geolocation held so far is released before the pointers are overwritten with the
    // hand-made planes below.
    release_geolocation_stages();
    ATMCOR.workLat = static_cast<float *>(malloc(sizeof(float) * W * H));
    ATMCOR.workLon = static_cast<float *>(malloc(sizeof(float) * W * H));
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            // The spacing is that of the fixture file, 0.1 degrees a pixel, on a smaller 6 x 5
            // grid.
            ATMCOR.workLat[r * W + c] = float(40 + 0.1 * r);
            ATMCOR.workLon[r * W + c] = float(10 + 0.1 * c);
        }
    ATMCOR.workGeoWidth = W, ATMCOR.workGeoHeight = H;
    // Product type 1 leads to the factor 2 checked below. Type 2, used in the next test, leads to
    // 4.
    ATMCOR.productType = 1;
    GEOMETRY.gridParams.code = -1;
    GEOMETRY.latMin = GEOMETRY.latMax = 8421;
    GEOMETRY.hour = -1;
    PixelDumpRequest &q = PIXEL_DUMP;
    const double box[4] = {40.12, 40.28, 10.12, 10.28};
    // The corners go round the box in the order decode_points() gives for two points: minimum
    // latitude first, then maximum latitude at the same longitude, then the other side.
    q.lat1 = q.lat4 = box[0], q.lat2 = q.lat3 = box[1];
    q.lon1 = q.lon2 = box[2], q.lon3 = q.lon4 = box[3];
    // No PIXEL_DUMP command is dispatched here, so the count it would have raised is set by hand.
    // It is the box number in the lines.
    q.command_count = 1;
    auto run = [&](const std::string &name, size_t budget) {
        // A budget of 0 sends the densified planes to files, and SIZE_MAX keeps them in memory. It
        // must be set before compute250mgeometry(), which chooses between the two; fine_lat being
        // empty shows which way was taken.
        gryvane::dump_plane_budget = budget;
        compute250mgeometry();
        EXPECT_EQ(q.factor, 2);
        EXPECT_EQ(q.fine_lat.empty(), budget == 0);
        q.dump_file = work_dir() + "/" + name;
        std::string said = output_of([&] { direct_pixel_dump_box(input_.c_str()); });
        // The budget is a global, so it goes back to no limit before returning and does not reach
        // later tests.
        gryvane::dump_plane_budget = SIZE_MAX;
        return std::make_pair(said, read_file(q.dump_file));
    };
    const auto memory = run("m.txt", SIZE_MAX);
    const auto files = run("f.txt", 0);
    // The two dump texts are compared whole, header included, so any difference in a selected cell
    // or a printed digit fails.
    EXPECT_EQ(memory.second, files.second);
    const std::vector<std::string> lines = body_lines(memory.second);
    // Fine pixels are 0.05 degrees apart: the box meets 5 x 5 cells or so.
    EXPECT_GE(lines.size(), 16u);
    // The box is 0.16 degrees wide, a little over three fine pixels, so 4 to 6 cells each way are
    // accepted, which gives 16 to 36 lines.
    EXPECT_LE(lines.size(), 36u);
    for (const std::string &l : lines) {
        int count = 0, row = 0, col = 0;
        double lat = 0, lon = 0;
        ASSERT_EQ(sscanf(l.c_str(), "%d %d %d %lf %lf", &count, &row, &col, &lat, &lon), 5) << l;
        // The margins allow for cells that merely touch the box with their edges: latitudes from
        // 40.02 to 40.33 pass.
        EXPECT_TRUE(lat > box[0] - 0.1 && lat < box[1] + 0.05 && lon > box[2] - 0.1 && lon < box[3] + 0.05) << l;
    }
    // An unreadable densified file selects nothing, with the system's message.
    std::remove(MISCFILES.curLatFile);
    // Budget 0 makes this run read the planes from their files, so the missing one is noticed.
    const auto lost = run("l.txt", 0);
    EXPECT_TRUE(has(lost.first, "Unable to open temporary files!!")) << lost.first;
    EXPECT_TRUE(body_lines(lost.second).empty());
    release_geolocation_stages();
    // The stages and the product type are globals that outlive the test, so they are put back for
    // the tests that follow.
    ATMCOR.productType = -1;
}

// A 250 m swath whose only positions are the granule's own 1 km pixel centres (its
// companion's could not be read): a point selects the 250 m pixel nearest to it, judged by
// great-circle distance against the fine centres of the densification's sampling (fine
// column x at 1 km column x / 4, fine row m at 1 km row (m + 0.5) / 4 - 0.5).
TEST_F(PixelDump, PointOnOwnCentresSelectsTheNearestFinePixel) {
    dispatch("PIXEL_DUMP_SET SDSNAME=Scaled");
    BUILD_DGLOBAL_PIXEL(input_.c_str());
    const int W = 7, H = 5, f = 4;
    // Accepts fractional rows and columns, so one formula serves coarse centres, fine centres and
    // points between them. Both steps are close to 1 km: 0.0118 degrees of longitude shrinks with
    // the cosine of latitude 40 to about the length of 0.009 degrees of latitude.
    auto at = [](double r, double c, double *lat, double *lon) {
        *lat = 40 - 0.009 * r, *lon = 10 + 0.0118 * c;
    };
    release_geolocation_stages();
    // The positions go into the fileLat and fileLon planes, not the workLat and workLon planes of
    // the test above, to stand for the granule's own centres.
    ATMCOR.fileLat = static_cast<float *>(malloc(sizeof(float) * W * H));
    ATMCOR.fileLon = static_cast<float *>(malloc(sizeof(float) * W * H));
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            double la, lo;
            at(r, c, &la, &lo);
            ATMCOR.fileLat[r * W + c] = float(la), ATMCOR.fileLon[r * W + c] = float(lo);
        }
    ATMCOR.fileGeoWidth = W, ATMCOR.fileGeoHeight = H;
    ATMCOR.productType = 2;
    GEOMETRY.gridParams.code = -1;
    GEOMETRY.latMin = GEOMETRY.latMax = 8421;
    GEOMETRY.hour = -1;
    PixelDumpRequest &q = PIXEL_DUMP;
    q.command_count = 1;
    struct Case {
        int m, x;
        double dm, dx;  // where the point lies, in fine pixels from that centre
    };
    // The offsets stay below half a fine pixel and point in different directions, so a shifted
    // sampling picks a neighbour. For the first case the point lies at 1 km row (4 + 0.3 + 0.5) /
    // 4 - 0.5 = 0.7 and column (5 - 0.2) / 4 = 1.2.
    const Case cases[] = {{4, 5, 0.3, -0.2}, {9, 14, -0.25, 0.3}, {15, 22, 0.1, 0.1}, {12, 3, -0.3, -0.3}};
    for (size_t budget : {SIZE_MAX, size_t(0)}) {
        gryvane::dump_plane_budget = budget;
        compute250mgeometry();
        // The search below takes f for the densification, so a different factor has to stop the
        // test here.
        ASSERT_EQ(q.factor, f);
        for (const Case &k : cases) {
            double lat, lon;
            at((k.m + k.dm + 0.5) / f - 0.5, (k.x + k.dx) / f, &lat, &lon);
            int nm = -1, nx = -1;
            // 1e9 km is more than any distance on the globe, so the first centre tried replaces
            // it.
            double best = 1e9;
            for (int m = 0; m < f * H; ++m)
                for (int x = 0; x < f * W; ++x) {
                    double la, lo;
                    // Rows are shifted by half a pixel and columns are not: fine row 0 lies at 1
                    // km row -0.375, while fine column 0 lies exactly on column 0. The outermost
                    // rows and columns are therefore extrapolated.
                    at((m + 0.5) / f - 0.5, double(x) / f, &la, &lo);
                    const double d = distance_km(lat, lon, la, lo);
                    if (d < best) best = d, nm = m, nx = x;
                }
            // Four equal corners are how a single Point= is stored, and they select one pixel
            // instead of a box.
            q.lat1 = q.lat2 = q.lat3 = q.lat4 = lat;
            q.lon1 = q.lon2 = q.lon3 = q.lon4 = lon;
            // The row and the storage choice together give each of the eight runs its own file, so
            // none reads the lines of another.
            const std::string name = "p" + std::to_string(k.m) + "_" + std::to_string(budget == 0) + ".txt";
            q.dump_file = work_dir() + "/" + name;
            output_of([&] { direct_pixel_dump_box(input_.c_str()); });
            const std::vector<std::string> lines = body_lines(read_file(q.dump_file));
            ASSERT_EQ(lines.size(), 1u) << name << "\n" << lines_of(lines);
            int count = 0, row = 0, col = 0;
            ASSERT_EQ(sscanf(lines[0].c_str(), "%d %d %d", &count, &row, &col), 3) << lines[0];
            // The expected pixel is the one found by the search over all fine centres, so the
            // selection is checked against distance and not against the numbers in the table.
            EXPECT_EQ(row, nm) << name;
            EXPECT_EQ(col, nx) << name;
        }
    }
    gryvane::dump_plane_budget = SIZE_MAX;
    release_geolocation_stages();
    ATMCOR.productType = -1;
}

// Tests of this class run a whole command file in a child process and check its exit status, its
// output and the files it leaves.
class PixelDumpRun : public BatchChild {};

TEST_F(PixelDumpRun, EveryGranuleOfAPatternStartsAtBoxOne) {
    const std::string dir = test_root() + "/granules";
    make_dirs(dir);
    // The output directory is created beforehand. The command file names it as "out", relative to
    // the work directory.
    make_dirs(work_dir() + "/out");
    for (const char *name : {"a.hdf", "b.hdf", "c.hdf"}) write_dump_fixture(dir + "/" + name);
    // The pattern matches this text file as well. It must be passed over without a line in the
    // dump and without spoiling the exit status.
    write_file(dir + "/notes.txt", "not an HDF file\n");
    ChildResult r = run_file("SET_OUTPUT_DIRECTORY out\nPIXEL_DUMP_OPTION PrintFilename=YES\n"
                             "SET_INPUT_HDF_FILE " + dir + "/*\n"
                             "PIXEL_DUMP_SET SDSNAME=\"Scaled\" SCALING=NONE\n"
                             "PIXEL_DUMP FileName=p.txt LCPoint=1,1\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string text = read_file(work_dir() + "/out/p.txt");
    // Cutting at the first mention of the directory drops the header, which is therefore written
    // once for the three granules. They come in name order, and each one restarts the box number
    // at 1. The value 31 is the unscaled index of pixel (1, 1).
    EXPECT_EQ(text.substr(text.find(dir)),
              dir + "/a.hdf\n  1     1     1 40.1000 10.1000    31\n" +
              dir + "/b.hdf\n  1     1     1 40.1000 10.1000    31\n" +
              dir + "/c.hdf\n  1     1     1 40.1000 10.1000    31\n");
}

TEST_F(PixelDumpRun, RefusalsAndUnwritableFiles) {
    const std::string input = test_root() + "/dump.hdf";
    write_dump_fixture(input);
    const struct {
        std::string set, message;
    } fatal[] = {
        {"SDSNAME=\"Nothing\"", "ERROR: Unable to find this SDSname name!! Nothing\n"},
        {"VDNAME=\"Scaled\"", "ERROR: Unable to find this SDSname name!! Scaled\n"},
        {"SDSNO=0", "select_sds_no error !! 0 (from 1 to 9)\n"},
        {"SDSNO=10", "select_sds_no error !! 10 (from 1 to 9)\n"},
    };
    for (const auto &c : fatal) {
        // The ECHO shows that the run stops at the refusal: the output must equal the message
        // exactly, with no "after" behind it.
        ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\nPIXEL_DUMP_SET " + c.set + "\nECHO after\n");
        EXPECT_EQ(r.exitStatus, 255) << c.set;
        EXPECT_EQ(r.out, c.message) << c.set;
    }
    ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\nPIXEL_DUMP_SET SDSNO=3\n"
                             "PIXEL_DUMP FileName=nodir/x.txt LCPoint=1,1\n"
                             "PIXEL_DUMP FileName=ok.txt LCPoint=1,1\n");
    // A dump file that cannot be written does not stop the run, since the next command still
    // writes ok.txt, but the exit status remembers it. This differs from the 255 of an unknown
    // column, which ends the run at once.
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_TRUE(has(r.out, "Unable to write nodir/x.txt: No such file or directory\n")) << r.out;
    EXPECT_FALSE(file_exists(work_dir() + "/nodir"));
    // Box number 2 shows that the failed command was counted too. SDSNO=3 is Cube, whose bands at
    // row 1 hold 1, 101 and 201 and print as halves.
    EXPECT_TRUE(has(read_file(work_dir() + "/ok.txt"), "  2     1     1 40.1000 10.1000     0.500    50.500   100.500\n"));
}

// A key the column set does not know, an option of another command or a value it cannot
// take lost its column without a word; a one-letter data-set name ended the run with 255.
TEST_F(PixelDumpRun, ColumnSetMistakesAreNamedAndShortNamesAreFound) {
    const std::string input = test_root() + "/short.hdf";
    std::vector<HdfDataSet> sets = latlon_pair(20, 30, 40, 1.9f, 10, 2.9f);
    sets.push_back(values_set<int16_t>("a", DFNT_INT16, {20, 30}, [](size_t i) { return int16_t(i); }));
    // A constant without scaling attributes, so it prints as stored and is easy to tell from the
    // values of "a".
    sets.push_back(values_set<int16_t>("Scaled", DFNT_INT16, {20, 30}, [](size_t) { return int16_t(5); }));
    write_sds_file(input, sets);
    const struct {
        std::string set, message;
    } mistakes[] = {
        {"SSNAME=\"Scaled\"", "Line 2: PIXEL_DUMP_SET: unknown option SSNAME=!!"},
        {"SDSNAME=\"Scaled\" FileName=x.txt", "Line 2: PIXEL_DUMP_SET: FileName= is not an option of this command!!"},
        {"SDSNAME=\"Scaled\" SCALING=odd", "Line 2: PIXEL_DUMP_SET: SCALING=odd is not a value of SCALING= ("},
        {"SDSNAME=\"Scaled\" INDEX=abc", "Line 2: PIXEL_DUMP_SET: INDEX=abc is not a slice"},
        {"SDSNO=x", "Line 2: PIXEL_DUMP_SET: SDSNO=x is not a number!!"},
    };
    for (const auto &m : mistakes) {
        ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\nPIXEL_DUMP_SET " + m.set +
                                 "\nPIXEL_DUMP FileName=d.txt LCPoint=1,1\n");
        EXPECT_EQ(r.exitStatus, 1) << m.set << r.out;
        EXPECT_TRUE(has(r.out, m.message)) << m.set << r.out;
        // The PIXEL_DUMP after a refused column set must write nothing at all, not even a header.
        EXPECT_FALSE(file_exists(work_dir() + "/d.txt")) << m.set;
    }
    ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\nPIXEL_DUMP_SET SDSNAME=\"a\" SDSNAME=\"Scaled\"\n"
                             "PIXEL_DUMP FileName=d.txt LCPoint=2,3\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string text = read_file(work_dir() + "/d.txt");
    EXPECT_TRUE(has(text, "\"a\"")) << text;
    // Pixel (2, 3) of "a" has index 63, and neither set has a scale, so both print their stored
    // values in the default format.
    EXPECT_TRUE(has(text, "  1     2     3 40.2000 10.3000    63.000     5.000\n")) << text;
}

TEST_F(PixelDumpRun, LevelOneLinesCarryTheDate) {
    write_lattice_granule(work_dir());
    // The same band is dumped twice, scaled and raw, so each line shows the stored count beside
    // its scaled value. The range runs one column past the bright block, where the count drops
    // from 14000 to 1600.
    ChildResult r = run_file("SET_INPUT_HDF_FILE MOD021KM.A2003001.1200.005.hdf\n"
                             "PIXEL_DUMP_SET SDSNAME=\"EV_500_Aggr1km_RefSB\" INDEX=1 SDSNAME=\"EV_500_Aggr1km_RefSB\" INDEX=1 SCALING=NONE\n"
                             "PIXEL_DUMP FileName=l1b.txt LCPoint=99,100 LCPoint=99,102\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    // Pixel (r, c) lies at 42.99 - 0.01 r, 3 + 0.01 c; the bright block is 3 x 3 around (99, 100).
    EXPECT_EQ(body_lines(read_file(work_dir() + "/l1b.txt")),
              (std::vector<std::string>{"2003/ 1 12:00   1    99   100 42.0000 4.0000     0.854 14000",
                                        "2003/ 1 12:00   1    99   101 42.0000 4.0100     0.854 14000",
                                        "2003/ 1 12:00   1    99   102 42.0000 4.0200     0.098  1600"}));
}

}  // namespace
