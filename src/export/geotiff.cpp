// GeoTIFF files: the TIFF directory, the GeoKeys of the output map and their listing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <tiffio.h>

#include "app/app.h"
#include "app/display.h"
#include "export/export.h"
#include "export/temp_output.h"
#include "modis/modis.h"
#include "proj/proj.h"

// Writes an image as a GeoTIFF and can then print a text listing of the same georeferencing.
// write_GEOTIFF_file looks up the output projection in TRANSLATEMODELS, has SetUpTIFFDirectory
// derive tie point and pixel scale, collects the keys in a GeoKeys object, writes scanlines and
// then keys into a temporary file, and commits that to the requested path. The numbers used on the
// way also go into the global PRINT_GEOTIFF. add_GeoTiff_info reads them from there, so it has to
// run after the write it describes and before the next one.
const TranslateModel TRANSLATEMODELS[12] = {
    {"LINEAR", "CT_Equirectangular", 17},
    {"Equirectangular", "CT_Equirectangular", 17},
    {"Azimuthal Equidistant", "CT_AzimuthalEquidistant", 12},
    {"LAMBERT Azimuthal equal area", "CT_LambertAzimEqualArea", 10},
    {"MILLER Cylindrical", "CT_MillerCylindrical", 20},
    {"Orthographic", "CT_Orthographic", 21},
    {"ROBINSON", "CT_Robinson", 23},
    {"Sinusoidal", "CT_Sinusoidal", 24},
    {"VAN DER GRINTEN", "CT_VanDerGrinten", 25},
    {"UTM", "CT_TransverseMercator", 1},
    {"MERCATOR", "CT_Mercator", 7},
    {"*", "", 0},
};

// A row holds a system name with its first and last code, both inclusive; the '*' row ends the
// table. The WGS 84 row runs from 32601 to 32760, which covers the north zones 32601 to 32660, the
// south zones 32701 to 32760 and a gap between them that pcs_name leaves unnamed.
const PcsZone PCS_ZONE[46] = {
    {"PCS_Adindan_UTM_zone_37N", 20137, 20138},   {"PCS_Ain_el_Abd_UTM_zone_37N", 20437, 20439},
    {"PCS_Afgooye_UTM_zone_38N", 20538, 20539},   {"PCS_Aratu_UTM_zone_22S", 20822, 20824},
    {"PCS_Batavia_UTM_zone_48S", 21148, 21150},   {"PCS_Bogota_UTM_zone_17N", 21817, 21818},
    {"PCS_Camacupa_UTM_32S", 22032, 22033},       {"PCS_Carthage_UTM_zone_32N", 22332, 22332},
    {"PCS_Corrego_Alegre_UTM_23S", 22523, 22524}, {"PCS_Douala_UTM_zone_32N", 22832, 22832},
    {"PCS_ED50_UTM_zone_28N", 23028, 23038},      {"PCS_Fahud_UTM_zone_39N", 23239, 23240},
    {"PCS_Garoua_UTM_zone_33N", 23433, 23433},    {"PCS_ID74_UTM_zone_46N", 23846, 23853},
    {"PCS_Indian_1954_UTM_47N", 23947, 23948},    {"PCS_Indian_1975_UTM_47N", 24047, 24048},
    {"PCS_Jamaica_1875_Old_Grid", 24100, 24100},  {"PCS_JAD69_Jamaica_Grid", 24200, 24200},
    {"PCS_Kertau_UTM_zone_47N", 24547, 24548},    {"PCS_La_Canoa_UTM_zone_20N", 24720, 24721},
    {"PCS_PSAD56_UTM_zone_18N", 24818, 24821},    {"PCS_Lome_UTM_zone_31N", 25231, 25231},
    {"PCS_Malongo_1987_UTM_32S", 25932, 25932},   {"PCS_Massawa_UTM_zone_37N", 26237, 26237},
    {"PCS_Minna_UTM_zone_31N", 26331, 26332},     {"PCS_Mhast_UTM_zone_32S", 26432, 26432},
    {"PCS_M_poraloko_UTM_32N", 26632, 26632},     {"PCS_NAD27_UTM_zone_3N", 26703, 26722},
    {"PCS_NAD83_UTM_zone_3N", 26903, 26923},      {"PCS_Nahrwan_1967_UTM_38N", 27038, 27040},
    {"PCS_Naparima_UTM_20N", 27120, 27120},       {"PCS_Datum_73_UTM_zone_29N", 27429, 27429},
    {"PCS_Point_Noire_UTM_32S", 28232, 28232},    {"PCS_SAD69_UTM_zone_18N", 29118, 29122},
    {"PCS_Sapper_Hill_UTM_20S", 29220, 29221},    {"PCS_Sudan_UTM_zone_35N", 29635, 29636},
    {"PCS_Tananarive_UTM_38S", 29738, 29739},     {"PCS_Timbalai_1948_UTM_49N", 29849, 29850},
    {"PCS_TC_1948_UTM_zone_39N", 30339, 30340},   {"PCS_Nord_Sahara_UTM_29N", 30729, 30732},
    {"PCS_Yoff_UTM_zone_28N", 31028, 31028},      {"PCS_Zanderij_UTM_zone_21N", 31121, 31121},
    {"PCS_WGS72_UTM_zone_1N", 32201, 32360},      {"PCS_WGS72BE_UTM_zone_1N", 32401, 32560},
    {"PCS_WGS84_UTM_zone_1N", 32601, 32760},      {"*", 0, 0},
};

