// What follows a write into a workspace project: the link into the workspace program's
// dot-directory, the announcement and stretch requests, the overlays and the map
// projection of the written rectangle, and the command-file entry points.
#include "workspace/workspace.h"

#include "app/app.h"
#include "batch/batch.h"
#include "export/export.h"
#include "modis/modis.h"
#include "proj/proj.h"

#include <cmath>
#include <cstdio>
#include <string>

// The zero initialisation leaves coastlines, rivers and boundaries switched off; only the colours
// get a starting value.
ProjectExportSettings default_project_export_settings() {
    ProjectExportSettings s = {};
    s.coastlineColor = 3;
    for (int &c : s.riverColors) c = 6;
    s.boundaryColor = 4;
    return s;
}

ProjectExportSettings INDEXIMA = default_project_export_settings();

// A null riverOn switches all eight ranks off, and a null riverColor puts colour 6 back. The cell
// geometry and written plane range in the same record are left alone.
void set_INDEXIMA(int coastOn, const int *riverOn, int boundariesOn, int coastColor,
                  const int *riverColor, int boundariesColor) {
    INDEXIMA.coastlines = coastOn;
    for (int k = 0; k < 8; k++) INDEXIMA.riverRanks[k] = riverOn ? riverOn[k] : 0;
    INDEXIMA.boundaries = boundariesOn;
    INDEXIMA.coastlineColor = coastColor;
    for (int k = 0; k < 8; k++) INDEXIMA.riverColors[k] = riverColor ? riverColor[k] : 6;
    INDEXIMA.boundaryColor = boundariesColor;
}

int is_INDEXIMAriver() {
    for (int r : INDEXIMA.riverRanks)
        if (r != 0) return 1;
    return 0;
}

void create_new_project() {
    // Nothing is linked or printed when isDravostdir accepts the project path.
    if (isDravostdir(PRO_filename.c_str())) return;
    const char *name = get_file_name(PRO_filename.c_str());
    // The link is named after the bare file name, so projects of the same name in different
    // directories share one link path, and the latest call decides where it points.
    const std::string link = std::string(DRAVOSTHome) + "/.Dravost/" + name;
    std::printf("CREATE ln -s %s %s/.Dravost/%s\n", PRO_filename.c_str(), DRAVOSTHome, name);
    std::fflush(stdout);
    // Without a workspace home the link would land in /.Dravost at the file-system root.
    if (DRAVOSTHome[0] == '\0') return;
    workspace::replace_symlink(PRO_filename, link);
}

// Makes the link before announcing the project, because the announcement carries only the file
// name and not its directory. The result is always 1, even when no link was made.
int dump_zelmarproject(int firstPlane, int lastPlane, int x, int y, int width, int height) {
    create_new_project();
    send_new_project(get_file_name(PRO_filename.c_str()), firstPlane, lastPlane, x, y, width,
                     height);
    dump_zelmaraddings(firstPlane, lastPlane, x, y, width, height);
    return 1;
}

void dump_zelmaraddings(int, int, int x, int y, int width, int height) {
    // The stretch of all three colours is requested here only while no last geometry is recorded;
    // send_enhance_from_net works from that recorded rectangle instead.
    if (LASTDRXGEOMETRY.width == 0)
        for (int colour = 1; colour <= 3; colour++)
            send_enhance(colour, x, y, width, height, 0, 0, 0, 0, 255);
    draw_map_addings_project(x, y, width, height);
}

// Differs from dump_zelmarproject in the stretch: only colours whose displayed plane was written
// get a request, and the last argument is 0, not 255.
int dump_zelmarproject2(int firstPlane, int lastPlane, int x, int y, int width, int height) {
    create_new_project();
    send_new_project(get_file_name(PRO_filename.c_str()), firstPlane, lastPlane, x, y, width,
                     height);
    if (LASTDRXGEOMETRY.width == 0) {
        const int shown[3] = {workspace::mirror.red, workspace::mirror.green,
                              workspace::mirror.blue};
        for (int k = 0; k < 3; k++)
            if (shown[k] >= firstPlane && shown[k] <= lastPlane)
                send_enhance(k + 1, x, y, width, height, 0, 0, 0, 0, 0);
    }
    draw_map_addings_project(x, y, width, height);
    return 1;
}

void draw_map_addings_project(int x, int y, int width, int height) {
    const int output = paramsTO.code;
    // This pair is tested first, so it sends the geometry and returns even when overlays are
    // switched on.
    if (GEOMETRY.gridParams.code == 29 && output == 30) {
        send_projection_geometry(x, y, width, height);
        return;
    }
    bool any = INDEXIMA.coastlines != 0 || INDEXIMA.boundaries != 0 || is_INDEXIMAriver();
    // Without overlays the geometry is still sent, whatever the output code, before the last
    // display is read again.
    if (!any) {
        send_projection_geometry(x, y, width, height);
        Zel_read_last_DISKDISP();
        return;
    }
    // With overlays on, output code 30 sends neither geometry nor overlays.
    if (output == 30) {
        Zel_read_last_DISKDISP();
        return;
    }
    send_projection_geometry(x, y, width, height);
    // The clear request goes ahead of the map request; the other way round it could wipe the lines
    // just drawn.
    send_clear_area(0, x, y, width, height, 3);
    send_world_map2(0, INDEXIMA.coastlines, INDEXIMA.boundaries, INDEXIMA.riverRanks,
                    INDEXIMA.coastlineColor, INDEXIMA.boundaryColor, INDEXIMA.riverColors);
    Zel_read_last_DISKDISP();
}

