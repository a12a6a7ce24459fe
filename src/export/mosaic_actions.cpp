// Mosaic actions of the Export Data panel: the current granule added to a colour mosaic
// or to a value mosaic on the output geometry, which the panel shows first.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"

namespace {

// The mosaic's geometry in the panel's two lines.
void show_mosaic_geometry() {
    const UserGeometry &u = USERGEOMETRY;
    char line[256];
    std::snprintf(line, sizeof line, "FINAL IMAGE GEOMETRY:  Width: %5d height: %5d%s",
                  int(u.width), int(u.height), std::string(24, ' ').c_str());
    ExportPanelView &v = export_panel_view();
    v.set_label81(line);
    std::snprintf(line, sizeof line, "Lat: (%.2f,%.2f) lon: (%.2f,%.2f)%s", u.latMin, u.latMax,
                  u.lonMin, u.lonMax, std::string(36, ' ').c_str());
    v.set_label82(line);
}

}  // namespace

void HDF_filedumpRGBMOSAICdoit(const std::string &path) {
    show_mosaic_geometry();
    build_modis_RGBSPECFORMATONFILE(HDFFileName, path.c_str(), 0, 1, -1, 0, 0, 0, nullptr);
}

void HDF_dumpvaluesPROMOSAICdoit(const std::string &path) {
    if (HDFFILE.current < 0) return;
    const bool accepted = get_sizeeditors() != 0;
    refresh_sizeeditors();
    if (!accepted) return;
    TOWOMOD.requestedWidth = USERGEOMETRY.width;
    TOWOMOD.requestedHeight = USERGEOMETRY.height;
    show_mosaic_geometry();
    HDF_filewriteRAWprojectionFILEMOSAICdoit(path, 0, -1, 0, 0, 0, nullptr);
}