// Filled in steps: write_GEOTIFF_file sets row, SetUpTIFFDirectory the size, scale and tie point,
// SetUpGeoKeys the projection values. A row of -1 marks a projection that has no usable entry in
// TRANSLATEMODELS.
GeoTiffSummary PRINT_GEOTIFF;

// The start values are static.
void STR_geotiffWrite() {}

namespace {

// As centre latitude or longitude in paramsTO this value means "not given", and SetUpGeoKeys takes
// the centre from GEOMETRY instead. utm_zone tests the zone for the same number.
constexpr double kAuto = 8421.0;
constexpr double kPi180 = 3.14159265358979323846 / 180.0;

// Tags and key numbers of the GeoTIFF format. The keys go straight to libtiff: a GeoTIFF
// library would bring a projection database and its network stack into every start of
// the program, about 20 ms before the first command runs.
constexpr ttag_t kTagPixelScale = 33550, kTagTiePoints = 33922, kTagKeyDirectory = 34735,
                 kTagDoubleParams = 34736, kTagAsciiParams = 34737;
// Sixteen bits wide because these numbers go unchanged into the key directory, which is an array
// of shorts.
enum GeoKey : uint16_t {
    GTModelTypeGeoKey = 1024, GTRasterTypeGeoKey = 1025, GTCitationGeoKey = 1026,
    GeographicTypeGeoKey = 2048, GeogGeodeticDatumGeoKey = 2050, GeogLinearUnitsGeoKey = 2052,
    GeogAngularUnitsGeoKey = 2054, GeogEllipsoidGeoKey = 2056, GeogSemiMajorAxisGeoKey = 2057,
    GeogSemiMinorAxisGeoKey = 2058, ProjectedCSTypeGeoKey = 3072, ProjectionGeoKey = 3074,
    ProjCoordTransGeoKey = 3075, ProjLinearUnitsGeoKey = 3076, ProjStdParallel1GeoKey = 3078,
    ProjNatOriginLongGeoKey = 3080, ProjNatOriginLatGeoKey = 3081, ProjFalseEastingGeoKey = 3082,
    ProjFalseNorthingGeoKey = 3083, ProjCenterLongGeoKey = 3088, ProjCenterLatGeoKey = 3089,
    ProjScaleAtNatOriginGeoKey = 3092,
};
// KvUserDefined as the value of a key says that no registered code applies and that further keys
// carry the definition.
constexpr uint16_t ModelTypeProjected = 1, RasterPixelIsPoint = 2, KvUserDefined = 32767,
                   Linear_Meter = 9001, Angular_Degree = 9102, CT_TransverseMercator = 1;

// The GeoTIFF tags, declared on each file before they are set.
bool declare_geotiff_tags(TIFF *tif) {
    // The two -1 counts mean variable length. The sixth value, 1, lets a tag be set after image
    // data has been written; the keys depend on it, since they are set after the scanlines. The
    // seventh says whether TIFFSetField takes a count before the data: yes for the number arrays,
    // no for the ASCII tag, which ends at its null.
    static const TIFFFieldInfo kFields[] = {
        {kTagPixelScale, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("GeoPixelScale")},
        {kTagTiePoints, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("GeoTiePoints")},
        {kTagKeyDirectory, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char *>("GeoKeyDirectory")},
        {kTagDoubleParams, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char *>("GeoDoubleParams")},
        {kTagAsciiParams, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char *>("GeoASCIIParams")},
    };
    // TIFFMergeFieldInfo returns 0 on success. Without this step TIFFSetField would reject the
    // tags as unknown.
    return TIFFMergeFieldInfo(tif, kFields, sizeof kFields / sizeof kFields[0]) == 0;
}

// The GeoKeys of one file. Written as the format lays them out: a directory of version
// 1.1.0 listing the keys by number, single shorts held in it, doubles in the order they
// were set, texts one after another, each closed by '|'.
class GeoKeys {
public:
    // Replaces whatever the key held. The overloads take a uint16_t or a double, so a plain int
    // argument would be ambiguous; callers cast or write 0.0.
    void set(GeoKey id, uint16_t value) { at(id) = Key{id, Short, value, 0, {}}; }
    // A key set as a double for the first time gets a new slot at the end of doubles_; setting it
    // again overwrites that slot, so indexes handed out earlier stay valid.
    void set(GeoKey id, double value) {
        Key &k = at(id);
        // The index is taken before push_back and therefore names the slot about to be added. The
        // reference k survives, because only doubles_ grows here, not keys_.
        if (k.type != Double) k = Key{id, Double, 0, doubles_.size(), {}}, doubles_.push_back(0);
        doubles_[k.index] = value;
    }
    // The text is kept without its closing '|', which write adds. A '|' inside the text would look
    // like its end to a reader.
    void set(GeoKey id, const std::string &text) { at(id) = Key{id, Text, 0, 0, text}; }

