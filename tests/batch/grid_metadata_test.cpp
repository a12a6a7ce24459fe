// Grid structure metadata whose values do not parse refuses the file's placed products in
// a command file, before any work: a message naming the file, the grid and the field, no
// product, and the run ends with status 1. Within a mosaic over a pattern the damaged tile
// is left out and the sound one kept. The sound files give their products.
#include "batch_fixture.h"
#include "support/child.h"
#include "support/metadata_damage.h"

#include <chrono>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace gryvane_test;

namespace {

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";
const std::string kRealSwath =
    GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";
const char *const kArctic =
    "LatitudeMinTo=60 LatitudeMaxTo=90 LongitudeMinTo=-180 LongitudeMaxTo=180";
// Tiles h18v05 and h19v05 of the MODIS sinusoidal tiling: latitude 30 to 40 north.
const char *const kTile18 = "0 4447802.078667 1111950.519667 3335851.559000";
const char *const kTile19 = "1111950.519667 4447802.078667 2223901.039333 3335851.559000";

class GridMetadata : public BatchChild {
protected:
    // A 240 x 240 surface-reflectance tile written by the HDF-EOS library.
    static std::string write_tile(const std::string &file, const char *corners) {
        std::vector<std::string> args = {file, "MOD_Grid_500m_Surface_Reflectance", "SNSOID",
                                         "240", "240"};
        std::istringstream words(corners);
        for (std::string w; words >> w;) args.push_back(w);
        args.push_back("6371007.181,0,0,0,0,0,0,0,0,0,0,0,0");
        args.push_back("sur_refl_b01");
        ChildOptions o;
        o.args = args;
        const ChildResult r = run_child(GRYVANE_GRID_WRITER, o);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return read_file(file);
    }
    // `bytes` with `from` (which must be there) replaced by `to`, of the same length.
    static std::string replaced(std::string bytes, const std::string &from, const std::string &to) {
        const size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        EXPECT_EQ(from.size(), to.size());
        if (at != std::string::npos) bytes.replace(at, from.size(), to);
        return bytes;
    }
    static std::string geotiff_run(const std::string &file, const std::string &dataSet,
                                   const std::string &box, const std::string &out) {
        return "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + file +
               "\nSELECT_SDS SDSName=\"" + dataSet +
               "\"\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR WidthTo=200 HeightTo=200 " +
               box + "\nCREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=p.tif\n";
    }
};

TEST_F(GridMetadata, ValuesThatDoNotParseAreRefusedBeforeAnyWork) {
    const std::string ice = read_file(kRealIce);
    ASSERT_FALSE(ice.empty());
    const std::string tile = write_tile(test_root() + "/written.hdf", kTile18);
    const std::string tileBox = "LongitudeMinTo=0 LongitudeMaxTo=15 ";
    struct Case {
        const char *what;
        std::string sound, damaged;
        const char *name, *dataSet;
        std::string box;
        bool soundWrites;  // the sound file has data in the box
        const char *said;
    };
    const Case cases[] = {
        {"sea ice, a ProjParams value of letters", ice,
         replaced(ice, "ProjParams=(6371228,", "ProjParams=(abcdefg,"),
         "MOD29E1D_2000_02_24.EXAMPLE.hdf", "Sea_Ice_by_Reflectance_NP", kArctic, true,
         "grid MOD_Grid_Seaice_4km_North: its ProjParams value 1, \"abcdefg\", is not a number"},
        {"sea ice, an UpperLeftPointMtrs value of letters", ice,
         replaced(ice, "UpperLeftPointMtrs=(-9026314.402000,", "UpperLeftPointMtrs=(abcdefghijklmno,"),
         "MOD29E1D_2000_02_24.EXAMPLE.hdf", "Sea_Ice_by_Reflectance_NP", kArctic, true,
         "grid MOD_Grid_Seaice_4km_North: its UpperLeftPointMtrs value 1, \"abcdefghijklmno\", "
         "is not a number"},
        // Read as (0, 0), the corner moved the tile of 30-40 N to 0-30 N.
        {"land tile, its UpperLeftPointMtrs blanked, on its own box", tile,
         replaced(tile, "UpperLeftPointMtrs=(0.000000,4447802.078667)",
                  "UpperLeftPointMtrs=(                       )"),
         "MOD09A1.A2004001.h18v05.005.2004010000000.hdf", "sur_refl_b01",
         tileBox + "LatitudeMinTo=30 LatitudeMaxTo=40", true,
         "grid MOD_Grid_500m_Surface_Reflectance: its UpperLeftPointMtrs value is blank"},
        {"land tile, its UpperLeftPointMtrs blanked, where it was placed", tile,
         replaced(tile, "UpperLeftPointMtrs=(0.000000,4447802.078667)",
                  "UpperLeftPointMtrs=(                       )"),
         "MOD09A1.A2004001.h18v05.005.2004010000000.hdf", "sur_refl_b01",
         tileBox + "LatitudeMinTo=0 LatitudeMaxTo=30", false,
         "grid MOD_Grid_500m_Surface_Reflectance: its UpperLeftPointMtrs value is blank"},
    };
    const std::string out = test_root() + "/out";
    make_dirs(out);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = test_root() + "/" + c.name;
        write_file(file, c.sound);
        unlink((out + "/p.tif").c_str());
        ChildResult r = run_file(geotiff_run(file, c.dataSet, c.box, out));
        EXPECT_EQ(r.exitStatus, c.soundWrites ? 0 : 1) << r.out;
        EXPECT_EQ(file_exists(out + "/p.tif"), c.soundWrites) << r.out;

        write_file(file, c.damaged);
        unlink((out + "/p.tif").c_str());
        const auto start = std::chrono::steady_clock::now();
        r = run_file(geotiff_run(file, c.dataSet, c.box, out));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.termSignal, 0) << r.out;
        EXPECT_EQ(r.exitStatus, 1) << r.out;
        EXPECT_NE(r.out.find("Damaged grid metadata in " + file + ": " + c.said + "\n"), std::string::npos)
            << r.out;
        // Said once, and not as a box that the misplaced grid would not reach.
        EXPECT_EQ(r.out.find("Damaged grid metadata"), r.out.rfind("Damaged grid metadata")) << r.out;
        EXPECT_EQ(r.out.find("holds no data"), std::string::npos) << r.out;
        EXPECT_FALSE(file_exists(out + "/p.tif"));
        EXPECT_LT(took, 15);
    }
}

