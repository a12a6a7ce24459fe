// Contour data files: regular-grid and scattered-point text files, raw binary grids, the
// size discovery, line skipping, the image kind test and their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "plot/plot.h"
#include "plot_fixture.h"
#include "support/test_env.h"
#include "support/xvfb.h"

using namespace gryvane::surface;

// The tests write small files into a work folder, hand them to the contour readers and check the
// returned status, the printed message and the mesh in Tria[0]. Slot 0 is selected by setpointer,
// and Gfx[0] carries the grid mode and missing value, both of which outlive a read. A text read
// needs grid_mode set first, 0 for a regular grid or 1 for scattered points, and a grid with holes
// leaves it at 2. TearDown clears the slots before the base fixture's teardown, so no mesh carries
// over into the next test.
class ContourFiles : public PlotRecords {
protected:
    void SetUp() override {
        PlotRecords::SetUp();
        init_Gfx();
        setpointer = 0;
        dir_ = gryvane_test::work_dir() + "/contour_files";
        gryvane_test::make_dirs(dir_);
    }
    void TearDown() override {
        for (int s = 0; s < SLOTS; ++s) {
            // Every slot is marked as in use before the clear, so slots that a test never filled
            // go through the same release.
            Tria[s].in_use = 1;
            clear_DataStructure(s);
        }
        setpointer = -1;
        PlotRecords::TearDown();
    }
    std::string file(const std::string &name, const std::string &bytes) {
        std::string path = dir_ + "/" + name;
        gryvane_test::write_file(path, bytes);
        return path;
    }
    // Writes the values as raw bytes in the host's byte order. A frame adds four bytes at each
    // end, so six 16-bit values take 12 bytes plain and 20 framed. The cut by drop comes last and
    // takes bytes off the framed end; drop must not exceed the total, because the subtraction is
    // unsigned.
    template <typename T>
    std::string binary(const std::string &name, const std::vector<T> &values, bool framed = false,
                       size_t drop = 0) {
        std::string bytes(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(T));
        if (framed) bytes = std::string(4, 'F') + bytes + std::string(4, 'F');
        bytes.resize(bytes.size() - drop);
        return file(name, bytes);
    }
    // Runs f and gives what it printed (the messages go to standard output without a display).
    template <typename F>
    static std::string printed(F f) {
        gryvane_test::StdoutCapture capture;
        f();
        // The text may still sit in the stdio buffer, so it is flushed before the capture ends.
        std::fflush(stdout);
        return capture.finish();
    }
    std::string dir_;
};