    // Turns the collected keys into the three key tags and returns false as soon as libtiff
    // refuses one. Nothing reaches the disk here: the tags become part of the directory that the
    // later flush writes.
    bool write(TIFF *tif) const {
        std::vector<Key> keys = keys_;
        // The format wants the keys in ascending order. Sorting a copy lets callers set them in
        // whatever order suits them; the doubles stay in place, since the entries refer to them by
        // index.
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.id < b.id; });
        // The header is four shorts: 1, 1, 0 for the version and the number of keys. Four more
        // shorts follow per key: number, tag holding the value, count, and value or offset.
        std::vector<uint16_t> directory = {1, 1, 0, uint16_t(keys.size())};
        std::string texts;
        for (const Key &k : keys) {
            switch (k.type) {
                // Tag 0 says that the fourth short is the value itself.
                case Short: directory.insert(directory.end(), {k.id, 0, 1, k.value}); break;
                case Double:
                    // The value lives in the doubles tag, and the fourth short is its index there,
                    // not a byte offset.
                    directory.insert(directory.end(),
                                     {k.id, uint16_t(kTagDoubleParams), 1, uint16_t(k.index)});
                    break;
                case Text:
                    // The count includes the closing '|', and the offset is the length of the
                    // texts collected so far, so it must be read before the text is appended. A
                    // first text of 12 characters gets count 13 and offset 0; a second one would
                    // start at 13.
                    directory.insert(directory.end(), {k.id, uint16_t(kTagAsciiParams),
                                                       uint16_t(k.text.size() + 1),
                                                       uint16_t(texts.size())});
                    texts += k.text + '|';
                    break;
            }
        }
        // The count is passed as an int ahead of the array, as the tag's declaration with a passed
        // count requires.
        if (TIFFSetField(tif, kTagKeyDirectory, int(directory.size()), directory.data()) != 1)
            return false;
        // A file may have no doubles at all, as with a UTM zone that has a registered code; the
        // tag is then left out.
        if (!doubles_.empty() &&
            TIFFSetField(tif, kTagDoubleParams, int(doubles_.size()), doubles_.data()) != 1)
            return false;
        return texts.empty() || TIFFSetField(tif, kTagAsciiParams, texts.c_str()) == 1;
    }

private:
    enum Type { Short, Double, Text };
    struct Key {
        uint16_t id = 0;
        Type type = Short;
        uint16_t value = 0;
        size_t index = 0;  // into the doubles
        std::string text;
    };
    // Returns the entry for the key, adding an empty one when it is missing, so a key number
    // occurs once at most. The reference holds until the next call that adds a key, because keys_
    // may then move.
    Key &at(GeoKey id) {
        for (Key &k : keys_)
            if (k.id == id) return k;
        keys_.push_back(Key{id, Short, 0, 0, {}});
        return keys_.back();
    }
    std::vector<Key> keys_;
    // Never reordered or shortened, since Key::index points into it.
    std::vector<double> doubles_;
};

// Robinson is left out: the GCTP Robinson that our maps use is about 1.16 times the one
// GIS readers apply for CT_Robinson, so a file would be placed wrongly.
bool writable_code(int code) { return code != 20; }

// Finds the table row whose name equals the name of the output projection, ignoring case, or -1.
// The row number serves twice: for the transform code and, kept in PRINT_GEOTIFF, for the names in
// the listing.
int tranlateprojectionindex() {
    const char *name = projection_name(paramsTO.code);
    if (!writable_code(paramsTO.code)) return -1;
    for (int i = 0; TRANSLATEMODELS[i].name[0] != '*'; i++)
        if (strcasecmp(TRANSLATEMODELS[i].name, name) == 0) return i;
    return -1;
}

// Gives the coordinate transformation code for the ProjCoordTrans key, or -1 where
// tranlateprojectionindex finds no row.
int tranlateprojection() {
    const int row = tranlateprojectionindex();
    return row < 0 ? -1 : TRANSLATEMODELS[row].code;
}

// The earth the map was built on, whatever the record holds now.
double semi_major() { return gryvane::output_earth().semiMajor; }
double semi_minor() {
    // A semi-minor axis of 1 or less, such as 0, counts as not set, and the earth is then a sphere
    // of the semi-major axis.
    const double b = gryvane::output_earth().semiMinor;
    return b > 1 ? b : semi_major();
}