namespace {

// The projection parameters of the output map, centre and UTM zone filled in where they
// are left to the data.
void default_vector(double v[16]) {
    // The value 8421 in a centre or zone field means that it is left to the data: the granule's
    // centre or the computed UTM zone takes its place. Slots 12 to 15 are not written, so the
    // caller must pass a zeroed vector.
    const ProjectionParams &p = paramsTO;
    v[0] = p.majorAxis;
    v[1] = p.minorAxis;
    v[2] = p.centreLat == 8421 ? GEOMETRY.centreLat : p.centreLat;
    v[3] = p.centreLon == 8421 ? GEOMETRY.centreLon : p.centreLon;
    v[4] = p.stdParallel1;
    v[5] = p.stdParallel2;
    v[6] = p.falseEasting;
    v[7] = p.falseNorthing;
    v[8] = p.rowsJustify;
    v[9] = p.utmZone == 8421 ? COMPUTE_UTM_ZONE() : p.utmZone;
    v[10] = p.datum;
    v[11] = p.scaleFactor;
}

// The input grid's sinusoidal description: six parameters, false easting and northing,
// its zone count and 0.
void isin_vector(double v[16]) {
    // Fills slots 0 to 9 from the input grid, not from the output parameters; the rest keep the
    // caller's zeros.
    const ProjectionParams &g = GEOMETRY.gridParams;
    v[0] = g.majorAxis;
    v[1] = g.minorAxis;
    v[2] = g.centreLat;
    v[3] = g.centreLon;
    v[4] = g.stdParallel1;
    v[5] = g.stdParallel2;
    v[6] = g.falseEasting;
    v[7] = g.falseNorthing;
    v[8] = g.rowsJustify / 10;
    v[9] = 0;
}

// An absolute tolerance, applied below to degrees, so boxes that differ only by rounding count as
// equal.
bool near(double a, double b) { return std::fabs(a - b) <= 0.0001; }

}  // namespace

// Each bound array has three slots and the output code decides which are filled; the others stay
// 0. Slot 0 holds the main box, slot 1 the map-unit box of the general case, and slot 2 the
// degrees for code 27.
void send_projection_geometry(int x, int y, int width, int height) {
    double latFrom[3] = {0, 0, 0}, latTo[3] = {0, 0, 0};
    double lonFrom[3] = {0, 0, 0}, lonTo[3] = {0, 0, 0};
    double v[16] = {};
    const int output = paramsTO.code;
    // Output box in degrees (longitude min, max, latitude min, max) and in map units
    // (y min, max, x min, max).
    const double *deg = TOWOMOD.workBox;
    const double *map = TOWOMOD.extents;
    int code = output;
    // Input code 29 with output code 30 is announced as 29, so the receiver gets the input grid's
    // own projection.
    if (GEOMETRY.gridParams.code == 29 && output == 30) {
        code = 29;
        const bool granuleBox = near(deg[0], GEOMETRY.lonMin) && near(deg[1], GEOMETRY.lonMax) &&
                                near(deg[2], GEOMETRY.latMin) && near(deg[3], GEOMETRY.latMax);
        // When the output box is the whole granule, the grid's own bounds are sent in place of the
        // degrees; any smaller or shifted box goes out in degrees.
        if (granuleBox) {
            latFrom[0] = GEOMETRY.gridYMin, latTo[0] = GEOMETRY.gridYMax;
            lonFrom[0] = GEOMETRY.gridXMin, lonTo[0] = GEOMETRY.gridXMax;
        } else {
            latFrom[0] = deg[2], latTo[0] = deg[3], lonFrom[0] = deg[0], lonTo[0] = deg[1];
        }
        isin_vector(v);
    } else if (output == 29) {
        // Here the box is in map units, y in the latitude slots and x in the longitude slots.
        latFrom[0] = map[0], latTo[0] = map[1], lonFrom[0] = map[2], lonTo[0] = map[3];
        isin_vector(v);
    } else if (output == 27) {
        latFrom[2] = deg[2], latTo[2] = deg[3], lonFrom[2] = deg[0], lonTo[2] = deg[1];
        default_vector(v);
    } else if (output == 28) {
        latFrom[0] = deg[2], latTo[0] = deg[3], lonFrom[0] = deg[0], lonTo[0] = deg[1];
        default_vector(v);
    } else {
        latFrom[0] = deg[2], latTo[0] = deg[3], lonFrom[0] = deg[0], lonTo[0] = deg[1];
        // The general case sends the same box twice, in degrees in slot 0 and in map units in slot
        // 1.
        latFrom[1] = map[0], latTo[1] = map[1], lonFrom[1] = map[2], lonTo[1] = map[3];
        default_vector(v);
    }
    set_projection_from_geometry(x, y, width, height, code, latFrom, latTo, lonFrom, lonTo, v);
}

// Repeats the stretch for the last recorded rectangle: one request with colour -1 for a single
// plane, otherwise one for each of the three colours.
void send_enhance_from_net() {
    const LastWorkspaceGeometry &g = LASTDRXGEOMETRY;
    if (g.singlePlane) {
        send_enhance(-1, g.x, g.y, g.width, g.height, 0, 0, 0, 0, 0);
        return;
    }
    for (int colour = 1; colour <= 3; colour++)
        send_enhance(colour, g.x, g.y, g.width, g.height, 0, 0, 0, 0, 255);
}
