// HDF data-set export: data sets added to new or existing files, split and whole cubes,
// attribute copies, user attributes and the rewriting of extent metadata.
#include "export/data_fixture.h"

using export_test::contains;
using export_test::DataExportTest;
using export_test::hdp;
using gryvane_test::HdfArray;
using gryvane_test::read_sds;

namespace {

// Names of the data sets of a file, in index order.
std::vector<std::string> data_set_names(const std::string &path) {
    // Returns an empty list when the file cannot be opened, so a caller cannot tell that case from
    // a file without data sets. A name that occurs twice is listed twice, which the
    // repeated-export check relies on.
    std::vector<std::string> names;
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == FAIL) return names;
    int32 count = 0, globals = 0;
    SDfileinfo(sd, &count, &globals);
    for (int32 i = 0; i < count; i++) {
        const int32 s = SDselect(sd, i);
        char name[H4_MAX_NC_NAME + 1] = "";
        // SDgetinfo fills one entry of dims per dimension, so the array has room for the largest
        // rank HDF allows.
        int32 rank, type, attrs, dims[H4_MAX_VAR_DIMS];
        SDgetinfo(s, name, &rank, dims, &type, &attrs);
        names.push_back(name);
        // Every selected data set is released before SDend closes the file that it belongs to.
        SDendaccess(s);
    }
    SDend(sd);
    return names;
}

// Text or first number of an attribute of data set `index` (-1: the file), "" when absent.
std::string attribute(const std::string &path, int index, const char *name, int32 *type = nullptr) {
    // A number comes back as text so that callers can compare it with a literal. The stored type
    // is kept apart from the value and is handed over through `type`.
    std::string out;
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == FAIL) return out;
    // SDfindattr, SDattrinfo and SDreadattr accept a file identifier as well as a data set
    // identifier, so one path serves both kinds of attribute.
    const int32 id = index < 0 ? sd : SDselect(sd, index);
    const int32 a = SDfindattr(id, name);
    if (a != FAIL) {
        char n[H4_MAX_NC_NAME + 1];
        int32 t = 0, count = 0;
        SDattrinfo(id, a, n, &t, &count);
        // The buffer takes count values of the stored type. The extra byte keeps it from being
        // empty when the count is zero.
        std::vector<unsigned char> v(size_t(count) * size_t(DFKNTsize(t)) + 1);
        SDreadattr(id, a, v.data());
        // Written only when the attribute exists. Otherwise the caller's variable keeps the value
        // it had before the call.
        if (type) *type = t;
        char buf[64] = "";
        // Text is taken by its stored count and not up to a null byte, so the size of the result
        // equals the attribute's count. The number branches write to buf instead and leave `out`
        // for the end.
        if (t == DFNT_CHAR8 || t == DFNT_UCHAR8) out.assign(reinterpret_cast<char *>(v.data()), size_t(count));
        else if (t == DFNT_FLOAT64) std::snprintf(buf, sizeof buf, "%g", *reinterpret_cast<double *>(v.data()));
        else if (t == DFNT_FLOAT32) std::snprintf(buf, sizeof buf, "%g", double(*reinterpret_cast<float *>(v.data())));
        else if (t == DFNT_INT16) std::snprintf(buf, sizeof buf, "%d", *reinterpret_cast<int16_t *>(v.data()));
        else if (t == DFNT_INT32) std::snprintf(buf, sizeof buf, "%d", *reinterpret_cast<int32_t *>(v.data()));
        else if (t == DFNT_UINT32) std::snprintf(buf, sizeof buf, "%u", *reinterpret_cast<uint32_t *>(v.data()));
        // A type without a branch above leaves buf empty, so such an attribute reads as "" just
        // like an absent one. Add a branch before testing another type.
        if (buf[0]) out = buf;
    }
    // Only a selected data set is released here. With a negative index, id is the file itself,
    // which SDend closes.
    if (index >= 0 && id != FAIL) SDendaccess(id);
    SDend(sd);
    return out;
}

