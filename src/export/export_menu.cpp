// The export menu entries of the file-content window: each checks what it needs, sets the
// mode and size, and lays out the file export panel for it. Nothing is written here.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/conversion.h"
#include "modis/modis.h"
#include "proj/proj.h"
namespace {

// Parts of the panel an entry shows or hides.
enum PanelPart : unsigned {
    // Single bits, so that a layout can combine parts in its shown and hidden masks. A part in
    // neither mask keeps whatever state the panel already has.
    kSampling = 1, kGeoTiff = 2, kSplit = 4, kLine2 = 8, kScaling = 16, kColourScale = 32
};
// Ties each bit to its widget; run_entry walks this table, so a new part needs a row here as well
// as a bit.
const struct {
    PanelPart part;
    const char *widget;
} kParts[] = {{kSampling, "bulletinBoard22"}, {kGeoTiff, "bulletinBoard33"},
              {kSplit, "toggleButton3"},      {kLine2, "label82"},
              {kScaling, "menu19"},           {kColourScale, "toggleButton59"}};

// Geometry sets no text in the first labelling step of run_entry; the mosaic step writes that line
// later, once the output geometry is known.
enum class Line1 { Select, Blank, Geometry };
// Flag0 and Flag1 are the 0 or 1 handed to the size computation, and must agree with what
// size_flag in the Apply action returns for the mode. DataSetImage leaves the work to
// set_raw_geometry.
enum class Size { Flag0, Flag1, DataSetImage };
enum class Step10 { None, Geometry, GeometryAndLines };
enum class SizeDisplay { Hide, Show, ShowWhenReprojected };

// One row describes one menu entry and run_entry interprets it. The rows are filled by position,
// so a field added or moved here shifts the values in each of them. The mode must be one that
// write_mode handles.
struct EntryLayout {
    int mode;
    Size size;
    const char *title;
    int width;
    Line1 line1;
    unsigned shown;
    unsigned hidden;
    Step10 step10;
    SizeDisplay display;
    bool mosaic;
    bool needsSelection;
};

// The colour scale toggle is left out, so each image layout decides about it separately.
constexpr unsigned kImageHidden = kSampling | kGeoTiff | kSplit | kLine2 | kScaling;

const EntryLayout kValues1 = {0, Size::Flag0, "SDS RAW VALUES TO FILE", 40, Line1::Select,
                              kSampling | kScaling, kGeoTiff | kSplit | kLine2, Step10::None,
                              SizeDisplay::Hide, false, false};
const EntryLayout kValues1HDF = {3, Size::Flag0, "SDS RAW VALUES TO HDF FILE", 43,
                                 Line1::Select, kSampling | kScaling | kSplit,
                                 kGeoTiff | kLine2, Step10::None, SizeDisplay::Hide, false,
                                 false};
// Both data-set image layouts demand a selected data set, and they show the size fields only when
// the image is reprojected.
const EntryLayout kSDSjpeg = {8, Size::DataSetImage, "JPEG (SDS) IMAGE TO FILE", 41,
                              Line1::Select, kColourScale, kImageHidden,
                              Step10::GeometryAndLines, SizeDisplay::ShowWhenReprojected,
                              false, true};
const EntryLayout kSDSHDFjpeg = {9, Size::DataSetImage, "(SDS) IMAGE TO HDF FILE", 40,
                                 Line1::Select, kColourScale, kImageHidden,
                                 Step10::GeometryAndLines, SizeDisplay::ShowWhenReprojected,
                                 false, true};
// Paired layouts are indexed by variant(): row 0 is the MODIS window's composite, row 1 the user
// RGB one, whose mode is 100 higher.
const EntryLayout kDumpJpeg[2] = {
    {1, Size::Flag1, "JPEG (RGB) IMAGE TO FILE", 41, Line1::Blank, 0, kImageHidden,
     Step10::GeometryAndLines, SizeDisplay::Show, false, false},
    {101, Size::Flag1, "JPEG (USRRGB) IMAGE TO FILE", 41, Line1::Blank, 0, kImageHidden,
     Step10::GeometryAndLines, SizeDisplay::Show, false, false}};
const EntryLayout kDumpJpegHDF[2] = {
    {4, Size::Flag1, "(RGB) IMAGE TO HDF FILE", 40, Line1::Blank, 0, kImageHidden,
     Step10::GeometryAndLines, SizeDisplay::Show, false, false},
    {104, Size::Flag1, "(USRRGB) IMAGE TO HDF FILE", 40, Line1::Blank, 0, kImageHidden,
     Step10::GeometryAndLines, SizeDisplay::Show, false, false}};
const EntryLayout kDumpGeoTiff[2] = {
    {11, Size::Flag1, "GEOTIFF (RGB) IMAGE TO FILE", 44, Line1::Blank, 0, kImageHidden,
     Step10::GeometryAndLines, SizeDisplay::Show, false, false},
    {111, Size::Flag1, "GEOTIFF (USRRGB) IMAGE TO FILE", 44, Line1::Blank, 0, kImageHidden,
     Step10::GeometryAndLines, SizeDisplay::Show, false, false}};
// Mosaics show the second label line, because the final size and the latitude and longitude box
// take one line each.
const EntryLayout kRGBMosaic[2] = {
    {6, Size::Flag1, "BUILD A RGB MOSAIC", 37, Line1::Geometry, kLine2,
     kSplit | kSampling | kGeoTiff | kScaling, Step10::Geometry, SizeDisplay::Show, true,
     false},
    {106, Size::Flag1, "BUILD A USRRGB MOSAIC", 37, Line1::Geometry, kLine2,
     kSplit | kSampling | kGeoTiff | kScaling, Step10::Geometry, SizeDisplay::Show, true,
     false}};
const EntryLayout kSDSGeoTiff = {10, Size::Flag0, "GEOTIFF (SDS) IMAGE TO FILE", 44,
                                 Line1::Select, kColourScale, kImageHidden,
                                 Step10::GeometryAndLines, SizeDisplay::Show, false, false};
// The one layout that shows the GeoTIFF part and hides the colour scale, as it exports values and
// not a coloured picture.
const EntryLayout kSDSGeoTiffValues = {100, Size::Flag0, "GEOTIFF (SDS) RAW VALUES TO FILE",
                                       49, Line1::Select, kGeoTiff,
                                       kColourScale | kSampling | kSplit | kLine2 | kScaling,
                                       Step10::GeometryAndLines, SizeDisplay::Show, false,
                                       false};
// Modes 2 and 5 are not final: when the projection code is 30, Apply turns them into the raw dumps
// 0 and 3.
const EntryLayout kPRO = {2, Size::Flag0, "REPROJECTED SDS TO FILE", 42, Line1::Select, kScaling,
                          kSampling | kGeoTiff | kSplit | kLine2, Step10::Geometry,
                          SizeDisplay::Show, false, false};
const EntryLayout kPROHDF = {5, Size::Flag0, "REPROJECTED SDS TO HDF FILE", 46, Line1::Select,
                             kSplit | kScaling, kSampling | kGeoTiff | kLine2, Step10::Geometry,
                             SizeDisplay::Show, false, false};
const EntryLayout kPROMosaic = {7, Size::Flag0, "BUILD A SDS MOSAIC", 37, Line1::Geometry,
                                kLine2 | kScaling, kSplit | kSampling | kGeoTiff,
                                Step10::Geometry, SizeDisplay::Show, true, false};

// Pads with blanks on the right and never cuts: an 18-character title at width 37 gains 19 blanks,
// while a longer text is returned whole.
std::string padded(const std::string &text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Always returns true, so that a caller can chain it after a failed check with && and leave in the
// same statement.
bool refuse(const char *message) {
    hdf_message(message);
    hdf_rawdumpexit();
    return true;
}

// The common steps of every entry; userRgb is the variant argument of the composite entries.
void run_entry(const EntryLayout &e, bool userRgb) {
    // Both checks come before any change to OUTFILE, so a refused entry leaves the previous
    // request in place. FORCETONOPROJ, however, may already have been set by the wrapper.
    if (e.needsSelection && HDFFILE.current < 0 && refuse("No selected SDS!!")) return;
    if (userRgb && !MAINUSERWINDOW[0] && refuse("Set (Show (RGB) User defined) menu!!")) return;

    // Sizes on the output map come from the selected data set's geolocation, which Apply
    // builds before it exports: built here too, so that the panel shows the size the export
    // gives, not one worked out on a geolocation left from another data set or on none.
    if (e.size == Size::Flag0 || (e.size == Size::DataSetImage && FORCETONOPROJ == 0))
        build_1km_latlon_resolution(HDFFileName, 0, -1);
    if (e.size == Size::DataSetImage) {
        set_raw_geometry(0);
    } else {
        // The user size is cleared so that a size left from an earlier entry does not carry over
        // into this one.
        USERGEOMETRY.width = USERGEOMETRY.height = 0;
        compute_image_dimension_set_towomod(e.size == Size::Flag1 ? 1 : 0, HDFFileName, 0, 0,
                                            nullptr, nullptr);
    }
    if (e.mosaic) Ze_setreprojection();

    // write_mode later picks the writer from this value; Apply gets no other word of which entry
    // was chosen.
    OUTFILE.mode = e.mode;
    // The slot is recorded now because URGBWIND may change before Apply is pressed; write_mode
    // puts the frozen slot back for modes 101 to 111.
    if (userRgb) FREEZEURGBWIND = URGBWIND;
    // A mode without a name slot gives a negative number and keeps the current output name.
    const int slot = export_name_slot(e.mode);
    if (slot >= 0) OUTFILE.name = EXPORTNAMES[slot];
    HDF_readfiledumpvaluesPanel();

    ExportPanelView &v = export_panel_view();
    v.set_label("label4", std::string(12, ' ') + padded(e.title, size_t(e.width)));
    if (e.line1 == Line1::Select)
        v.set_label("label81", padded("Select a SDS file set to dump", 74));
    else if (e.line1 == Line1::Blank)
        v.set_label("label81", std::string(74, ' '));
    // Hiding is tested after showing, so a part listed in both masks would end up hidden.
    for (const auto &p : kParts) {
        if (e.shown & p.part) v.set_mapped(p.widget, true);
        if (e.hidden & p.part) v.set_mapped(p.widget, false);
    }

    // The geometry is fetched before the output files are set and before the mosaic lines below
    // print it.
    if (e.step10 != Step10::None) get_user_reprojection_geometry();
    if (e.step10 == Step10::GeometryAndLines) set_output_files();

    // Replaces the first label line and fills the second with the geometry just fetched. Both
    // share one buffer, which is safe to reuse because padded() makes its own string from it each
    // time.
    if (e.mosaic) {
        char line[160];
        std::snprintf(line, sizeof line, "FINAL IMAGE GEOMETRY:  Width: %5d height: %5d",
                      USERGEOMETRY.width, USERGEOMETRY.height);
        v.set_label("label81", padded(line, 69));
        std::snprintf(line, sizeof line, "Lat: (%.2f,%.2f) lon: (%.2f,%.2f)",
                      USERGEOMETRY.latMin, USERGEOMETRY.latMax, USERGEOMETRY.lonMin,
                      USERGEOMETRY.lonMax);
        v.set_label("label82", padded(line, 69));
    }

    // A data-set image on its own grid hides the size fields; the same layout shows them once
    // FORCETONOPROJ is 0.
    const bool show = e.display == SizeDisplay::Show ||
                      (e.display == SizeDisplay::ShowWhenReprojected && FORCETONOPROJ == 0);
    set_widgetsizes(show ? 1 : 0);
}

// The user RGB variant is asked with 1; anything else is the MODIS window's composite.
int variant(int which) { return which == 1 ? 1 : 0; }

// An entry that works on the output map (FORCETONOPROJ 0); GeoTIFF entries warn first.
void reprojection_entry(const EntryLayout &e, int which = 0, bool geotiff = false) {
    // Apply holds RUNLECTURE at 1 while it works, so an entry chosen meanwhile is ignored and
    // cannot alter the request being written.
    if (RUNLECTURE == 1) return;
    // The warning comes ahead of the checks in run_entry, so it can appear even for an entry that
    // is then refused.
    if (geotiff) GEOTIFMESSAGE();
    FORCETONOPROJ = 0;
    run_entry(e, variant(which) == 1);
}

// A data-set image entry: on the data's own grid (forced 1), reprojected (0), or as the
// wrappers left it (-1).
void data_set_image_entry(const EntryLayout &e, int forced) {
    if (RUNLECTURE == 1) return;
    // Has to be set before run_entry, which reads it to choose the geolocation build, the size and
    // the display.
    if (forced >= 0) FORCETONOPROJ = forced;
    run_entry(e, false);
}

}  // namespace

// Prepares the size of a data-set image. On the data's own grid the projection code is switched to
// 30 just for the computation and then put back, so the user's projection survives. Otherwise the
// size is worked out for the current projection, with the USERGEOMETRY fields passed by address.
void set_raw_geometry(int) {
    if (FORCETONOPROJ == 1) {
        const int code = paramsTO.code;
        paramsTO.code = 30;
        compute_image_dimension_set_towomod(0, HDFFileName, 0, 0, nullptr, nullptr);
        paramsTO.code = code;
        // The image is requested at exactly the data's size. Apply does not recompute it for modes
        // 8 and 9 while FORCETONOPROJ is set, so these values must be right here.
        TOWOMOD.requestedWidth = TOWOMOD.dataWidth;
        TOWOMOD.requestedHeight = TOWOMOD.dataHeight;
        CONVERT.min = CONVERT.max = -1.0;
    } else {
        compute_image_dimension_set_towomod(0, HDFFileName, 0, 0, &USERGEOMETRY.width,
                                            &USERGEOMETRY.height);
    }
}

void GEOTIFMESSAGE() {
    // Silent unless a longitude shift or automatic cropping is active; it only warns and does not
    // stop the export.
    if (!GEOMETRY.lonShifted && !GEOMETRY.autoCrop) return;
    hdf_message("Gryvane specific shift , may not work on geotif geometry!!");
    std::printf("Gryvane specific shift , may not work on geotif geometry!!\n");
    std::printf("Try command files with the set_misc_options DisableAdjust=yes option!!\n");
}

void HDF_readfiledumpvalues1() { reprojection_entry(kValues1); }
void HDF_readfiledumpvalues1HDF() { reprojection_entry(kValues1HDF); }
// The two DOIT entries pass -1 and so reuse the grid choice of whichever entry ran last, while the
// RAW and plain forms below set it to 1 and 0.
void HDF_readfileSDSjpegDOIT() { data_set_image_entry(kSDSjpeg, -1); }
void HDF_readfileSDSHDFjpegDOIT() { data_set_image_entry(kSDSHDFjpeg, -1); }
void HDF_readfileSDSjpegRAW() { data_set_image_entry(kSDSjpeg, 1); }
void HDF_readfileSDSjpeg() { data_set_image_entry(kSDSjpeg, 0); }
void HDF_readfileSDSHDFjpegRAW() { data_set_image_entry(kSDSHDFjpeg, 1); }
void HDF_readfileSDSHDFjpeg() { data_set_image_entry(kSDSHDFjpeg, 0); }
// The argument goes through variant() for the row and again inside reprojection_entry, so the
// layout and the user RGB check agree: 1 picks mode 101, while 0 or 2 picks mode 1.
void HDF_readfiledumpjpeg(int which) { reprojection_entry(kDumpJpeg[variant(which)], which); }
void HDF_readfiledumpjpegHDF(int which) {
    reprojection_entry(kDumpJpegHDF[variant(which)], which);
}
void HDF_readfiledumpGEOTIFF(int which) {
    reprojection_entry(kDumpGeoTiff[variant(which)], which, true);
}
void HDF_filedumpRGBMOSAIC(int which) { reprojection_entry(kRGBMosaic[variant(which)], which); }
// Only 100 selects the raw values layout; any other number gives the image layout, mode 10.
void HDF_readfileSDSGEOTIFF2(int mode) {
    reprojection_entry(mode == 100 ? kSDSGeoTiffValues : kSDSGeoTiff, 0, true);
}
void HDF_readfileSDSGEOTIFF() { HDF_readfileSDSGEOTIFF2(10); }
void HDF_readfiledumpvaluesGEOTIFF() { HDF_readfileSDSGEOTIFF2(100); }
void HDF_readfiledumpvaluesPRO() { reprojection_entry(kPRO); }
void HDF_readfiledumpvaluesPROHDF() { reprojection_entry(kPROHDF); }
void HDF_dumpvaluesPROMOSAIC() { reprojection_entry(kPROMosaic); }