// The result is signed: its users read a negative zone as south and take the absolute value as the
// zone number.
int utm_zone() { return paramsTO.utmZone == 8421 ? COMPUTE_UTM_ZONE() : paramsTO.utmZone; }

// Spheroid codes 8 (GRS 1980) and 12 (WGS 84) share the WGS 84 zones, 5 is WGS 72.
std::string build_DATUM(int datum, int zone) {
    const char *family = datum == 8 || datum == 12 ? "WGS84" : datum == 5 ? "WGS72" : nullptr;
    // The empty name makes reverse_DATUM return 0, which leads SetUpGeoKeys to user-defined keys.
    if (!family) return "";
    char name[64];
    // Spheroid code 12 with zone -33 gives PCS_WGS84_UTM_zone_33S. The spelling must match that of
    // pcs_name, as reverse_DATUM compares the two.
    std::snprintf(name, sizeof name, "PCS_%s_UTM_zone_%d%c", family, std::abs(zone),
                  zone >= 0 ? 'N' : 'S');
    return name;
}

// The name of a projected system code, for the UTM zones of WGS 84 and WGS 72 (the
// systems build_DATUM names); empty for any other code.
std::string pcs_name(int code) {
    const struct {
        const char *family;
        int north;  // code of zone 0 north; south is 100 on
    } kFamilies[] = {{"WGS84", 32600}, {"WGS72", 32200}};
    for (const auto &f : kFamilies) {
        // Code 32733 is 133 above 32600, hence zone 33, and south because the offset is at least
        // 100. Offsets such as 61 or 100 give zone 61 or 0 and are passed over.
        const int offset = code - f.north, zone = offset % 100;
        if (offset < 0 || offset >= 200 || zone < 1 || zone > 60) continue;
        char name[64];
        std::snprintf(name, sizeof name, "PCS_%s_UTM_zone_%d%c", f.family, zone,
                      offset < 100 ? 'N' : 'S');
        return name;
    }
    return "";
}

// Finds the code for a name by spelling out the codes of a matching row with pcs_name until one
// agrees, so PCS_WGS84_UTM_zone_33N gives 32633. Returns 0 for an empty name or when nothing
// agrees.
int reverse_DATUM(const std::string &name) {
    if (name.empty()) return 0;
    for (int i = 0; PCS_ZONE[i].name[0] != '*'; i++) {
        // Fifteen characters reach just past "PCS_WGS84_UTM_", which selects the family without
        // the zone number. They also keep WGS72 apart from WGS72BE.
        if (strncasecmp(PCS_ZONE[i].name, name.c_str(), 15) != 0) continue;
        for (int code = PCS_ZONE[i].first; code <= PCS_ZONE[i].last; code++)
            if (strcasecmp(pcs_name(code).c_str(), name.c_str()) == 0) return code;
    }
    return 0;
}