// Here each start is followed by its step and the ends come late, while the exporter takes start,
// end, step. The defaults start at cell 1 with step 1, and an end of -1 leaves the range open to
// the last cell, as the 20 by 30 results show.
void export_hdf(const std::string &out, int x1 = 1, int xs = 1, int y1 = 1, int ys = 1,
                int split = 0, int x2 = -1, int y2 = -1, const char *name = nullptr) {
    HDF_readfiledumpRAWvaluesHDFdoit(out, x1, x2, xs, y1, y2, ys, split, name);
    // Runs after every export, before the tests open the output again through their own SDstart.
    SDEND_ALL();
}

// The same path is exported to twice: the first call has to create the file, the second has to add
// to it. The layout is checked through the hdp tool's listing, the values through the HDF library.
TEST_F(DataExportTest, HdfExportCreatesThenExtendsTheFile) {
    select("Refl");
    const std::string out = path("o.hdf");
    export_hdf(out);
    // The listing gives the slowest dimension first, so Dim0 is the 20 lines and the size of 30
    // belongs to the columns.
    const std::string dump = hdp({"dumpsds", "-h", out});
    EXPECT_TRUE(contains(dump, "Variable Name = Refl")) << dump;
    EXPECT_TRUE(contains(dump, "Type= 16-bit signed integer"));
    EXPECT_TRUE(contains(dump, "Rank = 2"));
    EXPECT_TRUE(contains(dump, "Dim0: Name=fakeDim0\n\t\t Size = 20"));
    EXPECT_TRUE(contains(dump, "Size = 30"));
    EXPECT_TRUE(contains(dump, "Attr0: Name = GryvaneCopy\n\t\t Type = 8-bit signed char \n\t\t Count= 91"))
        << dump;
    const HdfArray a = read_sds(out, "Refl");
    // 20 lines of 30 columns at 2 bytes each make 1200 bytes. This is an ASSERT because the next
    // line reads the last cell of the buffer.
    ASSERT_EQ(a.bytes.size(), 1200u);
    // The source counts its cells line by line, so the last one holds 19 * 30 + 29 = 599.
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({19, 29})), 599);
    EXPECT_EQ(attribute(out, 0, "scale_factor"), "0.01");
    EXPECT_EQ(attribute(out, -1, "Producer"), "fixture");
    // A plain export keeps the source's own information attribute.
    EXPECT_EQ(attribute(out, 0, "GryvaneInfoA"), "old info");

    // HDF allows two data sets of the same name in a file. The second export therefore appends
    // another "Refl" and neither replaces nor renames the first.
    export_hdf(out);
    EXPECT_EQ(data_set_names(out), (std::vector<std::string>{"Refl", "Refl"}));

    // Not an HDF file: refused, left as it was.
    const std::string text = path("text.hdf");
    gryvane_test::write_file(text, "plain text\n");
    // The refusal is reported on standard output, so the capture has to begin before the export
    // and is ended by GetCapturedStdout.
    testing::internal::CaptureStdout();
    export_hdf(text);
    EXPECT_TRUE(contains(testing::internal::GetCapturedStdout(), "Unable to create the HDF file!!"));
    EXPECT_EQ(gryvane_test::read_file(text), "plain text\n");
    // Besides the message, the failure is recorded in program state, which can be queried after
    // the export has returned.
    EXPECT_TRUE(gryvane::output_failure_seen());
}

