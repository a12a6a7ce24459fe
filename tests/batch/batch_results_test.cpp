// What a caller of a command file can rely on: the exit status tells whether every product
// was written, a failed product leaves neither image nor header, mistyped numbers are
// refused before they size anything, and a stop leaves nothing of the run behind.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/temp_output.h"

using namespace gryvane_test;

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Names of the entries of a directory.
std::vector<std::string> entries(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    if (d) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

class BatchResults : public BatchChild {
protected:
    void SetUp() override {
        BatchChild::SetUp();
        t_ = test_root();
        for (const char *d : {"/in", "/out"}) make_dirs(t_ + d);
        write_lattice_granule(t_ + "/in");
    }
    std::string head(const std::string &geometry =
                         "ProjectionTo=LINEAR LatitudeMinTo=41 LatitudeMaxTo=43 LongitudeMinTo=3 "
                         "LongitudeMaxTo=5 WidthTo=60 HeightTo=60") const {
        return "SET_OUTPUT_DIRECTORY " + t_ + "/out\nSET_INPUT_HDF_FILE " + t_ +
               "/in/MOD021KM.A2003001.1200.005.hdf\nSET_PROJECTION_TO_GEOMETRY " + geometry + "\n";
    }
    std::string out(const std::string &name) const { return t_ + "/out/" + name; }
    std::string t_;
};

TEST_F(BatchResults, FailedProductsEndWithStatus1AfterTheOtherCommandsRan) {
    const std::string file =
        head() + "CREATE_MODIS_GEOTIFF_IMAGE FileName=nodir/a.tif\n" +
        "CREATE_MODIS_JPEG_IMAGE FileName=good.jpg\n" +
        "SET_PROJECTION_TO_GEOMETRY ProjectionTo=ROBINSON LatitudeMinTo=41 LatitudeMaxTo=43 "
        "LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=60 HeightTo=60\n" +
        "CREATE_MODIS_GEOTIFF_IMAGE FileName=robinson.tif\n" +
        "CREATE_MODIS_JPEG_IMAGE FileName=robinson.jpg\n";
    ChildResult r = run_file(file);
    EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "Unable to write " + out("nodir/a.tif") + ": No such file or directory\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Unable to write " + out("robinson.tif") +
                               ": the projection cannot be written in GeoTIFF\n"))
        << r.out;
    // The products that could be written are whole; the refused GeoTIFF left no header.
    EXPECT_EQ(entries(t_ + "/out"), (std::vector<std::string>{"good.jpg", "good.jpg.met", "robinson.jpg",
                                                               "robinson.jpg.met"}));
    EXPECT_TRUE(entries(tmp_dir()).empty());

    // The same run without the failures ends with 0; a fatal error still ends with 255.
    r = run_file(head() + "CREATE_MODIS_JPEG_IMAGE FileName=good.jpg\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    r = run_file(head() + "CREATE_MODIS_GEOTIFF_IMAGE FileName=nodir/a.tif\nSET_OUTPUT_DIRECTORY /nonexistent\n");
    EXPECT_EQ(r.exitStatus, 255) << r.out;
}