// Model coordinates of raster point (0, 0) and the pixel scales. Every pixel's value was
// sampled at one point of the output grid, so the tie point names that point.
void SetUpTIFFDirectory(TIFF *tif, int width, int height, int samples, int bytes,
                        int sampleFormat) {
    GeoTiffSummary &s = PRINT_GEOTIFF;
    double tieX, tieY, scaleX, scaleY;
    // Where the resamplers put the maps' first column and their bottom row.
    int firstRow = 0, firstColumn = 0, extraRows = 0;
    compute_static_shift(&firstRow, &firstColumn, &extraRows);
    // The sum is the row, counted from the bottom of the image, on which the map's lowest row
    // lies. The tie point belongs to the top row, hence the height - 1 - firstRow below.
    firstRow += extraRows;
    if (paramsTO.code == 28) {
        double latMin, latMax, lonMin, lonMax;
        get_image_geometry(&latMin, &latMax, &lonMin, &lonMax);
        const ReprojectionState &t = TOWOMOD;
        // Metres along the sphere per degree: a radius of 6371000 m gives about 111195.
        const double r = semi_major() * kPi180;
        // A built grid samples cell k at the working box's west edge + k x xScale and sits
        // in the image from the rounded placement on; the requested box's edge is up to
        // half a cell away from that, so the tie point follows the grid itself.
        const bool grid = t.xScale > 0 && t.yScale > 0 && t.workBox[0] < t.workBox[1] &&
                          t.workBox[2] < t.workBox[3];
        if (grid) {
            scaleX = t.xScale * r;
            scaleY = t.yScale * r;
            // Column firstColumn lies on the west edge of the working box, so column 0 lies that
            // many cells further west. An edge at 10 degrees, firstColumn 2 and cells of 0.5
            // degrees put it at 9 degrees.
            tieX = (t.workBox[0] - firstColumn * t.xScale) * r;
            // Counts up from the south edge to the top row: an edge at 30 degrees, height 101,
            // firstRow 1 and cells of 0.1 degrees give 39.9 degrees.
            tieY = (t.workBox[2] + (height - 1 - firstRow) * t.yScale) * r;
        } else {
            // The first and last columns lie on the edges of the box, so there is one interval
            // fewer than there are pixels: 361 columns from -180 to 180 are 1 degree apart. The
            // caller's minimum of 2 x 2 pixels keeps the divisor above zero.
            const double xs = (lonMax - lonMin) / (width - 1);
            const double ys = (latMax - latMin) / (height - 1);
            scaleX = xs * r;
            scaleY = ys * r;
            tieX = lonMin * r;
            tieY = (latMin + (height - 1) * ys) * r;
        }
    } else {
        const ReprojectionState &t = TOWOMOD;
        // Equal values in slots 6 and 7 mean that no extent of the data is held; the extent in
        // slots 0 to 3 is used then, with no shift by the placement.
        const bool data = t.extents[6] != t.extents[7];
        const double xMin = data ? t.extents[6] : t.extents[2];
        const double xMax = data ? t.extents[7] : t.extents[3];
        const double yMin = data ? t.extents[4] : t.extents[0];
        const double yMax = data ? t.extents[5] : t.extents[1];
        // In this branch the scales are pixels per model unit, the inverse of the degrees per cell
        // used for code 28. Without a positive scale, the image size over the extent takes its
        // place.
        const double xs = t.xScale > 0 ? t.xScale : width / (xMax - xMin);
        const double ys = t.yScale > 0 ? t.yScale : height / (yMax - yMin);
        // The index maps start at the data's extent and sit in the image at the
        // placement's first column and row (rows counted from the bottom).
        const int column0 = data ? firstColumn : 0, row0 = data ? firstRow : 0;
        scaleX = 1.0 / xs;
        scaleY = 1.0 / ys;
        // Steps back from the data's west edge to column 0: with 0.001 pixels per metre, xMin
        // 500000 and column0 3 the tie point is at 497000.
        tieX = xMin - column0 / xs;
        tieY = yMin + (height - 1 - row0) / ys;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Three samples are RGB, a single 8-bit sample is an index into the colour map, and anything
    // else is plain grey with the minimum black.
    const int photometric = samples == 3                  ? PHOTOMETRIC_RGB
                            : (samples == 1 && bytes == 1) ? PHOTOMETRIC_PALETTE
                                                           : PHOTOMETRIC_MINISBLACK;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples == 3 ? 3 : 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Has to come before the colour map, whose length libtiff works out from the bits per sample.
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8 * bytes);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, sampleFormat == 2 ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 20);
    if (samples == 1 && bytes == 1) {
        uint16_t red[256], green[256], blue[256];
        for (int i = 0; i < 256; i++) {
            // TIFF colour maps are 16 bits deep. Multiplying by 257 spreads a byte over the full
            // range: 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
            red[i] = uint16_t((COLORMAP.lutRed[i] & 0xFF) * 257);
            green[i] = uint16_t((COLORMAP.lutGreen[i] & 0xFF) * 257);
            blue[i] = uint16_t((COLORMAP.lutBlue[i] & 0xFF) * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red, green, blue);
    }
    // Raster position (0, 0, 0) followed by its model position. The Y scale below is positive
    // although Y falls from row to row; that is the convention of the pixel scale tag.
    double tie[6] = {0, 0, 0, tieX, tieY, 0};
    double scale[3] = {scaleX, scaleY, 0};
    TIFFSetField(tif, kTagTiePoints, 6, tie);
    TIFFSetField(tif, kTagPixelScale, 3, scale);
    // The listing takes these values from the summary, so it shows the very numbers that went into
    // the tags.
    s.width = width, s.height = height, s.samples = samples;
    s.scaleX = scaleX, s.scaleY = scaleY;
    s.tieX = tieX, s.tieY = tieY;
}

// A UTM zone without an EPSG system (another spheroid): the transverse Mercator of the
// zone on the record's spheroid, as the UTM transform computes it.
void set_user_utm_keys(GeoKeys &keys, int zone) {
    // With both system and projection user-defined, a reader has to build the projection from the
    // keys that follow.
    keys.set(ProjectedCSTypeGeoKey, KvUserDefined);
    keys.set(ProjectionGeoKey, KvUserDefined);
    keys.set(ProjCoordTransGeoKey, CT_TransverseMercator);
    keys.set(ProjLinearUnitsGeoKey, Linear_Meter);
    keys.set(GeographicTypeGeoKey, KvUserDefined);
    keys.set(GeogGeodeticDatumGeoKey, KvUserDefined);
    keys.set(GeogEllipsoidGeoKey, KvUserDefined);
    keys.set(GeogSemiMajorAxisGeoKey, semi_major());
    keys.set(GeogSemiMinorAxisGeoKey, semi_minor());
    keys.set(ProjNatOriginLatGeoKey, 0.0);
    // Central meridian of the zone, zones being 6 degrees wide from 180 west: zone 1 gives -177
    // and zone 33 gives 15. The sign of the zone plays no part here.
    keys.set(ProjNatOriginLongGeoKey, 6.0 * std::abs(zone) - 183.0);
    // A scale factor of 0 counts as not given, and the usual UTM factor is used.
    keys.set(ProjScaleAtNatOriginGeoKey, paramsTO.scaleFactor != 0 ? paramsTO.scaleFactor : 0.9996);
    keys.set(ProjFalseEastingGeoKey, 500000.0);
    // South zones add 10000000 m, which keeps northings positive below the equator.
    keys.set(ProjFalseNorthingGeoKey, zone < 0 ? 10000000.0 : 0.0);
}

