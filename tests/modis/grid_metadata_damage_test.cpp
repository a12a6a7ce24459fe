// Damaged structure metadata, generated: every value of the grid and swath metadata of a
// few files changed in place by every damage that applies (letters, blanks, a huge or
// negative number, the corners swapped, the field left out). Opening the file then either
// refuses its grid, with a message naming the file and the field, or sets the granule up
// exactly as the sound file does: a damaged value is never believed. Values the set-up
// cannot do without (the corners, the projection, its parameters, the sizes) are always
// refused when they are not numbers, and a swath, whose positions come from its data
// sets, is never refused for its metadata.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "granule_fixture.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "support/child.h"
#include "support/metadata_damage.h"
#include "support/test_env.h"

using gryvane_test::MetadataDamage;
using gryvane_test::MetadataValue;
using modis_test::GranuleTest;

namespace {

const std::string kRealIce = GRYVANE_SOURCE_DIR "/tests/data/real/MOD29E1D_2000_02_24.EXAMPLE.hdf";
const std::string kRealSwath =
    GRYVANE_SOURCE_DIR "/tests/data/real/MOD04_L2.A2021213.0005.061.2021269031524.hdf";

// What the set-up made of a file: every geolocation record but its grid name (a name only
// EASE hemisphere grids read), and the record of every data set.
std::string set_up_records() {
    std::string s;
    char line[1024];
    for (int i = 0; i < GRID_SWATH_NB; i++) {
        GeoDataSet g = GRID_SWATH[i];
        ProjectionParams &p = g.gridParams;
        // -0 and 0 are one place.
        for (double *d : {&g.latMin, &g.latMax, &g.lonMin, &g.lonMax, &g.gridXMin, &g.gridXMax,
                          &g.gridYMin, &g.gridYMax, &g.gridXPixel, &g.gridYPixel, &p.pixelSizeLon,
                          &p.pixelSizeLat, &p.falseEasting, &p.falseNorthing, &p.majorAxis,
                          &p.minorAxis, &p.centreLat, &p.centreLon, &p.stdParallel1, &p.stdParallel2})
            *d += 0.0;
        std::snprintf(line, sizeof line,
                      "%d: sds %d %d size %d %d box %.17g %.17g %.17g %.17g %s frame %.17g "
                      "%.17g %.17g %.17g cells %.17g %.17g code %d %d %.17g %.17g %.17g %.17g "
                      "%.17g %.17g %.17g %.17g %.17g %.17g transforms %p %p\n",
                      i, g.latSds, g.lonSds, g.setWidth, g.setHeight, g.latMin, g.latMax,
                      g.lonMin, g.lonMax, g.projName ? g.projName : "-", g.gridXMin, g.gridXMax,
                      g.gridYMin, g.gridYMax, g.gridXPixel, g.gridYPixel, p.code, p.rowsJustify,
                      p.pixelSizeLon, p.pixelSizeLat, p.falseEasting, p.falseNorthing,
                      p.majorAxis, p.minorAxis, p.centreLat, p.centreLon, p.stdParallel1,
                      p.stdParallel2, reinterpret_cast<void *>(g.gridForward),
                      reinterpret_cast<void *>(g.gridInverse));
        s += line;
    }
    // A data set without a record is placed on the first.
    for (int p = 0; p < CONTENT_SLOTS && HDFFILE.line[p]; p++)
        s += std::to_string(std::max<int>(HDFFILE.geoRecord[p], 0)) + " ";
    return s;
}

// The keys a grid cannot be placed without.
bool grid_key(const std::string &key) {
    static const std::set<std::string> keys = {"UpperLeftPointMtrs", "LowerRightMtrs",
                                               "ProjParams", "Projection", "XDim", "YDim"};
    return keys.count(key) > 0;
}

// Damage that leaves no number where the set-up reads one.
bool always_refused(const MetadataValue &v, MetadataDamage kind, bool geographic) {
    if (!grid_key(v.key)) return false;
    switch (kind) {
        case MetadataDamage::Letters:
        case MetadataDamage::Blanks:
        case MetadataDamage::SwappedCorners: return true;
        // A grid without sizes takes its data sets' sizes.
        case MetadataDamage::Missing: return v.key != "XDim" && v.key != "YDim" && !(geographic && v.key == "ProjParams");
        case MetadataDamage::Huge: return v.key == "XDim" || v.key == "YDim";
        case MetadataDamage::Negative:
            return v.key == "XDim" || v.key == "YDim" || (v.key == "ProjParams" && v.element == 0);
    }
    return false;
}

class GridMetadataDamage : public GranuleTest {
protected:
    void SetUp() override {
        GranuleTest::SetUp();
        use_test_tmp_dir();
    }

    // Opens `file` as the read-files window does; what the set-up said.
    static std::string open(const std::string &file) {
        return modis_test::stdout_of([&] { open_granule(file); });
    }

    struct Subject {
        std::string file;    // its name gives the product
        bool swath;          // positions from its data sets
        bool geographic;     // a GCTP_GEO grid: ProjParams may be left out
        std::set<std::string> keys;  // the keys damaged; all when empty
        std::string before;          // only values before this text when given
    };