TEST_F(BatchResults, MistypedGeometryNumbersAreRefusedAtOnce) {
    const std::string box = " LatitudeMinTo=41 LatitudeMaxTo=43 LongitudeMinTo=3 LongitudeMaxTo=5";
    struct Case {
        std::string geometry, message;
    } cases[] = {
        {"WidthTo=1e30 HeightTo=60" + box, "WidthTo=1e+30 is outside [1, 1000000]"},
        {"WidthTo=2147483647" + box, "WidthTo=2147483647 is outside [1, 1000000]"},
        {"WidthTo=-320 HeightTo=60" + box, "WidthTo=-320 is outside [1, 1000000]"},
        {"WidthTo=1000001 HeightTo=60" + box, "WidthTo=1000001 is outside [1, 1000000]!!\n"},
        {"WidthTo=0 HeightTo=60" + box, "WidthTo=0 is outside [1, 1000000]"},
        {"WidthTo=60 heightto=0" + box, "HeightTo=0 is outside [1, 1000000]"},
        {"WidthTo=0.5 HeightTo=60" + box, "WidthTo=0.5 is outside [1, 1000000]"},
        {"WidthTo=100000 HeightTo=100000" + box, "an output of 100000 x 100000 pixels is larger than 1000000 pixels a side"},
        {"LatitudeMinTo=41 LatitudeMaxTo=95 LongitudeMinTo=3 LongitudeMaxTo=5",
         "LatitudeMaxTo=95 is outside [-90, 90]"},
        {"ProjectionTo=SINUSOIDAL LatitudeMinTo=41 LatitudeMaxTo=1e9 LongitudeMinTo=3 LongitudeMaxTo=5",
         "LatitudeMaxTo=1000000000 is outside [-90, 90]"},
        {"LatitudeMinTo=41 LatitudeMaxTo=43 LongitudeMinTo=-600 LongitudeMaxTo=5",
         "LongitudeMinTo=-600 is outside [-540, 540]"},
        {"ProjectionTo=LAMBERT CenterLatitudeTo=91" + box, "CenterLatitudeTo=91 is outside [-90, 90]"},
        {"WidthTo=1e400 HeightTo=60" + box, "WidthTo=inf is not a finite number"},
        {"SphereRadiusTo=-1e999" + box, "SphereRadiusTo=-inf is not a finite number"},
        {"WidthTo=nan HeightTo=60" + box, "WidthTo=nan is not a finite number"},
        {"WidthTo=60 HeightTo=-Infinity" + box, "HeightTo=-inf is not a finite number"},
    };
    for (const Case &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        ChildResult r = run_file(head(c.geometry) + "CREATE_MODIS_GEOTIFF_IMAGE FileName=a.tif\n");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exitStatus, 1) << c.geometry << r.out;
        EXPECT_TRUE(has(r.out, "Line 3: SET_PROJECTION_TO_GEOMETRY: " + c.message))
            << c.geometry << "\n" << r.out;
        // Refused before anything is sized: such sizes took minutes and gigabytes before
        // failing; the bound only leaves room for the start of a busy machine.
        EXPECT_LT(seconds, 10.0) << c.geometry;
        EXPECT_TRUE(entries(t_ + "/out").empty()) << c.geometry;
        EXPECT_TRUE(entries(tmp_dir()).empty()) << c.geometry;
    }
}

