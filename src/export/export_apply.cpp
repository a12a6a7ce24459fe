// The Apply action of the file export panel: puts the export scaling, projection and size
// into force once, hands the request to the writer of the mode and restores the state.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "export/export.h"
#include "hdf/calibration.h"
#include "hdf/hdf.h"
#include "modis/modis.h"
#include "proj/proj.h"
int RUNLECTURE = 0;

namespace {

// Everything an export borrows: put back on every path, a failing writer included.
class ApplyState {
public:
    ApplyState()
        : calibrationOn(CALIBR.apply), calibrationMode(CALIBR.mode),
          userWindow(MAINUSERWINDOW[0]), windowType(MAINWINDOWTYPE), userSlot(URGBWIND) {
        RUNLECTURE = 1;
    }
    ~ApplyState() {
        if (busy) export_panel_view().set_busy("pushButton4", false);
        MAINUSERWINDOW[0] = userWindow;
        MAINWINDOWTYPE = windowType;
        URGBWIND = userSlot;
        CALIBR.apply = calibrationOn;
        CALIBR.mode = calibrationMode;
        set_up_calibration_arrays();
        RUNLECTURE = 0;
    }
    ApplyState(const ApplyState &) = delete;
    ApplyState &operator=(const ApplyState &) = delete;
    bool busy = false;

private:
    int calibrationOn, calibrationMode;
    int32_t userWindow;
    int windowType;
    int32_t userSlot;
};

// One decimal integer from a field; false when none can be read.
bool field_number(const std::string &text, int32_t *value) {
    int n = 0;
    if (std::sscanf(text.c_str(), "%d", &n) != 1) return false;
    *value = n;
    return true;
}

// The size flag of a mode, -1 when the Apply action keeps the size prepared by the entry.
// The data-set images keep it only on the data's own grid: on a map the size is worked out
// again for the box and projection just taken into use, or the picture would be drawn at
// one scale into an image sized and declared at another.
int size_flag(int mode) {
    switch (mode) {
        case 1: case 4: case 6: case 11: case 101: case 104: case 106: case 111: return 1;
        case 8: case 9: return FORCETONOPROJ ? -1 : 0;
        default: return 0;
    }
}

void write_mode(int mode) {
    const int flag = size_flag(mode);
    if (flag >= 0)
        compute_image_dimension_set_towomod(flag, HDFFileName, USERGEOMETRY.width,
                                            USERGEOMETRY.height, nullptr, nullptr);
    const int slot = export_name_slot(mode);
    if (slot < 0) return;
    const std::string path = setDUMPFILENAME(slot);
    const bool expand = OUTFILE.expansionWanted && OUTFILE.expansionKind;
    switch (mode) {
        case 0:
            if (expand)
                HDF_readfiledumpRAWvaluesMOD250(path, -1, -1, -1, -1, -1, -1, 1);
            else
                HDF_readfiledumpRAWvalues(path);
            break;
        case 3:
            if (expand)
                HDF_readfiledumpRAWvaluesHDFMOD250(path, -1, -1, -1, -1, -1, -1, 1, nullptr);
            else
                HDF_readfiledumpRAWvaluesHDF(path);
            break;
        case 2:
            HDF_filewriteRAWprojectiondoit(path);
            clear_IMAREFI();
            break;
        case 5:
            HDF_filewriteRAWprojectiondoitHDF(path);
            clear_IMAREFI();
            break;
        case 1: case 4: case 6: case 11: {
            // The MODIS window's composite even when a user RGB window exists.
            MAINUSERWINDOW[0] = 0;
            if (mode == 1) HDF_filewritejpeg(path);
            if (mode == 4) HDF_filewritejpegHDF(path);
            if (mode == 6) HDF_filedumpRGBMOSAICdoit(path);
            if (mode == 11) HDF_filewriteGEOTIFF(path);
            break;
        }
        case 101: case 104: case 106: case 111:
            // The user RGB composite of the slot frozen when the entry was chosen.
            URGBWIND = FREEZEURGBWIND;
            MAINWINDOWTYPE = -1;
            if (mode == 101) HDF_filewritejpeg(path);
            if (mode == 104) HDF_filewritejpegHDF(path);
            if (mode == 106) HDF_filedumpRGBMOSAICdoit(path);
            if (mode == 111) HDF_filewriteGEOTIFF(path);
            break;
        case 7: HDF_dumpvaluesPROMOSAICdoit(path); break;
        case 8: HDF_filewritejpeg(path); break;
        case 9: HDF_filewritejpegHDF(path); break;
        case 10: case 100: HDF_filewriteGEOTIFF(path); break;
        default: break;
    }
}

}  // namespace

void HDF_readfiledumpvalues() {
    if (RUNLECTURE == 1) return;
    ApplyState state;
    ExportPanelView &v = export_panel_view();
    OUTFILE.expansionWanted = v.toggle("toggleButton61") ? 1 : 0;
    build_1km_latlon_resolution(HDFFileName, 0, -1);

    CALIBR.apply = EXPORTCALIBR.on;
    CALIBR.mode = EXPORTCALIBR.equation;
    set_up_calibration_arrays();

    USERGEOMETRY.width = USERGEOMETRY.height = 0;
    if (paramsTO.code != paramsTOBE.code)
        hdf_message("Projection type is done by Set projection geometry menu!!");
    get_user_reprojection_geometry();
    paramsTO = paramsTOBE;
    init_projection(paramsTO);

    if (paramsTO.code == 30) {
        if (OUTFILE.mode == 2) OUTFILE.mode = 0;
        if (OUTFILE.mode == 5) OUTFILE.mode = 3;
    }
    read_local_dir();
    field_number(v.text("text82"), &USERGEOMETRY.width);
    field_number(v.text("text83"), &USERGEOMETRY.height);

    state.busy = true;
    v.set_busy("pushButton4", true);
    write_mode(OUTFILE.mode);
    set_output_files();
}