    // Every damage of every value of the subject's metadata against the sound set-up.
    void check(const Subject &s) {
        const std::string bytes = gryvane_test::read_file(s.file);
        ASSERT_FALSE(bytes.empty()) << s.file;
        const std::string base = s.file.substr(s.file.rfind('/') + 1);
        std::string said = open(s.file);
        ASSERT_TRUE(gryvane::geolocation_refusal.empty()) << s.file << "\n" << said;
        const std::string sound = set_up_records();
        ASSERT_GT(GRID_SWATH_NB, 0) << s.file;
        const std::vector<MetadataValue> values = gryvane_test::struct_metadata_values(bytes);
        ASSERT_FALSE(values.empty()) << s.file;
        int made = 0, refused = 0;
        const size_t end = s.before.empty() ? bytes.size() : bytes.find(s.before);
        for (const MetadataValue &v : values) {
            if ((!s.keys.empty() && !s.keys.count(v.key)) || v.at > end) continue;
            for (MetadataDamage kind : gryvane_test::kMetadataDamages) {
                const std::string mutant = gryvane_test::damage_struct_metadata(bytes, v, kind);
                if (mutant.empty()) continue;
                const std::string what = base + ": " + v.group + " " + v.key +
                                         (v.element >= 0 ? "[" + std::to_string(v.element) + "]" : "") +
                                         " " + gryvane_test::damage_name(kind) + " \"" +
                                         bytes.substr(v.at, v.length) + "\"";
                SCOPED_TRACE(what);
                // A directory of its own: the name gives the product, and a set-up of a name
                // already set up would keep the records.
                const std::string dir = path("m" + std::to_string(made++));
                mkdir(dir.c_str(), 0755);
                const std::string file = dir + "/" + base;
                gryvane_test::write_file(file, mutant);
                modis_test::reset_granule_records();
                said = open(file);
                const std::string refusal = gryvane::geolocation_refusal;
                if (!refusal.empty()) {
                    refused++;
                    EXPECT_FALSE(s.swath) << refusal;
                    EXPECT_EQ(refusal.rfind("Damaged grid metadata in " + file + ": ", 0), 0u) << refusal;
                    // The message names the field (a corner's also the other corner).
                    if (v.key != "GROUP" && v.key != "END_GROUP") {
                        EXPECT_NE(refusal.find(v.key), std::string::npos) << refusal;
                    }
                    EXPECT_NE(said.find(refusal), std::string::npos) << said;
                } else {
                    EXPECT_FALSE(always_refused(v, kind, s.geographic)) << said;
                    // A sign changed may leave a grid as plausible as the sound one (a tile
                    // reaching south of the equator, a map centred on another latitude).
                    if (kind != MetadataDamage::Negative) {
                        EXPECT_EQ(set_up_records(), sound) << said;
                    }
                }
                SDEND_ALL();
                unlink(file.c_str());
                rmdir(dir.c_str());
            }
        }
        EXPECT_GT(made, 20) << s.file;
        if (!s.swath) {
            EXPECT_GT(refused, made / 4) << s.file;
        }
        std::printf("%s: %d damaged files, %d refused\n", base.c_str(), made, refused);
    }

    // A grid file written by the HDF-EOS library.
    static std::string write_grid(const std::string &name, const std::vector<std::string> &grid) {
        const std::string file = path(name);
        std::vector<std::string> args = {file};
        args.insert(args.end(), grid.begin(), grid.end());
        gryvane_test::ChildOptions o;
        o.args = args;
        const gryvane_test::ChildResult r = gryvane_test::run_child(GRYVANE_GRID_WRITER, o);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return file;
    }
};

TEST_F(GridMetadataDamage, SinusoidalTileIsRefusedOrSetUpAsSound) {
    check({write_grid("MOD09A1.A2004001.h18v05.005.2004010000000.hdf",
                      {"MOD_Grid_500m_Surface_Reflectance", "SNSOID", "48", "48", "0",
                       "4447802.078667", "1111950.519667", "3335851.559000",
                       "6371007.181,0,0,0,0,0,0,0,0,0,0,0,0", "sur_refl_b01,sur_refl_b02"}),
           false, false, {}, ""});
}

TEST_F(GridMetadataDamage, IntegerizedSinusoidalTileIsRefusedOrSetUpAsSound) {
    check({write_grid("MOD12Q1.A2001001.h18v05.004.2004010000000.hdf",
                      {"MOD12Q1", "ISINUS", "48", "48", "0", "4447802.078667", "1111950.519667",
                       "3335851.559000", "6371007.181,0,0,0,0,0,0,0,86400,0,1,0,0",
                       "Land_Cover_Type_1"}),
           false, false, {}, ""});
}

TEST_F(GridMetadataDamage, GeographicGridIsRefusedOrSetUpAsSound) {
    check({write_grid("MOD08_M3.A2004001.005.2004010000000.hdf",
                      {"mod08", "GEO", "36", "18", "-180000000", "90000000", "180000000",
                       "-90000000", "-", "Cloud_Fraction_Mean"}),
           false, true, {}, ""});
}

TEST_F(GridMetadataDamage, RealSeaIceGridsAreRefusedOrSetUpAsSound) {
    const std::string file = path("MOD29E1D_2000_02_24.EXAMPLE.hdf");
    gryvane_test::write_file(file, gryvane_test::read_file(kRealIce));
    check({file, false, false, {}, ""});
}

TEST_F(GridMetadataDamage, RealSwathIsNeverRefusedForItsMetadata) {
    const std::string file = path("MOD04_L2.A2021213.0005.061.2021269031524.hdf");
    gryvane_test::write_file(file, gryvane_test::read_file(kRealSwath));
    // Its dimensions, geolocation fields and first data field (the other fields are alike).
    check({file, true, false, {}, "OBJECT=DataField_2"});
}

}  // namespace