// A misspelt option used to leave its default in force without a word (a coastline drawn in
// the default colour, status 0): the run stops before the command, naming the option as
// written and the line it stands on.
TEST_F(BatchResults, OptionsACommandDoesNotKnowEndTheRunNamingTheLine) {
    struct Case {
        std::string line, message;
    } cases[] = {
        {"ADD_MAPS Coastlines=YES CoastlinColor=RED", "Line 5: ADD_MAPS: unknown option CoastlinColor=!!\n"},
        {"CREATE_MODIS_JPEG_IMAGE FileName=a.jpg Qualty=50",
         "Line 5: CREATE_MODIS_JPEG_IMAGE: unknown option Qualty=!!\n"},
        {"create_modis_jpeg_image filename=a.jpg   widht =5",
         "Line 5: CREATE_MODIS_JPEG_IMAGE: unknown option widht=!!\n"},
        {"SET_PIXEL_BACKGROUND Valeu=3", "Line 5: SET_PIXEL_BACKGROUND: unknown option Valeu=!!\n"},
    };
    for (const Case &c : cases) {
        // A comment and a continued line before it: the number is the file's own.
        ChildResult r = run_file(head() + "# a remark \\\n" + c.line + "\nCREATE_MODIS_JPEG_IMAGE FileName=b.jpg\n");
        EXPECT_EQ(r.exitStatus, 1) << c.line << "\n" << r.out;
        EXPECT_TRUE(has(r.out, c.message)) << c.line << "\n" << r.out;
        EXPECT_TRUE(entries(t_ + "/out").empty()) << c.line;
    }
    // Known keys in any case, keys of the command's own, names inside quoted texts and
    // "=" inside values are no options of their own.
    ChildResult r = run_file(head() + "ADD_MAPS coastlines=YES CoastlineColor=RED\n" +
                             "ADD_TEXT X=0.2 Y=0.1 Text=\"a=b Foo=c\" ForegroundColor=WHITE\n" +
                             "CREATE_MODIS_JPEG_IMAGE FileName=x=y.jpg minR=0 maxR=100\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
    EXPECT_FALSE(has(r.out, "unknown option")) << r.out;
    EXPECT_TRUE(entries(t_ + "/out").size() >= 1) << r.out;
}

// A projection name the program does not know, or one with letters added, used to give a
// LINEAR map: the line is refused, listing the names known, before anything is written.
TEST_F(BatchResults, UnknownProjectionNamesAreRefusedNamingTheLine) {
    for (const char *name : {"POLARSTEREO", "LINEARR", "utm31"}) {
        ChildResult r = run_file(head(std::string("ProjectionTo=") + name +
                                      " LatitudeMinTo=41 LatitudeMaxTo=43 LongitudeMinTo=3 "
                                      "LongitudeMaxTo=5 WidthTo=60 HeightTo=60") +
                                 "CREATE_MODIS_GEOTIFF_IMAGE FileName=a.tif\n");
        EXPECT_EQ(r.exitStatus, 1) << name << r.out;
        EXPECT_TRUE(has(r.out, std::string("Line 3: SET_PROJECTION_TO_GEOMETRY: ProjectionTo=") + name +
                                   " is not a value of ProjectionTo= (GOODE, MOLLWEIDEEA, "))
            << r.out;
        EXPECT_TRUE(entries(t_ + "/out").empty()) << name;
    }
    // Known names in any case still run.
    ChildResult r = run_file(head("ProjectionTo=utm LatitudeMinTo=41 LatitudeMaxTo=43 "
                                  "LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=60 HeightTo=60") +
                             "CREATE_MODIS_GEOTIFF_IMAGE FileName=a.tif\n");
    EXPECT_EQ(r.exitStatus, 0) << r.out;
}

// A data set with a fill value beside valid zeros, added to the granule's 1 km file: rows
// 0-19 are fill (-9999), every seventh cell is 0, the others 10 x row.
void add_fill_data_set(const std::string &file, int rows, int columns) {
    const int32_t sd = SDstart(file.c_str(), DFACC_WRITE);
    ASSERT_NE(sd, -1);
    int32_t dims[2] = {rows, columns};
    char name[] = "Optical_Depth";
    const int32_t sds = SDcreate(sd, name, DFNT_INT16, 2, dims);
    const int16_t fill = -9999;
    SDsetattr(sds, "_FillValue", DFNT_INT16, 1, &fill);
    std::vector<int16_t> v(size_t(rows) * columns);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            v[size_t(r) * columns + c] = r < 20 ? fill : (r + c) % 7 == 0 ? 0 : int16_t(10 * r);
    int32_t start[2] = {0, 0};
    EXPECT_EQ(SDwritedata(sds, start, nullptr, dims, v.data()), 0);
    SDendaccess(sds);
    SDend(sd);
}

// The cells outside the granule and its fill cells carry one value, declared as NoData,
// while the valid zeros stay data.
TEST_F(BatchResults, ValueGeoTiffDeclaresItsNoData) {
    add_fill_data_set(t_ + "/in/MOD021KM.A2003001.1200.005.hdf", 200, 200);
    ChildResult r = run_file(head("ProjectionTo=LINEAR LatitudeMinTo=40.5 LatitudeMaxTo=43.5 LongitudeMinTo=2.5 "
                                  "LongitudeMaxTo=5.5 WidthTo=61 HeightTo=61") +
                             "SELECT_SDS SDSName=\"Optical_Depth\"\nEXPORT_MODIS_GEOTIFF_SDS FileName=od.tif\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    auto tool = [](const std::vector<std::string> &argv) {
        ChildOptions o;
        o.args.assign(argv.begin() + 1, argv.end());
        return run_child(argv[0], o).out;
    };
    const std::string info = tool({"/usr/bin/gdalinfo", "-stats", out("od.tif")});
    EXPECT_TRUE(has(info, "NoData Value=-9999")) << info;
    EXPECT_TRUE(has(info, "STATISTICS_MINIMUM=0\n")) << info;
    // The north-west corner lies outside the granule, the row below 42.99 N in its fill.
    EXPECT_TRUE(has(tool({"/usr/bin/gdallocationinfo", "-valonly", out("od.tif"), "0", "0"}), "-9999"));
    EXPECT_TRUE(has(tool({"/usr/bin/gdallocationinfo", "-valonly", "-wgs84", out("od.tif"), "4.2", "42.9"}),
                    "-9999"));
}

// An image and its header are one product: whichever of the two fails, neither is left,
// and a file already there keeps its content.
TEST(OutputGroup, ImageAndHeaderAreRenamedTogetherOrNotAtAll) {
    namespace io = gryvane::exportio;
    const std::string dir = test_root() + "/group";
    make_dirs(dir);
    auto write = [&](const std::string &target, bool ok) {
        io::TempOutput t;
        ASSERT_TRUE(io::open_beside(target, t));
        ASSERT_EQ(::write(t.fd, "new", 3), 3);
        if (ok) io::commit(t, target);
        else io::discard(t, "a scanline could not be written");
    };
    gryvane::clear_output_failures();
    struct Case {
        bool image, header;
    } cases[] = {{true, true}, {false, true}, {true, false}};
    for (const Case &c : cases) {
        const std::string image = dir + "/a.tif";
        write_file(image, "old");
        testing::internal::CaptureStdout();
        io::begin_group(image);
        write(image, c.image);
        if (c.header) write(image + ".met", true);
        else io::fail(image + ".met", "File name too long");
        const bool ok = io::end_group();
        const std::string said = testing::internal::GetCapturedStdout();
        const bool whole = c.image && c.header;
        EXPECT_EQ(ok, whole);
        EXPECT_EQ(read_file(image), whole ? "new" : "old");
        EXPECT_EQ(file_exists(image + ".met"), whole);
        EXPECT_EQ(entries(dir).size(), whole ? 2u : 1u) << "no temporary is left";
        EXPECT_EQ(said, whole ? "" : "Unable to write " + image + ": " +
                                         (c.image ? "File name too long" : "a scanline could not be written") +
                                         "\n");
        EXPECT_EQ(gryvane::output_failure_seen(), !whole);
        gryvane::clear_output_failures();
        unlink((image + ".met").c_str());
    }
}

// A completed output replaces whatever the name held as a rename does: a large file and a
// small one by the new content (another name of the old file keeps it), a symbolic link by
// the file (its target untouched); a directory stays, and the output is reported unwritten.
TEST(OutputGroup, ReplacingTakesTheNameOnly) {
    namespace io = gryvane::exportio;
    const std::string dir = test_root() + "/replace";
    make_dirs(dir);
    const std::string big(3 << 20, 'o');
    auto commit = [&](const std::string &target) {
        io::TempOutput t;
        EXPECT_TRUE(io::open_beside(target, t));
        EXPECT_EQ(::write(t.fd, "new", 3), 3);
        return io::commit(t, target);
    };
    gryvane::clear_output_failures();
    for (const std::string &old : {big, std::string("old")}) {
        SCOPED_TRACE(old.size());
        write_file(dir + "/a.tif", old);
        ASSERT_EQ(link((dir + "/a.tif").c_str(), (dir + "/other").c_str()), 0);
        EXPECT_TRUE(commit(dir + "/a.tif"));
        EXPECT_EQ(read_file(dir + "/a.tif"), "new");
        EXPECT_EQ(read_file(dir + "/other"), old);
        unlink((dir + "/other").c_str());
    }
    write_file(dir + "/pointee", big);
    ASSERT_EQ(symlink("pointee", (dir + "/link.tif").c_str()), 0);
    EXPECT_TRUE(commit(dir + "/link.tif"));
    struct stat st;
    ASSERT_EQ(lstat((dir + "/link.tif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(dir + "/link.tif"), "new");
    EXPECT_EQ(read_file(dir + "/pointee"), big);
    make_dirs(dir + "/d.tif");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(commit(dir + "/d.tif"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unable to write " + dir + "/d.tif"), std::string::npos);
    EXPECT_TRUE(gryvane::output_failure_seen());
    gryvane::clear_output_failures();
    ASSERT_EQ(stat((dir + "/d.tif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(entries(dir).size(), 4u) << "a.tif, pointee, link.tif, d.tif and no temporary";
}

// A stop by SIGTERM, SIGINT or SIGHUP during a write removes the temporary output file and
// the run's directory, prints the stop line and ends with 255.
TEST(StopSignals, TerminationRemovesTheOutputInProgress) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        const std::string dir = test_root() + "/stop" + std::to_string(sig);
        make_dirs(dir);
        ForkResult r = run_forked([&] {
            NODISPLAY = 1;
            MISCFILES.tmpDir = strdup(tmp_dir().c_str());
            CollectSignals();
            if (!gryvane::run_tmp_dir()) _exit(3);
            gryvane::exportio::TempOutput t;
            if (!gryvane::exportio::open_beside(dir + "/scene.tif", t)) _exit(4);
            raise(sig);
            _exit(5);
        });
        EXPECT_EQ(r.status, 255) << sig;
        EXPECT_EQ(r.out.rfind("Gryvane : EXIT 255 - (", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("unknown"), std::string::npos) << r.out;
        EXPECT_TRUE(entries(dir).empty()) << sig;
        EXPECT_TRUE(entries(tmp_dir()).empty()) << sig;
    }
}

}  // namespace
