// Mosaics of consecutive granules of one pass, north to south: every cell of a mosaic is
// the cell of the single export of the first granule whose own pixels cover it, and a
// cell that only a granule's bottom-pixel filler reached holds the first such filler's
// value. Checked for RGB, simple-log (SPEC) RGB and data-set mosaics, as plane files and
// HDF, on LINEAR, SINUSOIDAL and a polar map.
#include "batch_fixture.h"
#include "support/modis_fixtures.h"
#include "support/orbit_granules.h"
#include "support/tiff_pixels.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace gryvane_test;

namespace {

const char *const kTimes[3] = {"1200", "1205", "1210"};

struct Map {
    const char *name;
    std::string geometry;  // the SET_PROJECTION_TO_GEOMETRY options
    OrbitGranule middle;   // the middle granule of the pass
    int width, height;
};

class GranuleSequence : public BatchChild {
protected:
    // Three consecutive granules round `middle`, as level-1B granules (each of its own
    // brightness) and as data-set swaths holding each pixel's row + 1.
    void write_pass(const OrbitGranule &middle) {
        in_ = test_root() + "/in";
        make_dirs(in_ + "/l1b"), make_dirs(in_ + "/l2");
        const std::vector<OrbitGranule> pass = pass_granules(middle, -1, 3);
        for (int k = 0; k < 3; k++) {
            LatticeGranuleOptions o = orbit_level1b_options(pass[size_t(k)], std::string("A2003001.") + kTimes[k] + ".005");
            o.dn = o.brightDn = uint16_t(1200 + 1500 * k);
            o.withAngleGrids = true;  // the corrections of the linear mode need them
            write_lattice_granule(in_ + "/l1b", o);
            write_orbit_swath(in_ + "/l2", std::string("SEQ.A2003001.") + kTimes[k], pass[size_t(k)]);
        }
    }
    std::string l1b(int k) const { return in_ + "/l1b/MOD021KM.A2003001." + kTimes[k] + ".005.hdf"; }
    std::string l2(int k) const { return in_ + "/l2/SEQ.A2003001." + std::string(kTimes[k]) + ".hdf"; }
    std::string in_;
};

// A mosaic line: `command` for the files `input`, the filler and (of a composite) the RGB mode
// set on the line.
std::string mosaic_line(const std::string &input, const std::string &command, const std::string &name,
                        int filler, const char *mode) {
    std::string line = "SET_INPUT_HDF_FILE " + input + "\n" + command + " FileName=" + name +
                       " ClearFile=YES BottomPixelFiller=" + std::to_string(filler);
    // Only the composite's mosaics take an RGB mode.
    if (command.find("SDS") != std::string::npos) line += " SDSName=\"Row\" Scaling=NONE";
    else line += std::string(" RGBMode=") + mode;
    if (command.find("HDF") != std::string::npos) line += " OUTPUTSDSname=\"seq\"";
    return line + "\n";
}

// The mosaic the single exports make: per cell the first granule's own pixel (`own`, the
// exports without filler), else the first granule's filler cell (`filled`), else empty.
std::string expected_mosaic(const std::vector<std::string> &own, const std::vector<std::string> &filled,
                            size_t valueSize) {
    const std::string empty(valueSize, '\0');
    std::string out = own[0];
    for (size_t c = 0; c < out.size(); c += valueSize) {
        std::string v = empty;
        for (const std::vector<std::string> *singles : {&own, &filled}) {
            for (const std::string &s : *singles)
                if (s.compare(c, valueSize, empty) != 0) {
                    v = s.substr(c, valueSize);
                    break;
                }
            if (v != empty) break;
        }
        out.replace(c, valueSize, v);
    }
    return out;
}

// Cells where the mosaic differs from the expected one, and how many of them hold the value
// of an earlier granule's filler cell.
struct Difference {
    int cells = 0, filler = 0;
};
Difference difference(const std::string &mosaic, const std::string &expected, const std::vector<std::string> &own,
                      const std::vector<std::string> &filled, size_t valueSize) {
    Difference d;
    if (mosaic.size() != expected.size()) return {-1, -1};
    for (size_t c = 0; c < mosaic.size(); c += valueSize) {
        if (mosaic.compare(c, valueSize, expected, c, valueSize) == 0) continue;
        d.cells++;
        for (size_t k = 0; k < filled.size(); k++)
            if (own[k].compare(c, valueSize, std::string(valueSize, '\0')) == 0 &&
                filled[k].compare(c, valueSize, mosaic, c, valueSize) == 0) {
                d.filler++;
                break;
            }
    }
    return d;
}

std::string hdf_values(const std::string &path, const std::string &name) {
    const HdfArray a = read_sds(path, name);
    return std::string(a.bytes.begin(), a.bytes.end());
}

TEST_F(GranuleSequence, MosaicCellsAreTheFirstCoveringGranulesOwnPixels) {
    const Map maps[] = {
        {"LINEAR", "ProjectionTo=LINEAR LatitudeMinTo=-30 LatitudeMaxTo=30 LongitudeMinTo=0 LongitudeMaxTo=40",
         orbit_granule(0, 20, false), 160, 240},
        {"SINUSOIDAL", "ProjectionTo=SINUSOIDAL LatitudeMinTo=-30 LatitudeMaxTo=30 LongitudeMinTo=0 LongitudeMaxTo=40",
         orbit_granule(0, 20, false), 160, 240},
        {"POLAR", "ProjectionTo=LAMBERT CenterLatitudeTo=90 CenterLongitudeTo=0 LatitudeMinTo=45 LatitudeMaxTo=90 "
                  "LongitudeMinTo=-180 LongitudeMaxTo=180",
         orbit_granule(72, 0, false), 200, 200},
    };
    struct Kind {
        const char *name, *command, *mode;
        bool sds;
        int filler;
    };
    const Kind kinds[] = {{"rgb", "CREATE_MODIS_RGB_MOSAIC", "LINEAR", false, 0},
                          {"spec", "CREATE_MODIS_RGB_MOSAIC", "SPEC", false, 0},
                          {"rgbfill3", "CREATE_MODIS_RGB_MOSAIC", "LINEAR", false, 3},
                          {"sds", "CREATE_MODIS_SDS_MOSAIC", "LINEAR", true, 0}};
    for (const Map &m : maps) {
        SCOPED_TRACE(m.name);
        write_pass(m.middle);
        const std::string out = test_root() + "/out_" + m.name;
        make_dirs(out);
        std::string file = "VERBOSE\nSET_OUTPUT_DIRECTORY " + out + "\nSET_PROJECTION_TO_GEOMETRY " + m.geometry +
                           " WidthTo=" + std::to_string(m.width) + " HeightTo=" + std::to_string(m.height) + "\n";
        for (const Kind &k : kinds) {
            const std::string all = k.sds ? in_ + "/l2/SEQ.A2003001.*.hdf" : in_ + "/l1b/MOD021KM*.hdf";
            const std::string hdfCommand = k.sds ? "CREATE_MODIS_SDS_HDF_MOSAIC" : "CREATE_MODIS_RGB_HDF_MOSAIC";
            file += mosaic_line(all, k.command, k.name, k.filler, k.mode);
            if (k.filler == 0) file += mosaic_line(all, hdfCommand, std::string(k.name) + ".hdf", 0, k.mode);
            for (int g = 0; g < 3; g++) {
                const std::string one = k.sds ? l2(g) : l1b(g);
                const std::string single = std::string(k.name) + "_" + std::to_string(g);
                file += mosaic_line(one, k.command, single, k.filler, k.mode);
                file += mosaic_line(one, k.command, single + "_own", -1, k.mode);
            }
        }
        const ChildResult r = run_file(file);
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
        for (const Kind &k : kinds) {
            SCOPED_TRACE(k.name);
            // Plane files of one colour (or the data set's), the HDF data set beside them.
            const std::vector<std::pair<std::string, std::string>> planes =
                k.sds ? std::vector<std::pair<std::string, std::string>>{{"", "seq"}}
                      : std::vector<std::pair<std::string, std::string>>{
                            {".R", "(Red)_seq"}, {".G", "(Green)_seq"}, {".B", "(Blue)_seq"}};
            const size_t valueSize = k.sds ? 2 : 1;
            for (const auto &[suffix, dataSet] : planes) {
                SCOPED_TRACE(suffix);
                std::vector<std::string> own, filled;
                for (int g = 0; g < 3; g++) {
                    const std::string single = out + "/" + k.name + "_" + std::to_string(g);
                    filled.push_back(read_file(single + suffix));
                    own.push_back(read_file(single + "_own" + suffix));
                    ASSERT_EQ(own.back().size(), size_t(m.width) * m.height * valueSize);
                    ASSERT_EQ(filled.back().size(), own.back().size());
                }
                const std::string expected = expected_mosaic(own, filled, valueSize);
                // The granules meet: each one's own pixels are taken somewhere the one
                // before it reached with its filler.
                for (int g = 1; g < 3; g++) {
                    int seam = 0;
                    for (size_t c = 0; c < expected.size(); c += valueSize)
                        seam += own[size_t(g)].compare(c, valueSize, std::string(valueSize, '\0')) != 0 &&
                                own[size_t(g - 1)].compare(c, valueSize, std::string(valueSize, '\0')) == 0 &&
                                filled[size_t(g - 1)].compare(c, valueSize, std::string(valueSize, '\0')) != 0;
                    EXPECT_GT(seam, 20) << "granule " << g;
                }
                const std::string mosaic = read_file(out + "/" + k.name + suffix);
                const Difference raw = difference(mosaic, expected, own, filled, valueSize);
                EXPECT_EQ(raw.cells, 0) << raw.filler << " of them hold an earlier granule's filler";
                if (std::string(k.mode) == "SPEC") {
                    // Simple-log cells hold data exactly where the linear mosaic's do.
                    const std::string linear = read_file(out + "/rgb" + suffix);
                    int other = 0;
                    for (size_t c = 0; c < mosaic.size() && mosaic.size() == linear.size(); c++)
                        other += (mosaic[c] == 0) != (linear[c] == 0);
                    EXPECT_EQ(other, 0) << "cells with data in one mode only";
                }
                if (k.filler != 0) continue;
                const Difference hdf = difference(hdf_values(out + "/" + k.name + ".hdf", dataSet), expected, own,
                                                  filled, valueSize);
                EXPECT_EQ(hdf.cells, 0) << hdf.filler << " of them hold an earlier granule's filler (HDF)";
            }
        }
    }
}

// A single simple-log image leaves the cells its swath does not reach at the background
// colour, as the other modes do.
TEST_F(GranuleSequence, SimpleLogImageTakesTheBackgroundColour) {
    write_pass(orbit_granule(0, 20, false));
    const std::string out = test_root() + "/out";
    make_dirs(out);
    const ChildResult r = run_file(
        "SET_OUTPUT_DIRECTORY " + out + "\nSET_INPUT_HDF_FILE " + l1b(1) +
        "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=-15 LatitudeMaxTo=15 LongitudeMinTo=0 "
        "LongitudeMaxTo=40 WidthTo=160 HeightTo=120\nSET_IMAGE_BACKGROUND Color=WHITE\n"
        "CREATE_MODIS_GEOTIFF_IMAGE FileName=linear.tif RGBMode=LINEAR\n"
        "CREATE_MODIS_GEOTIFF_IMAGE FileName=spec.tif RGBMode=SPEC\n");
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const RgbPixels linear = read_tiff_rgb(out + "/linear.tif"), spec = read_tiff_rgb(out + "/spec.tif");
    ASSERT_EQ(linear.rgb.size(), size_t(160 * 120 * 3));
    ASSERT_EQ(spec.rgb.size(), linear.rgb.size());
    const std::vector<int> white{255, 255, 255};
    int outside = 0, differ = 0;
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 160; x++) {
            const bool empty = linear.at(x, y) == white;
            outside += empty;
            differ += empty != (spec.at(x, y) == white);
        }
    EXPECT_GT(outside, 2000);  // the swath leaves both sides of the box
    EXPECT_LT(outside, 160 * 120 - 2000);
    EXPECT_EQ(differ, 0);
}