// Chooses the keys for projection code p with transform code t and notes the resolved values in
// the summary. The case groups must stay in step with those in add_GeoTiff_info, which lists the
// same keys.
void SetUpGeoKeys(GeoKeys &keys, int p, int t) {
    GeoTiffSummary &s = PRINT_GEOTIFF;
    double centreLat = paramsTO.centreLat, centreLon = paramsTO.centreLon;
    if (centreLat == kAuto) centreLat = GEOMETRY.centreLat;
    if (centreLon == kAuto) centreLon = GEOMETRY.centreLon;
    // LINEAR model coordinates are radius times angle from 0 degrees, 0 degrees.
    if (p == 28) centreLat = centreLon = 0;
    const double a = semi_major();
    double b = a;
    double trueScale = 0;
    // Here the centre latitude is the latitude of true scale. It moves to the standard parallel
    // and the centre becomes the equator: 30 turns into a parallel of 30 and a centre of 0. This
    // code also writes the real semi-minor axis, where the groups below repeat the semi-major one.
    if (p == 32) {
        b = semi_minor();
        trueScale = centreLat;
        centreLat = 0;
    }
    keys.set(GTModelTypeGeoKey, ModelTypeProjected);
    keys.set(GeogLinearUnitsGeoKey, Linear_Meter);
    keys.set(GeogAngularUnitsGeoKey, Angular_Degree);
    keys.set(GTRasterTypeGeoKey, RasterPixelIsPoint);
    const std::string citation = std::string("Gryvane: ") + projection_name(p);
    keys.set(GTCitationGeoKey, citation);
    // Code 31 is left out because a registered system code already implies these keys;
    // set_user_utm_keys adds them when there is no such code.
    if (p != 31) {
        keys.set(ProjCoordTransGeoKey, uint16_t(t));
        keys.set(ProjLinearUnitsGeoKey, Linear_Meter);
        keys.set(GeographicTypeGeoKey, KvUserDefined);
        keys.set(GeogGeodeticDatumGeoKey, KvUserDefined);
    }
    const double fn = paramsTO.falseNorthing, fe = paramsTO.falseEasting;
    switch (p) {
        case 6: case 11: case 17: case 28:
            keys.set(GeogSemiMajorAxisGeoKey, a);
            keys.set(GeogSemiMinorAxisGeoKey, a);
            keys.set(ProjCenterLatGeoKey, centreLat);
            keys.set(ProjCenterLongGeoKey, centreLon);
            keys.set(ProjFalseNorthingGeoKey, fn);
            keys.set(ProjFalseEastingGeoKey, fe);
            break;
        // Same as the group above but for the centre latitude, which is not written for these
        // codes.
        case 15: case 20: case 21: case 24:
            keys.set(GeogSemiMajorAxisGeoKey, a);
            keys.set(GeogSemiMinorAxisGeoKey, a);
            keys.set(ProjCenterLongGeoKey, centreLon);
            keys.set(ProjFalseNorthingGeoKey, fn);
            keys.set(ProjFalseEastingGeoKey, fe);
            break;
        case 31: {
            const int zone = utm_zone();
            const int epsg = reverse_DATUM(build_DATUM(paramsTO.datum, zone));
            // Zero means that the spheroid has no registered zones, or that the zone lies outside
            // 1 to 60.
            if (epsg > 0) keys.set(ProjectedCSTypeGeoKey, uint16_t(epsg));
            else set_user_utm_keys(keys, zone);
            break;
        }
        case 32:
            keys.set(GeogSemiMajorAxisGeoKey, a);
            keys.set(GeogSemiMinorAxisGeoKey, b);
            keys.set(ProjCenterLatGeoKey, centreLat);
            keys.set(ProjNatOriginLongGeoKey, centreLon);
            keys.set(ProjStdParallel1GeoKey, trueScale);
            keys.set(ProjFalseNorthingGeoKey, fn);
            keys.set(ProjFalseEastingGeoKey, fe);
            break;
        default:
            break;
    }
    s.code = p;
    s.centreLat = centreLat, s.centreLon = centreLon;
    s.falseNorthing = fn, s.falseEasting = fe;
    s.semiMajor = a;
    s.semiMinor = b;
    s.trueScaleLat = trueScale;
}

}  // namespace