TEST_F(ContourFiles, RegularGridTextFiles) {
    std::string plain = file("grid.txt", "header line\n1 2 3\n4 5 6\n7 8 9\n");
    Gfx[0].grid_mode = 0;
    EXPECT_EQ(Contour_Read_and_Compute(plain.c_str(), 3, 3, 1, 0, 0, 0, 0, 0), 1);
    SurfaceMesh &m = Tria[0];
    EXPECT_EQ(m.nb_points, 9);
    // Two triangles for each of the 2 x 2 cells between the nine points.
    EXPECT_EQ(m.nb_triangles, 8);
    EXPECT_EQ(Gfx[0].grid_mode, 0);
    // Without an extent in the file, the coordinates are column and row numbers, so three columns
    // end at 2.
    EXPECT_EQ(m.x_max, 2.0f);
    EXPECT_EQ(m.y_max, 2.0f);
    EXPECT_EQ(m.z[0], 1.0f);
    EXPECT_EQ(m.y[0], 1.0f);  // the first row is the top
    EXPECT_EQ(m.z_min, 1.0f);
    EXPECT_EQ(m.z_max, 9.0f);

    // Rescaled into 0..80; one missing value and a value beyond single precision.
    std::string holes = file("holes.txt", "1 2 3\n4 -8421 6\n7 8 1e39\n");
    // Set again before each text read, because a read that meets holes leaves 2 here and the
    // reader refuses that mode.
    Gfx[0].grid_mode = 0;
    EXPECT_EQ(Contour_Read_and_Compute(holes.c_str(), 3, 3, 0, 0, 0, 0, 0, 80), 1);
    // The missing cells keep their places: the grid stays regular, and only the one
    // triangle whose corners all hold values (cells 0, 3, 1) is left unmarked.
    EXPECT_EQ(m.nb_points, 9);
    EXPECT_EQ(Gfx[0].grid_mode, 2);
    // 1e39 is above the largest float, about 3.4e38; meeting it raises this flag and turns the
    // cell into a hole.
    EXPECT_EQ(OVER, 1);
    EXPECT_EQ(m.z_min, 0.0f);
    // The kept values run from 1 to 8, so v becomes (v - 1) / 7 * 80: 1 gives 0 and 8 gives 80.
    EXPECT_EQ(m.z_max, 80.0f);
    EXPECT_TRUE(std::isnan(m.z[4]));
    EXPECT_TRUE(std::isnan(m.z[8]));
    EXPECT_FLOAT_EQ(m.z[7], 80.0f);  // 8, the largest kept
    EXPECT_EQ(m.nb_triangles, 8);
    ASSERT_NE(m.marks, nullptr);
    // 0xF7 is 1111 0111, with triangles counted from the highest bit down. The clear bit is
    // triangle 4: the bottom row of cells takes 0 to 3, and the top row starts with the triangle
    // on cells 0, 3 and 1.
    EXPECT_EQ(m.marks[0], 0xF7);

    // A 3 x 3 grid needs nine values parted by spaces. The last row differs from the failures
    // above it: the file ends while lines are being skipped, which gives status 0 without the size
    // message.
    struct {
        const char *name, *text;
        int skip;
        bool incorrect;
    } rows[] = {
        {"tabs.txt", "1\t2\t3\n4\t5\t6\n7\t8\t9\n", 0, true},
        {"commas.txt", "1,2,3\n4,5,6\n7,8,9\n", 0, true},
        {"short.txt", "1 2 3 4 5 6 7 8\n", 0, true},
        {"crlf.txt", "skip\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n", 2, false},  // CR and LF count apart
        {"ended.txt", "only a header\n", 5, false},
    };
    for (auto &r : rows) {
        std::string path = file(r.name, r.text);
        Gfx[0].grid_mode = 0;
        // Starts at a value that is neither status, so a call that never assigns it cannot pass.
        int got = -1;
        std::string out = printed([&] { got = Contour_Read_and_Compute(path.c_str(), 3, 3, r.skip, 0, 0, 0, 0, 0); });
        EXPECT_EQ(out.find("Incorrect size or Binary file") != std::string::npos, r.incorrect) << r.name << ": " << out;
        EXPECT_EQ(got, r.incorrect || r.skip == 5 ? 0 : 1) << r.name;
    }
    std::string out = printed([&] {
        Gfx[0].grid_mode = 0;
        EXPECT_EQ(Contour_Read_and_Compute((dir_ + "/none.txt").c_str(), 3, 3, 0, 0, 0, 0, 0, 0), 0);
    });
    EXPECT_NE(out.find("COULD NOT OPEN READ FILE"), std::string::npos);
    // The same file was read at the start of this test; mode 2 alone makes the reader refuse it.
    Gfx[0].grid_mode = 2;
    EXPECT_EQ(Contour_Read_and_Compute(plain.c_str(), 3, 3, 1, 0, 0, 0, 0, 0), 0);
}