// A LINEAR mosaic of consecutive granules round their joins, cells about the pixels' size:
// all but a few cells in ten thousand inside the pass hold one of their four nearest pixels
// of the whole pass, and none a pixel farther away than the pixel spacing (a granule's edge
// pixels repeated past its end took the next granule's first row: 0.4 % of the cells). Judged on the pass's own geolocation, the
// granules' rows one after the other.
TEST_F(GranuleSequence, LinearMosaicTakesNoPixelPastAGranulesEnd) {
    const std::string in = test_root() + "/pass", out = test_root() + "/passout";
    make_dirs(in), make_dirs(out);
    const std::vector<OrbitGranule> pass = pass_granules(orbit_granule(0, 20, false), -1, 3);
    std::string lat, lon;
    int columns = 0, rows = 0;
    for (int k = 0; k < 3; k++) {
        const OrbitSwathFiles f = write_orbit_swath(in, std::string("SEQ.A2003001.") + kTimes[k], pass[size_t(k)], 0, rows);
        lat += read_file(f.latRaw), lon += read_file(f.lonRaw);
        columns = f.columns, rows += f.rows;
    }
    write_file(in + "/lat.raw", lat), write_file(in + "/lon.raw", lon);
    std::string cmd = "SET_OUTPUT_DIRECTORY " + out +
                      "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=-20 LatitudeMaxTo=20 "
                      "LongitudeMinTo=0 LongitudeMaxTo=40 WidthTo=400 HeightTo=400\nSET_INPUT_HDF_FILE " + in +
                      "/SEQ.A2003001.*.hdf\n";
    for (const char *field : {"Column", "Row"})
        cmd += std::string("CREATE_MODIS_SDS_MOSAIC FileName=") + field + " ClearFile=YES SDSName=\"" + field +
               "\" Scaling=NONE CreateGEOTIFF=YES\n";
    const ChildResult r = run_file(cmd);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    // The mosaics' own values (the raw planes, rows from the south) on the grid their
    // pictures declare.
    for (const char *field : {"Column", "Row"}) {
        ChildOptions t;
        t.args = {"-c",
                  "import sys, numpy as np\nfrom osgeo import gdal\n"
                  "p = gdal.Open(sys.argv[1])\n"
                  "v = np.fromfile(sys.argv[2], '<u2').reshape(p.RasterYSize, p.RasterXSize)[::-1]\n"
                  "d = gdal.GetDriverByName('GTiff').Create(sys.argv[3], p.RasterXSize, p.RasterYSize, 1, gdal.GDT_UInt16)\n"
                  "d.SetGeoTransform(p.GetGeoTransform()); d.SetProjection(p.GetProjection())\n"
                  "d.GetRasterBand(1).WriteRaster(0, 0, p.RasterXSize, p.RasterYSize, np.ascontiguousarray(v).tobytes())\n",
                  out + "/" + field + ".tif", out + "/" + field, out + "/" + field + "_values.tif"};
        const ChildResult c = run_child("/usr/bin/python3", t);
        ASSERT_EQ(c.exitStatus, 0) << c.err;
    }
    ChildOptions o;
    o.args = {GRYVANE_SOURCE_DIR "/tests/support/nearest_reference.py", in + "/lat.raw", in + "/lon.raw",
              std::to_string(columns), std::to_string(rows), out + "/Column_values.tif", out + "/Row_values.tif", "1",
              "index"};
    const ChildResult ref = run_child("/usr/bin/python3", o);
    int inside = 0;
    double nearest = 0, four = 0, empty = 1, ratio = 0, within = 0, far = 1;
    ASSERT_EQ(std::sscanf(ref.out.c_str(), "inside=%d nearest=%lf four=%lf empty=%lf ratio=%lf within=%lf far=%lf",
                          &inside, &nearest, &four, &empty, &ratio, &within, &far),
              7)
        << ref.out << ref.err;
    std::printf("pass mosaic: inside %d nearest %.4f four %.4f empty %.4f within %.4f far %.4f\n", inside, nearest,
                four, empty, within, far);
    EXPECT_GT(inside, 50000);
    EXPECT_GE(four, 0.999);
    EXPECT_LE(empty, 0.01);
    EXPECT_EQ(far, 0);
}

}  // namespace