// Writes the pixels, rows packed without padding and the top row first, under path. Note the
// order: height comes before width here, while SetUpTIFFDirectory takes width first. A null noData
// leaves that tag out.
void write_GEOTIFF_file(const char *path, int height, int width, int samples, const void *pixels,
                        int bytes, int sampleFormat, const char *noData) {
    namespace io = gryvane::exportio;
    GeoTiffSummary &s = PRINT_GEOTIFF;
    // Set before the first possible return, so that the listing also knows about an unsupported
    // projection.
    s.row = tranlateprojectionindex();
    const int transform = tranlateprojection();
    if (s.row < 0) {
        std::printf("projection is not available in geotiff\n");
        for (int i = 0; TRANSLATEMODELS[i].name[0] != '*'; i++)
            std::printf("%d: %s\n", i, TRANSLATEMODELS[i].name);
        io::fail(path, "the projection cannot be written in GeoTIFF");
        return;
    }
    // One pixel gives no pixel scale on that axis.
    if (width < 2 || height < 2 || !pixels) {
        io::fail(path, "the image is smaller than 2 x 2 pixels");
        return;
    }
    io::TempOutput tmp;
    if (!io::open_beside(path, tmp)) return;
    // Written through the descriptor the temporary was created with: its name is never
    // opened again, so that nothing put in its place meanwhile is written (or truncated).
    TIFF *tif = TIFFFdOpen(tmp.fd, tmp.tmp.c_str(), "w");
    if (!tif) {
        io::discard(tmp, "the TIFF file cannot be opened");
        return;
    }
    tmp.fd = -1;  // TIFFClose closes it
    if (!declare_geotiff_tags(tif)) {
        std::printf("failed in GTIFNew\n");
        TIFFClose(tif);
        io::discard(tmp, "the GeoTIFF keys cannot be set up");
        return;
    }
    SetUpTIFFDirectory(tif, width, height, samples, bytes, sampleFormat);
    // Done before the first scanline, like the directory. From here on a failure closes the TIFF
    // handle first and then discards the temporary.
    if (noData) {
        // libtiff does not know GDAL's tag of its own: it is declared on the file first.
        static const TIFFFieldInfo kNoDataField[] = {{TIFFTAG_GDAL_NODATA, -1, -1, TIFF_ASCII,
                                                      FIELD_CUSTOM, 1, 0,
                                                      const_cast<char *>("GDALNoDataValue")}};
        if (TIFFMergeFieldInfo(tif, kNoDataField, 1) != 0 ||
            TIFFSetField(tif, TIFFTAG_GDAL_NODATA, noData) != 1) {
            TIFFClose(tif);
            io::discard(tmp, "the NoData value could not be set");
            return;
        }
    }
    GeoKeys keys;
    SetUpGeoKeys(keys, paramsTO.code, transform);
    // Computed in size_t, since the byte offset of a row can exceed an int: 60000 bytes per row
    // times 40000 rows is 2400000000.
    const size_t stride = size_t(width) * size_t(samples) * size_t(bytes);
    const unsigned char *data = static_cast<const unsigned char *>(pixels);
    for (int i = 0; i < height; i++) {
        if (TIFFWriteScanline(tif, const_cast<unsigned char *>(data + size_t(i) * stride),
                              uint32_t(i), 0) < 0) {
            std::printf("WriteImage: failure in WriteScanline\n");
            TIFFClose(tif);
            io::discard(tmp, "a scanline could not be written");
            return;
        }
    }
    const bool written = keys.write(tif);
    // TIFFClose returns nothing, so an explicit flush is the way to learn whether the remaining
    // data and the directory could be written.
    const bool flushed = written && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    if (!flushed) {
        io::discard(tmp, written ? "the TIFF file could not be completed" : "the GeoTIFF keys could not be written");
        return;
    }
    // Reached once the flush has succeeded and the handle is closed; the errors after the
    // temporary was made lead to discard instead.
    io::commit(tmp, path);
}