TEST_F(ContourFiles, ScatteredPointFiles) {
    std::string three = file("three.txt", "0 0 1\n1 0 2\n0 1 3\n");
    // Records are counted by values, not by lines: with four columns the third line holds two
    // records. Columns count from 0, so 1, 2, 3 skip the leading 9.
    std::string four = file("four.txt", "# x y z\n9 0 0 1\n9 10 0 2 9 0 5 3\n9 10 5 4\n9 1 1");
    Gfx[0].grid_mode = 1;
    // Three points are refused, while the four in the next file are accepted.
    EXPECT_EQ(Contour_Read_and_Compute(three.c_str(), 3, 0, 0, 0, 1, 2, 0, 0), 0);
    Gfx[0].grid_mode = 1;
    ASSERT_EQ(Contour_Read_and_Compute(four.c_str(), 4, 0, 1, 1, 2, 3, 0, 0), 1);
    SurfaceMesh &m = Tria[0];
    EXPECT_EQ(m.nb_points, 4);  // the partial last record is dropped
    // nx and ny come from the point count, as the whole part of its square root: 4 gives 2, and
    // 12000 below gives 109.
    EXPECT_EQ(m.nx, 2);
    EXPECT_EQ(m.ny, 2);
    EXPECT_EQ(m.x_max, 10.0f);
    EXPECT_EQ(m.y_max, 5.0f);
    // Coordinates are stored divided by their range, here 10 / 10 and 5 / 5, while x_max and y_max
    // keep the file's units.
    EXPECT_EQ(m.x[1], 1.0f);
    EXPECT_EQ(m.y[2], 1.0f);
    EXPECT_EQ(m.z[3], 4.0f);
    EXPECT_EQ(m.nb_triangles, 0);
    EXPECT_EQ(m.aspect_factor, 1.0f);
    // One shared x: nothing to normalise by.
    std::string line = file("line.txt", "1 0 1\n1 1 2\n1 2 3\n1 3 4\n1 4 5\n");
    Gfx[0].grid_mode = 1;
    EXPECT_EQ(Contour_Read_and_Compute(line.c_str(), 3, 0, 0, 0, 1, 2, 0, 0), 0);
    // Enough points to grow the arrays past their first room.
    std::string many;
    for (int k = 0; k < 12000; ++k) many += std::to_string(k % 120) + " " + std::to_string(k / 120) + " " + std::to_string(k) + "\n";
    std::string big = file("many.txt", many);
    Gfx[0].grid_mode = 1;
    ASSERT_EQ(Contour_Read_and_Compute(big.c_str(), 3, 0, 0, 0, 1, 2, 0, 0), 1);
    EXPECT_EQ(m.nb_points, 12000);
    EXPECT_EQ(m.nx, 109);
    // z equals the record number, so the last one shows that order and contents survived the
    // growth.
    EXPECT_EQ(m.z[11999], 11999.0f);
}

TEST_F(ContourFiles, SizeDiscoveryAndLineSkipping) {
    // nx comes from the first line after the skipped ones. An incomplete last row is not counted:
    // nine values at four per row give ny 2. Commas or a single column give 0 for both sizes.
    struct {
        const char *text;
        int skip, nx, ny;
    } rows[] = {
        {"1 2 3\n4 5 6\n7 8 9\n10 11 12\n", 0, 3, 4},
        {"title\n1 2 3 4\n5 6 7 8\n9\n", 1, 4, 2},
        {"1,2,3\n4,5,6\n", 0, 0, 0},
        {"5\n6\n", 0, 0, 0},
        {"1 2\r\n3 4\r\n", 0, 2, 2},
    };
    for (auto &r : rows) {
        std::string path = file("size.txt", r.text);
        // Preset to -1 so that the expected zeros must really be written.
        int nx = -1, ny = -1;
        Iso_Calculate_nxny(path.c_str(), &nx, &ny, r.skip);
        EXPECT_EQ(nx, r.nx) << r.text;
        EXPECT_EQ(ny, r.ny) << r.text;
    }
    // One line skipped over CR LF stops between the two: the LF is the next line end.
    std::string crlf = file("crlf.txt", "a\r\nb\r\nc");
    FILE *f = std::fopen(crlf.c_str(), "rb");
    ASSERT_EQ(jumplines(f, 1), 1);
    EXPECT_EQ(std::fgetc(f), '\n');
    std::fclose(f);
    f = std::fopen(crlf.c_str(), "rb");
    ASSERT_EQ(jumplines(f, 2), 1);
    EXPECT_EQ(std::fgetc(f), 'b');
    std::fclose(f);
    f = std::fopen(crlf.c_str(), "rb");
    EXPECT_EQ(jumplines(f, 0), 1);
    EXPECT_EQ(jumplines(f, 9), 0);  // the file is closed
    int nx = 5, ny = 0;
    std::string bin = file("size.bin", std::string(60, 'x'));
    // The unknown dimension is the one passed as 0. Type 3 takes 2 bytes, so 60 / (2 * 5) gives 6;
    // type 5 takes 4 bytes, so 60 / (4 * 3) gives 5 below.
    EXPECT_EQ(Bin_Calculate_xy(bin.c_str(), &nx, &ny, 3), 1);
    EXPECT_EQ(ny, 6);
    nx = 0;
    ny = 3;
    Bin_Calculate_xy(bin.c_str(), &nx, &ny, 5);
    EXPECT_EQ(nx, 5);
    nx = ny = 0;
    EXPECT_EQ(Bin_Calculate_xy((dir_ + "/none").c_str(), &nx, &ny, 2), 0);
    EXPECT_EQ(nx, 0);
}