TEST_F(DataExportTest, HdfCubeSplitOrWhole) {
    select("Cube");
    const std::string split = path("split.hdf");
    // The last argument turns splitting on, which gives one two-dimensional data set per plane
    // with a plane number counted from 1 in its name.
    export_hdf(split, 1, 1, 1, 1, 1);
    EXPECT_EQ(data_set_names(split),
              (std::vector<std::string>{"Cube_1", "Cube_2", "Cube_3", "Cube_4"}));
    // The source attributes go to the first plane alone; the second has no units.
    EXPECT_EQ(attribute(split, 0, "units"), "counts");
    EXPECT_EQ(attribute(split, 1, "units"), "");
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(read_sds(split, "Cube_3").at({0, 1})), 1201);

    const std::string whole = path("whole.hdf");
    export_hdf(whole);
    const HdfArray a = read_sds(whole, "Cube");
    // The plane dimension stays in front, followed by lines and columns. The loop below then
    // checks one cell of each plane against plane * 600 + line * 30 + column.
    ASSERT_EQ(a.dims, (std::vector<int32_t>{4, 20, 30}));
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({k, 7, 9})), k * 600 + 7 * 30 + 9);
    // An unsplit cube exported with step 1 gets no sampling note. The sampled exports in the next
    // test do.
    EXPECT_EQ(attribute(whole, 0, "GryvaneInfoA"), "");

    // Fixed at 3: one plane whatever the split switch.
    select("Cube", 3);
    // The split argument keeps its default of 0 here, yet the name still carries the number of the
    // chosen plane.
    const std::string fixed = path("fixed.hdf");
    export_hdf(fixed);
    EXPECT_EQ(data_set_names(fixed), (std::vector<std::string>{"Cube_3"}));
}