// Prints the listing from PRINT_GEOTIFF, not from a file. samples and bytes are the caller's and
// should be those of the written image.
void add_GeoTiff_info(FILE *out, int samples, int bytes) {
    const GeoTiffSummary &s = PRINT_GEOTIFF;
    if (samples == 3) {
        std::fprintf(out, "  Bits/Sample: 8\n  Photometric Interpretation: RGB color\n"
                          "  Samples/Pixel: 3\n  Planar Configuration: single image plane\n");
    } else {
        std::fprintf(out, "  Bits/Sample: %d\n", 8 * bytes);
        if (samples == 1 && bytes == 1)
            std::fprintf(out, "  Photometric Interpretation: palette color (RGB from colormap)\n");
        std::fprintf(out, "  Samples/Pixel: 1\n  Planar Configuration: single image plane\n");
    }
    // The general image lines above are still printed for an unsupported projection; the
    // georeferencing is not.
    if (s.row < 0) {
        std::fprintf(out, "Unknown  projection...\n");
        return;
    }
    const TranslateModel &row = TRANSLATEMODELS[s.row];
    std::fprintf(out, "Geotiff_Information:\n   Version: 1\n   Key_Revision: 1.0\n"
                      "   Tagged_Information:\n      ModelTiepointTag (2,3):\n");
    std::fprintf(out, "         %.8lg    %.8lg\n", 0.0, 0.0);
    std::fprintf(out, "         %.8lg    %.8lg\n", s.tieX, s.tieY);
    std::fprintf(out, "      ModelPixelScaleTag (1,3):\n");
    std::fprintf(out, "         %.8lg    %.8lg    %.8lg\n", s.scaleX, s.scaleY, 0.0);
    std::fprintf(out, "      End_Of_Tags.\n   Keyed_Information:\n"
                      "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                      "      GeogLinearUnitsGeoKey (Short,1): Linear_Meter\n"
                      "      GeogAngularUnitsGeoKey (Short,1): Angular_Degree\n"
                      "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n");
    // The 9 is the length of the fixed prefix, blank included: a name of 3 letters is listed with
    // 12.
    std::fprintf(out, "      GTCitationGeoKey (Ascii,%d): \"Gryvane: %s\"\n",
                 int(std::strlen(row.name)) + 9, row.name);
    std::fprintf(out, "      ProjCoordTransGeoKey (Short,1): %s\n", row.transform);
    if (s.code != 31)
        std::fprintf(out, "      ProjLinearUnitsGeoKey, TYPE_SHORT,  1, Linear_Meter\n"
                          "      GeographicTypeGeoKey (Short,1): User-Defined\n"
                          "      GeogGeodeticDatumGeoKey (Short,1): User-Defined\n");
    // The semi-minor axis is a parameter because the spherical groups print the semi-major axis
    // twice, as their keys do.
    auto axes = [&](double minor) {
        std::fprintf(out, "      GeogSemiMajorAxisGeoKey (Double,1): %.8lg\n", s.semiMajor);
        std::fprintf(out, "      GeogSemiMinorAxisGeoKey (Double,1): %.8lg\n", minor);
    };
    auto offsets = [&]() {
        std::fprintf(out, "      ProjFalseNorthingGeoKey (Double,1): %.8g\n", s.falseNorthing);
        std::fprintf(out, "      ProjFalseEastingGeoKey (Double,1): %.8g\n", s.falseEasting);
    };
    switch (s.code) {
        case 6: case 11: case 17: case 28:
            axes(s.semiMajor);
            std::fprintf(out, "      ProjCenterLatGeoKey (Double,1): %.8g\n", s.centreLat);
            std::fprintf(out, "      ProjCenterLongGeoKey (Double,1): %.8g\n", s.centreLon);
            offsets();
            break;
        case 15: case 20: case 21: case 24:
            axes(s.semiMajor);
            std::fprintf(out, "      ProjCenterLongGeoKey (Double,1): %.8g\n", s.centreLon);
            offsets();
            break;
        case 31: {
            // Worked out again from paramsTO, not taken from the summary, so paramsTO must still
            // describe the written map. An empty name stands for the user-defined transverse
            // Mercator.
            const std::string name = build_DATUM(paramsTO.datum, utm_zone());
            std::fprintf(out, "      ProjectedCSTypeGeoKey (Short,1): %s\n",
                         name.empty() ? "User-Defined" : name.c_str());
            break;
        }
        case 32:
            axes(s.semiMinor);
            std::fprintf(out, "      ProjCenterLatGeoKey (Double,1): %.8g\n", s.centreLat);
            std::fprintf(out, "      ProjNatOriginLongGeoKey (Double,1): %.8g\n", s.centreLon);
            std::fprintf(out, "      ProjStdParallel1GeoKey (Double,1): %.8g\n", s.trueScaleLat);
            offsets();
            break;
        default:
            break;
    }
    std::fprintf(out, "      End_Of_Keys.\n   End_Of_Geotiff.\n\nCorner Coordinates:\n");
    // Y falls down the image, so the bottom is subtracted: tieY 4000000, scaleY 1000 and height
    // 1200 give 2800000.
    const double right = s.tieX + s.scaleX * s.width, bottom = s.tieY - s.scaleY * s.height;
    std::fprintf(out, "Upper Left    (%.8g,%.8g)\n", s.tieX, s.tieY);
    std::fprintf(out, "Lower Left    (%.8g,%.8g)\n", s.tieX, bottom);
    std::fprintf(out, "Upper Right   (%.8g,%.8g)\n", right, s.tieY);
    std::fprintf(out, "Lower Right   (%.8g,%.8g)\n", right, bottom);
}