// After the sizes come the type (2 for bytes, 3 for 16-bit, 5 for float), the signed flag, the
// clamp limits and the target range; a 0, 0 pair switches clamping or rescaling off. Unlike the
// text reader, this one is called without resetting grid_mode.
TEST_F(ContourFiles, BinaryGrids) {
    SurfaceMesh &m = Tria[0];
    // A framed 3 x 2 grid of 16-bit values is read from byte 4.
    std::string framed = binary<int16_t>("framed.bin", {1, -2, 3, 4, 5, 6}, true);
    ASSERT_EQ(Contour_Read_and_Compute_Bin(framed.c_str(), 3, 2, 3, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(m.nb_points, 6);
    EXPECT_EQ(m.z[1], -2.0f);
    EXPECT_EQ(m.x_max, 2.0f);
    EXPECT_EQ(m.y_max, 1.0f);
    // The same bytes unsigned, clamped to 2..5.
    ASSERT_EQ(Contour_Read_and_Compute_Bin(framed.c_str(), 3, 2, 3, 0, 2, 5, 0, 0), 1);
    EXPECT_EQ(m.z[0], 2.0f);
    EXPECT_EQ(m.z[1], 5.0f);  // 65534
    EXPECT_EQ(m.z[5], 5.0f);
    // A short file leaves the unread cells at 0.
    std::string shortFile = binary<uint8_t>("short.bin", {9, 9, 9, 9});
    // Four bytes for six cells still count as a successful read.
    ASSERT_EQ(Contour_Read_and_Compute_Bin(shortFile.c_str(), 3, 2, 2, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(m.z[3], 9.0f);
    EXPECT_EQ(m.z[4], 0.0f);
    // Signed bytes: clamped unless the missing value is 0; rescaled into 0..1.
    std::string bytes = binary<int8_t>("signed.bin", {-100, 0, 50, 100});
    ASSERT_EQ(Contour_Read_and_Compute_Bin(bytes.c_str(), 2, 2, 2, 1, -10, 10, 0, 0), 1);
    EXPECT_EQ(m.z[0], -10.0f);
    EXPECT_EQ(m.z[3], 10.0f);
    // With 0 as the missing value the same call no longer clamps, so -100 and 100 come through
    // whole.
    Gfx[0].missing_value = 0;
    ASSERT_EQ(Contour_Read_and_Compute_Bin(bytes.c_str(), 2, 2, 2, 1, -10, 10, 0, 0), 1);
    EXPECT_EQ(m.nb_points, 4);
    EXPECT_TRUE(std::isnan(m.z[1]));  // the 0 is the missing value
    EXPECT_EQ(m.z[0], -100.0f);
    EXPECT_EQ(m.z[3], 100.0f);
    // Put back before the next read; otherwise its 0 would again be a hole instead of the 0.5
    // expected below.
    Gfx[0].missing_value = PLOT_MISSING;
    ASSERT_EQ(Contour_Read_and_Compute_Bin(bytes.c_str(), 2, 2, 2, 1, 0, 0, 0, 1), 1);
    EXPECT_FLOAT_EQ(m.z[0], 0.0f);
    EXPECT_FLOAT_EQ(m.z[1], 0.5f);
    EXPECT_FLOAT_EQ(m.z[3], 1.0f);
    // A float grid with an infinity: the message, and the missing value in that cell.
    const float inf = std::numeric_limits<float>::infinity();
    std::string floats = binary<float>("floats.bin", {1.5f, inf, 2.5f, 3.5f});
    std::string out = printed([&] { EXPECT_EQ(Contour_Read_and_Compute_Bin(floats.c_str(), 2, 2, 5, 0, 0, 0, 0, 0), 1); });
    EXPECT_NE(out.find("Not a numbers in file ????"), std::string::npos) << out;
    EXPECT_EQ(m.nb_points, 4);
    EXPECT_EQ(Gfx[0].grid_mode, 2);
    EXPECT_TRUE(std::isnan(m.z[1]));
    EXPECT_EQ(m.z[2], 2.5f);
    // Refusals: a dimension of 1, a missing file, a size that overflows.
    EXPECT_EQ(Contour_Read_and_Compute_Bin(floats.c_str(), 1, 4, 5, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Contour_Read_and_Compute_Bin((dir_ + "/none").c_str(), 2, 2, 5, 0, 0, 0, 0, 0), 0);
    // 4e18 cells of 4 bytes make 1.6e19 bytes, more than a signed 64-bit size can hold.
    EXPECT_EQ(Contour_Read_and_Compute_Bin(floats.c_str(), 2000000000, 2000000000, 5, 0, 0, 0, 0, 0), 0);

    // Finite here means zero or a magnitude in the normal float range. 1.0e-39 is refused although
    // it is a finite double, because it lies below the smallest normal float, about 1.18e-38.
    struct {
        double v;
        int finite;
    } values[] = {{0, 1}, {3.0e38, 1}, {1.2e-38, 1}, {-3.0e38, 1}, {1.0e39, 0}, {1.0e-39, 0},
                  {std::numeric_limits<double>::infinity(), 0}, {std::nan(""), 0}};
    for (auto &v : values) EXPECT_EQ(Krv_finite(v.v), v.finite) << v.v;
}

TEST_F(ContourFiles, ImageKindsFromTheFirstBytes) {
    // The explicit length is needed: the fifth byte is zero, and a plain C string would end there.
    const std::string jfif("\xff\xd8\xff\xe0\x00\x10JFIF", 10);
    // Builds 256 zero bytes with a signature at offset 0, at 128 or at neither, the two places
    // where the kind test finds one.
    auto header = [](const std::string &at0, const std::string &at128) {
        std::string h(256, '\0');
        h.replace(0, at0.size(), at0);
        h.replace(128, at128.size(), at128);
        return h;
    };
    struct {
        std::string bytes;
        int kind;
    } rows[] = {
        {header("II*", ""), 0},
        {header("", "MM"), 0},
        {header("GIF87a", ""), 1},
        {header("", "GIF89a"), 1},
        {header(jfif, ""), 2},
        {header("", jfif), 2},
        {header("P6", ""), -1},
    };
    for (auto &r : rows) {
        std::string path = file("image", r.bytes);
        int kind = 9;
        Zel_readfilecheckgif(path.c_str(), &kind);
        EXPECT_EQ(kind, r.kind) << r.bytes.substr(0, 8);
    }
    // The signature is right but the file has only 6 bytes, so the header read fails and the kind
    // becomes -1.
    std::string small = file("small", "GIF89a");
    int kind = 9;
    std::string out = printed([&] { Zel_readfilecheckgif(small.c_str(), &kind); });
    EXPECT_EQ(kind, -1);
    EXPECT_NE(out.find("Data read failed: " + small), std::string::npos) << out;
    out = printed([&] { Zel_readfilecheckgif((dir_ + "/none").c_str(), &kind); });
    EXPECT_NE(out.find("file not found or bad read access: " + dir_ + "/none"), std::string::npos);
    // The decoders deliver no image here: nothing is loaded, the table number stays.
    USER_LUT.lut_number = 2;
    // Sentinels that show a failed load leaves the caller's range untouched.
    int lo = -1, hi = -1;
    for (const std::string &bytes : {header("II*", ""), header("GIF89a", ""), header(jfif, "")}) {
        std::string path = file("picture", bytes);
        EXPECT_EQ(Contour_Read_and_Compute_Tiff(1, path.c_str(), nullptr, &lo, &hi), 0);
    }
    EXPECT_EQ(USER_LUT.lut_number, 2);
    EXPECT_EQ(lo, -1);
}