TEST_F(GridMetadata, MosaicOverAPatternLeavesTheDamagedTileOut) {
    const std::string in = test_root() + "/in", out = test_root() + "/out";
    make_dirs(in);
    make_dirs(out);
    const std::string sound = in + "/MOD09A1.A2004001.h18v05.005.2004010000000.hdf";
    const std::string damaged = in + "/MOD09A1.A2004001.h19v05.005.2004010000000.hdf";
    write_tile(sound, kTile18);
    const std::string neighbour = write_tile(damaged, kTile19);
    const std::string mosaic =
        "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + in +
        "/MOD09A1.A2004001.h*.hdf\nSET_PIXEL_BACKGROUND Value=-1\n"
        "CREATE_MODIS_SDS_MOSAIC FileName=mos ClearFile=YES WidthTo=200 HeightTo=100 "
        "LatitudeMinTo=30 LatitudeMaxTo=40 LongitudeMinTo=0 LongitudeMaxTo=30 SDSName=\"sur_refl_b01\"\n";
    // The sound tile alone makes the mosaic that the pattern must make.
    unlink(damaged.c_str());
    ChildResult r = run_file(mosaic);
    ASSERT_EQ(r.exitStatus, 0) << r.out;
    const std::string alone = read_file(out + "/mos");
    ASSERT_EQ(alone.size(), 200u * 100u * 2u);

    write_file(damaged, replaced(neighbour, "LowerRightMtrs=(2223901.039333,",
                                 "LowerRightMtrs=(2223901.03933x,"));
    r = run_file(mosaic);
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.termSignal, 0) << r.out;
    EXPECT_EQ(r.exitStatus, 1) << r.out;
    EXPECT_NE(r.out.find("Damaged grid metadata in " + in +
                         "//MOD09A1.A2004001.h19v05.005.2004010000000.hdf: grid "
                         "MOD_Grid_500m_Surface_Reflectance: its LowerRightMtrs value 1, "
                         "\"2223901.03933x\", is not a number\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(out + "/mos"), alone);
    const std::string status = read_file(out + "/run.cmd_STATUS");
    EXPECT_NE(status.find("h18v05"), std::string::npos) << status;
    EXPECT_EQ(status.find("h19v05"), std::string::npos) << status;
}

// Each damage of two values (drawn with a fixed seed) of a grid's corners, projection, its
// parameters and sizes, and of a swath's dimensions and fields, through the export: either
// the refusal (status 1, nothing written) or the sound file's very product. Only a sign
// changed in a grid may give another plausible grid, and then a product without a word.
TEST_F(GridMetadata, DamagedValuesAreRefusedOrChangeNothing) {
    const std::string out = test_root() + "/out";
    make_dirs(out);
    struct Subject {
        std::string bytes;
        const char *name, *dataSet;
        std::string box;
        std::set<std::string> keys;
    };
    const std::set<std::string> grid = {"UpperLeftPointMtrs", "LowerRightMtrs", "ProjParams",
                                        "Projection", "XDim", "YDim"};
    // A swath's positions are its own data sets: its metadata changes nothing.
    const Subject subjects[] = {
        {write_tile(test_root() + "/written.hdf", kTile18),
         "MOD09A1.A2004001.h18v05.005.2004010000000.hdf", "sur_refl_b01",
         "LongitudeMinTo=0 LongitudeMaxTo=15 LatitudeMinTo=30 LatitudeMaxTo=40", grid},
        {read_file(kRealIce), "MOD29E1D_2000_02_24.EXAMPLE.hdf", "Sea_Ice_by_Reflectance_NP",
         kArctic, grid},
        {read_file(kRealSwath), "MOD04_L2.A2021213.0005.061.2021269031524.hdf",
         "Optical_Depth_Land_And_Ocean", kArctic,
         {"SwathName", "DimensionName", "Size", "GeoFieldName", "DimList", "GROUP"}},
    };
    std::mt19937 random(126);
    int refused = 0;
    for (const Subject &s : subjects) {
        const std::string file = test_root() + "/" + s.name;
        write_file(file, s.bytes);
        ASSERT_EQ(run_file(geotiff_run(file, s.dataSet, s.box, out)).exitStatus, 0);
        const std::string sound = read_file(out + "/p.tif");
        ASSERT_FALSE(sound.empty());
        for (MetadataDamage kind : kMetadataDamages) {
            std::vector<std::pair<MetadataValue, std::string>> damaged;
            for (const MetadataValue &v : struct_metadata_values(s.bytes))
                if (s.keys.count(v.key)) {
                    std::string bytes = damage_struct_metadata(s.bytes, v, kind);
                    if (!bytes.empty()) damaged.emplace_back(v, bytes);
                }
            const bool swath = s.keys.count("SwathName") > 0;
            if (damaged.empty()) {
                EXPECT_TRUE(swath && kind == MetadataDamage::SwappedCorners) << damage_name(kind);
                continue;
            }
            for (int pick = 0; pick < 2; pick++) {
                const auto &d = damaged[random() % damaged.size()];
                SCOPED_TRACE(std::string(s.name) + ": " + d.first.group + " " + d.first.key + "[" +
                             std::to_string(d.first.element) + "] " + damage_name(kind));
                write_file(file, d.second);
                unlink((out + "/p.tif").c_str());
                const ChildResult r = run_file(geotiff_run(file, s.dataSet, s.box, out));
                ASSERT_FALSE(r.timedOut) << r.out;
                EXPECT_EQ(r.termSignal, 0) << r.out;
                if (r.out.find("Damaged grid metadata in " + file + ": ") != std::string::npos) {
                    refused++;
                    EXPECT_FALSE(swath) << r.out;
                    EXPECT_EQ(r.exitStatus, 1) << r.out;
                    EXPECT_FALSE(file_exists(out + "/p.tif"));
                } else if (kind != MetadataDamage::Negative || swath) {
                    EXPECT_EQ(r.exitStatus, 0) << r.out;
                    EXPECT_TRUE(read_file(out + "/p.tif") == sound) << r.out;
                }
            }
        }
    }
    EXPECT_GT(refused, 12);
}

}  // namespace