TEST_F(DataExportTest, HdfSampledCubeCarriesItsSampling) {
    select("Cube");
    const std::string out = path("s.hdf");
    // Both steps are 2 and splitting is on. The sampling note is expected on all four planes,
    // unlike units, which the split export above puts on the first plane alone.
    export_hdf(out, 1, 2, 1, 2, 1);
    const std::string info = "PixelSampling line(start 1 step 2) column(start 1 step 2)";
    // Pins the length of the expected text, so an accidental edit of the literal shows up here
    // before the comparisons with the file.
    ASSERT_EQ(info.size(), 57u);
    for (int k = 0; k < 4; k++) EXPECT_EQ(attribute(out, k, "GryvaneInfoA"), info) << k;
    // Step 2 from cell 1 keeps 10 of 20 lines and 15 of 30 columns.
    EXPECT_EQ(read_sds(out, "Cube_2").dims, (std::vector<int32_t>{10, 15}));

    // Not split: one data set of the sampled planes.
    const std::string whole = path("w.hdf");
    export_hdf(whole, 1, 2, 1, 2, 0);
    const HdfArray a = read_sds(whole, "Cube");
    ASSERT_EQ(a.dims, (std::vector<int32_t>{4, 10, 15}));
    EXPECT_EQ(*reinterpret_cast<const int16_t *>(a.at({2, 1, 3})), 1200 + 2 * 30 + 6);
    EXPECT_EQ(attribute(whole, 0, "GryvaneInfoA"), info);

    // A sampled plane has no such attribute of its own (the source's copy stays).
    select("Refl");
    const std::string plane = path("p.hdf");
    export_hdf(plane, 2, 1, 3, 1, 0, 10, 5);
    EXPECT_EQ(read_sds(plane, "Refl").dims, (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(attribute(plane, 0, "GryvaneInfoA"), "old info");
}

TEST_F(DataExportTest, HdfNamesAndTypes) {
    // A long name is shortened so that name and label fit in 63 characters.
    const std::string longName(62, 'N');
    const std::string in = path("long.hdf");
    gryvane_test::write_sds_file(in, {gryvane_test::data_set(longName, DFNT_UINT8, {12, 2, 3})});
    open_input(in);
    // The loop that follows moves on to the first entry of kind KIND_SDS. It has no end check, so
    // the input must contain a data set.
    HDFFILE.current = 0;
    while (HDFFILE.kind[HDFFILE.current] != KIND_SDS) HDFFILE.current++;
    // The selection is filled in by hand for this input. The value-initialised structure first
    // clears whatever an earlier selection left behind.
    INDEX = SliceSelection{};
    // Dimension 2 gives the columns and dimension 1 the lines, which leaves dimension 0 to pick
    // the plane.
    INDEX.rank = 3, INDEX.widthDim = 2, INDEX.heightDim = 1;
    INDEX.dimSize[0] = 12, INDEX.dimSize[1] = 2, INDEX.dimSize[2] = 3;
    // Plane numbers count from 1, so 12 is the last of the 12 planes. Its two digits make the
    // label "_12" three characters long, and the 62-letter name is cut to 63 - 3 = 60 letters.
    INDEX.dimIndex[0] = 12;
    const std::string out = path("o.hdf");
    export_hdf(out);
    EXPECT_EQ(data_set_names(out), (std::vector<std::string>{std::string(60, 'N') + "_12"}));

    // Calibrated values are floats; a given name replaces the data set's.
    open_input(file);
    install_half_scale();
    select("Refl");
    const std::string cal = path("cal.hdf");
    // The given name is used as it stands, and the two -1 values before it leave the ranges open.
    export_hdf(cal, 1, 1, 1, 1, 0, -1, -1, "Half");
    const HdfArray a = read_sds(cal, "Half");
    EXPECT_EQ(a.numberType, DFNT_FLOAT32);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const float *>(a.at({0, 3})), 1.5f);

    gryvane::clear_calibration_record();
    select("Line");
    const std::string line = path("line.hdf");
    export_hdf(line);
    // A one-dimensional data set keeps its single dimension in the output. The export geometry
    // counts its 50 cells as lines and reports 0 columns.
    EXPECT_EQ(read_sds(line, "Line").dims, (std::vector<int32_t>{50}));
    EXPECT_EQ(EXPORT_GEOLOCATION.outColumns, 0);
    EXPECT_EQ(EXPORT_GEOLOCATION.outLines, 50);
}

TEST_F(DataExportTest, UserAttributesOncePerOutputFile) {
    // The first member chooses the target: the entry with 0 is read back from the file, those with
    // 1 from the data set. The text member holds the value for character types and the number
    // member for the others.
    GLOBAL_SDS_ATTR[0] = UserAttributeEntry{0, DFNT_CHAR8, 0, "Origin", "unit test"};
    // Numbers are given as double and converted to the stored type. Integers lose their fraction
    // toward zero, so 3.9 becomes 3 and -3.9 becomes -3, not -4.
    GLOBAL_SDS_ATTR[1] = UserAttributeEntry{1, DFNT_INT16, 3.9, "Up", ""};
    GLOBAL_SDS_ATTR[2] = UserAttributeEntry{1, DFNT_INT16, -3.9, "Down", ""};
    GLOBAL_SDS_ATTR[3] = UserAttributeEntry{1, DFNT_FLOAT64, 0.125, "Exact", ""};
    GLOBAL_SDS_ATTR[4] = UserAttributeEntry{1, DFNT_FLOAT32, 2.5, "Half", ""};
    GLOBAL_SDS_ATTR[5] = UserAttributeEntry{1, DFNT_INT32, -7.9, "Whole", ""};
    select("Refl");
    const std::string a = path("a.hdf"), b = path("b.hdf");
    export_hdf(a);
    int32 type = 0;
    EXPECT_EQ(attribute(a, -1, "Origin"), "unit test");
    EXPECT_EQ(attribute(a, 0, "Up", &type), "3");
    EXPECT_EQ(type, DFNT_INT16);
    EXPECT_EQ(attribute(a, 0, "Down"), "-3");
    EXPECT_EQ(attribute(a, 0, "Exact", &type), "0.125");
    EXPECT_EQ(type, DFNT_FLOAT64);
    EXPECT_EQ(attribute(a, 0, "Half", &type), "2.5");
    EXPECT_EQ(type, DFNT_FLOAT32);
    EXPECT_EQ(attribute(a, 0, "Whole"), "-7");

    // The second export to the same file does not write the file attribute again.
    GLOBAL_SDS_ATTR[0].textValue = "changed";
    // The output path equals that of the previous export, so the file attribute keeps its first
    // text.
    export_hdf(a);
    EXPECT_EQ(attribute(a, -1, "Origin"), "unit test");
    // A different path counts as a new output file and receives the current text.
    export_hdf(b);
    EXPECT_EQ(attribute(b, -1, "Origin"), "changed");
    // Returning to the first file after another one writes the attribute again. The exporter
    // therefore goes by the change from the previous output, not by a record of every file it has
    // written.
    export_hdf(a);
    EXPECT_EQ(attribute(a, -1, "Origin"), "changed");

    // The reprojected exports' copy leaves out the source's own information attributes.
    const int32 sd = SDstart(path("c.hdf").c_str(), DFACC_CREATE);
    int32 dims[1] = {1};
    char name[] = "X";
    const int32 sds = SDcreate(sd, name, DFNT_INT8, 1, dims);
    // The source is named by its path and by the data set's index within that file. HDFFILE.index
    // translates the entry number into that index.
    CopyLocalAttrNotAll(sd, sds, file.c_str(), HDFFILE.index[entry("Refl")]);
    SDendaccess(sds);
    SDend(sd);
    EXPECT_EQ(attribute(path("c.hdf"), 0, "GryvaneInfoA"), "");
    EXPECT_EQ(attribute(path("c.hdf"), 0, "scale_factor"), "0.01");
    // Only the information attribute is dropped. GryvaneCopy, whose name begins the same way,
    // arrives with its full count of 91.
    EXPECT_EQ(attribute(path("c.hdf"), 0, "GryvaneCopy").size(), 91u);
}

// Packed form is degrees * 1000000 + minutes * 1000 + seconds, with the sign applied to the whole.
// For -75.5 that is -(75 * 1000000 + 30 * 1000) = -75030000.
TEST(AttributeRewrite, PackedDegreesAndCornerLines) {
    double packed = 0;
    encode_packedDMS(-75.5, &packed);
    EXPECT_DOUBLE_EQ(packed, -75030000.0);
    encode_packedDMS(45.25, &packed);
    EXPECT_DOUBLE_EQ(packed, 45015000.0);
    encode_packedDMS(10.0125, &packed);  // 45 seconds
    // 10.0125 has no exact binary form, so its 45 seconds are compared with a tolerance. The two
    // values above are exact in binary.
    EXPECT_NEAR(packed, 10000045.0, 1e-6);

    EXPORT_GEOLOCATION = ExportGeolocation{};
    EXPORT_GEOLOCATION.lonMin = -75.5, EXPORT_GEOLOCATION.lonMax = -70;
    EXPORT_GEOLOCATION.latMin = 40, EXPORT_GEOLOCATION.latMax = 45.25;
    struct Case {
        std::string in, out;
        int applied;
    };
    // Puts VALUE more than 200 characters behind the name, too far away to be taken as belonging
    // to it.
    const std::string far(201, ' ');
    // The name is matched in either case, and the number after the equals sign is replaced by one
    // space and the new value with six decimals. "value=3" thus becomes "value= 45.250000". A
    // VALUE without an equals sign is left alone.
    const Case cases[] = {
        {"OBJECT = NORTHBOUNDINGCOORDINATE\n  NUM_VAL = 1\n  VALUE = 10.0\nEND_OBJECT\n",
         "OBJECT = NORTHBOUNDINGCOORDINATE\n  NUM_VAL = 1\n  VALUE = 45.250000\nEND_OBJECT\n", 1},
        {"northboundingcoordinate value=3", "northboundingcoordinate value= 45.250000", 1},
        {"NORTHBOUNDINGCOORDINATE" + far + "VALUE = 10.0\n",
         "NORTHBOUNDINGCOORDINATE" + far + "VALUE = 10.0\n", 0},
        {"NORTHBOUNDINGCOORDINATE VALUE 10\n", "NORTHBOUNDINGCOORDINATE VALUE 10\n", 0},
        // The first name has no value near it; the second is rewritten.
        {"NORTHBOUNDINGCOORDINATE" + far + "x\nNORTHBOUNDINGCOORDINATE VALUE = 1\n",
         "NORTHBOUNDINGCOORDINATE" + far + "x\nNORTHBOUNDINGCOORDINATE VALUE = 45.250000\n", 1},
    };
    for (const Case &c : cases) {
        std::string s = c.in;
        EXPECT_EQ(ChangeBoundParameters(s, "NORTHBOUNDINGCOORDINATE", 45.25), c.applied) << c.in;
        EXPECT_EQ(s, c.out);
    }
}

// A grid group of structure metadata, as the HDF-EOS library writes it.
std::string grid_group(int n, const std::string &name, int xdim, int ydim, const std::string &ul,
                       const std::string &lr, const std::string &projection,
                       const std::string &origin, const std::string &field) {
    // The same label has to open and close the group, so that its extent can be found among
    // several grids.
    const std::string g = "GRID_" + std::to_string(n);
    return "\tGROUP=" + g + "\n\t\tGridName=\"" + name + "\"\n\t\tXDim=" + std::to_string(xdim) +
           "\n\t\tYDim=" + std::to_string(ydim) + "\n\t\tUpperLeftPointMtrs=" + ul +
           "\n\t\tLowerRightMtrs=" + lr + "\n\t\tProjection=" + projection +
           "\n\t\tProjParams=(6371007.181000,0,0,0,0,0,0,0,0,0,0,0,0)\n\t\tGridOrigin=" + origin +
           "\n\t\tGROUP=DataField\n\t\t\tOBJECT=DataField_1\n\t\t\t\tDataFieldName=\"" + field +
           "\"\n\t\t\t\tDimList=(\"YDim\",\"XDim\")\n\t\t\tEND_OBJECT=DataField_1\n"
           "\t\tEND_GROUP=DataField\n\tEND_GROUP=" + g + "\n";
}

// The grid group holding the exported field takes the exported size and the corners of
// the exported cells, in the grid's own units; other groups and texts stay as they are.
TEST(AttributeRewrite, GridCornersAndSizeOfTheExportedCells) {
    struct Case {
        const char *what;
        // Upper left and lower right corner as they stand in the metadata text: metres for
        // GCTP_SNSOID, packed degrees for GCTP_GEO.
        std::string projection, origin, ul, lr;  // 100 x 50 cells
        GridCut cut;
        std::string newUl, newLr;                // empty: text unchanged
        // Tells whether a group matched the field and its size, not whether the text changed. The
        // whole-grid case expects 1 although its corners and size come out the same.
        int applied;
    };
    // Takes first column and step, first line and step, then the exported width and height. First
    // positions count from 0 here, unlike the starts given to export_hdf.
    auto cut = [](int fc, int cs, int fl, int ls, int w, int h) {
        GridCut c;
        c.field = "sur_refl";
        c.sourceWidth = 100, c.sourceHeight = 50;
        c.firstColumn = fc, c.columnStep = cs, c.firstLine = fl, c.lineStep = ls;
        c.columns = w, c.lines = h;
        return c;
    };
    GridCut otherField = cut(10, 1, 5, 1, 20, 10);
    // The group's field name is the beginning of this one, so the case fails if names are compared
    // by prefix instead of in full.
    otherField.field = "sur_refl_b02";
    const Case cases[] = {
        {"window of 1 km cells", "GCTP_SNSOID", "HDFE_GD_UL", "(-1000000.000000,5000000.000000)",
         "(-900000.000000,4950000.000000)", cut(10, 1, 5, 1, 20, 10),
         "(-990000.000000,4995000.000000)", "(-970000.000000,4985000.000000)", 1},
        // Sampled cells keep their centres and grow by the step.
        {"every third column, second line", "GCTP_SNSOID", "HDFE_GD_UL",
         "(-1000000.000000,5000000.000000)", "(-900000.000000,4950000.000000)",
         cut(4, 3, 1, 2, 32, 25), "(-997000.000000,4999500.000000)",
         "(-901000.000000,4949500.000000)", 1},
        // Geographic corners in packed degrees: 0.1 degree cells from 10E, 50N.
        {"geographic", "GCTP_GEO", "HDFE_GD_UL", "(10000000.000000,50000000.000000)",
         "(20000000.000000,45000000.000000)", cut(30, 1, 6, 1, 15, 12),
         "(13000000.000000,49024000.000000)", "(14030000.000000,48012000.000000)", 1},
        // The first stored cell at the lower right: columns count from the east, lines
        // from the south.
        {"lower-right origin", "GCTP_SNSOID", "HDFE_GD_LR", "(-1000000.000000,5000000.000000)",
         "(-900000.000000,4950000.000000)", cut(10, 1, 5, 1, 20, 10),
         "(-930000.000000,4965000.000000)", "(-910000.000000,4955000.000000)", 1},
        {"whole grid", "GCTP_SNSOID", "HDFE_GD_UL", "(-1000000.000000,5000000.000000)",
         "(-900000.000000,4950000.000000)", cut(0, 1, 0, 1, 100, 50), "", "", 1},
        {"field of no group", "GCTP_SNSOID", "HDFE_GD_UL", "(-1000000.000000,5000000.000000)",
         "(-900000.000000,4950000.000000)", otherField, "", "", 0},
        {"field of another size", "GCTP_SNSOID", "HDFE_GD_UL",
         "(-1000000.000000,5000000.000000)", "(-900000.000000,4950000.000000)",
         [&] { GridCut c = cut(0, 1, 0, 1, 10, 10); c.sourceWidth = 200; return c; }(), "", "", 0},
    };
    for (const Case &c : cases) {
        // A first grid of other fields, which keeps its numbers.
        const std::string first =
            grid_group(1, "MOD_1km", 100, 50, c.ul, c.lr, c.projection, c.origin, "other");
        // The "%s" is a plain marker for the place of the second group, not a printf format.
        const std::string text = "GROUP=SwathStructure\nEND_GROUP=SwathStructure\nGROUP=GridStructure\n" +
                                 first + "%s" + "END_GROUP=GridStructure\nEND\n";
        // Works on a fresh copy of the template, so the input and the expected text can both be
        // built from it.
        auto with = [&](const std::string &group) {
            std::string t = text;
            return t.replace(t.find("%s"), 2, group);
        };
        std::string t = with(grid_group(2, "MOD_Grid", 100, 50, c.ul, c.lr, c.projection,
                                        c.origin, "sur_refl"));
        // The call also fills in the name of the matched grid, so it gets a copy and the constant
        // case stays unchanged.
        GridCut got = c.cut;
        EXPECT_EQ(ChangeUpperLeftPointMtrs(t, got), c.applied) << c.what;
        EXPECT_EQ(got.gridName, c.applied ? "MOD_Grid" : "") << c.what;
        const std::string expected =
            c.newUl.empty() ? with(grid_group(2, "MOD_Grid", 100, 50, c.ul, c.lr, c.projection,
                                              c.origin, "sur_refl"))
                            : with(grid_group(2, "MOD_Grid", c.cut.columns, c.cut.lines, c.newUl,
                                              c.newLr, c.projection, c.origin, "sur_refl"));
        // Comparing the whole text also proves that the first grid, with the same corners but
        // another field, was not touched.
        EXPECT_EQ(t, expected) << c.what;
    }
}

TEST_F(DataExportTest, GlobalCopyRewritesTheExportedBox) {
    const std::string grid = path("grid.hdf");
    // This group lists no data field, so it cannot be matched to "Refl" and its corners have to
    // survive the export.
    const std::string meta =
        "GROUP=GridStructure\n\tUpperLeftPointMtrs=(-20015109.354000,1111950.519667)\n"
        "\tLowerRightMtrs=(-18903158.834333,0.000000)\nEND_GROUP\n";
    const std::string core =
        "OBJECT=EASTBOUNDINGCOORDINATE\nVALUE=-160.0\nEND_OBJECT\n"
        "OBJECT=WESTBOUNDINGCOORDINATE\nVALUE=-180.0\nEND_OBJECT\n"
        "OBJECT=NORTHBOUNDINGCOORDINATE\nVALUE=10.0\nEND_OBJECT\n"
        "OBJECT=SOUTHBOUNDINGCOORDINATE\nVALUE=0.0\nEND_OBJECT\n";
    gryvane_test::write_sds_file(
        grid, {gryvane_test::data_set("Refl", DFNT_INT16, {20, 30})},
        {gryvane_test::text_attribute("StructMetadata.0", meta),
         gryvane_test::text_attribute("CoreMetadata.0", core),
         gryvane_test::number_attribute("Northernmost Latitude", DFNT_FLOAT32,
                                        std::vector<float>{10}),
         gryvane_test::number_attribute("EASTERNMOST LONGITUDE", DFNT_UINT32,
                                        std::vector<uint32_t>{0}),
         gryvane_test::number_attribute("Number of Columns", DFNT_FLOAT32,
                                        std::vector<float>{30}),
         gryvane_test::number_attribute("Number of Lines", DFNT_UINT32,
                                        std::vector<uint32_t>{20})});
    open_input(grid);
    select("Refl");
    // The flag switches the rewriting on, and the four limits set next are the values that should
    // appear in the output.
    EXPORT_GEOLOCATION.flag = 1;
    EXPORT_GEOLOCATION.lonMin = -175.5, EXPORT_GEOLOCATION.lonMax = -170;
    EXPORT_GEOLOCATION.latMin = 2, EXPORT_GEOLOCATION.latMax = 4.5;
    const std::string out = path("o.hdf");
    export_hdf(out, 3, -1, 2, -1, 0, 12, 6);
    // Corner lines of no grid group that describes the field are not the box's to change.
    EXPECT_EQ(attribute(out, -1, "StructMetadata.0"), meta);
    // East takes lonMax, west lonMin, north latMax and south latMin. The source has no space after
    // the equals sign, the rewritten values do.
    EXPECT_EQ(attribute(out, -1, "CoreMetadata.0"),
              "OBJECT=EASTBOUNDINGCOORDINATE\nVALUE= -170.000000\nEND_OBJECT\n"
              "OBJECT=WESTBOUNDINGCOORDINATE\nVALUE= -175.500000\nEND_OBJECT\n"
              "OBJECT=NORTHBOUNDINGCOORDINATE\nVALUE= 4.500000\nEND_OBJECT\n"
              "OBJECT=SOUTHBOUNDINGCOORDINATE\nVALUE= 2.000000\nEND_OBJECT\n");
    // Extent attributes outside the metadata texts are matched whether written in mixed case or in
    // capitals.
    EXPECT_EQ(attribute(out, -1, "Northernmost Latitude"), "4.5");
    EXPECT_EQ(attribute(out, -1, "EASTERNMOST LONGITUDE"), "0");  // saturated below 0
    EXPECT_EQ(attribute(out, -1, "Number of Columns"), "10");
    EXPECT_EQ(attribute(out, -1, "Number of Lines"), "5");

    // Without the flag the texts are copied as they are.
    EXPORT_GEOLOCATION.flag = 0;
    const std::string plain = path("plain.hdf");
    export_hdf(plain);
    EXPECT_EQ(attribute(plain, -1, "StructMetadata.0"), meta);
}

}  // namespace
