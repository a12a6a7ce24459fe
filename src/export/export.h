// Services of the export writers and printing subsystem that other subsystems call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Default spooler commands, PostScript and logo file names.
void STR_HDF_print_Code();
// Default export output names.
void STR_HDF_export_Code();
// Refreshes the export panel's output size line when the panel is open.
void set_output_files();
// Clears the GeoTIFF description record.
void STR_geotiffWrite();

// Print dialog for the image of a window kind (0 the generic image window).
void HDF_print_image(int which);
// Takes the selected entry's name from its list line when the export dialog is shown.
void SetExport_text2(const char *line);
// The export dialog's own calibration toggles for the selected entry.
void set_up_export_calib_togles();
// Shows the file export panel's scaling menu only for the value-export modes.
void map_unmap_men19();

// Units of the export panel's sub-area fields: 0 lines and columns, 1 degrees.
void ExportEditUnits(int units);

// Actions of the file-content window's export menu.
void HDF_readfiledumpvalues1();
void HDF_readfiledumpvalues1HDF();
void HDF_readfileSDSjpegRAW();
void HDF_readfileSDSHDFjpegRAW();
void HDF_readfileSDSjpeg();
void HDF_readfileSDSHDFjpeg();
void HDF_readfileSDSGEOTIFF();
void HDF_readfiledumpjpeg(int which);
void HDF_readfiledumpjpegHDF(int which);
void HDF_readfiledumpGEOTIFF(int which);
void HDF_filedumpRGBMOSAIC(int which);
void HDF_readfiledumpvaluesPRO();
void HDF_readfiledumpvaluesPROHDF();
void HDF_readfiledumpvaluesGEOTIFF();
void HDF_dumpvaluesPROMOSAIC();
// Their inner routines: the data-set image entries (after FORCETONOPROJ is set) and the
// data-set GeoTIFF entries with mode 10 or 100.
void HDF_readfileSDSjpegDOIT();
void HDF_readfileSDSHDFjpegDOIT();
void HDF_readfileSDSGEOTIFF2(int mode);
// Output size of a data-set image: the data's own size when FORCETONOPROJ is 1, else the
// reprojected size into USERGEOMETRY.
void set_raw_geometry(int unused);
// Warns that a longitude-shifted granule may not suit GeoTIFF geometry.
void GEOTIFMESSAGE();

// ---- the file export panel's actions (export_names.cpp, export_scaling.cpp, export_apply.cpp)
// Saved size of one panel of the Export Data form; width 0: not measured yet.
struct PanelSize {
    int16_t width;
    int16_t height;
};
// Panels bulletinBoard15, bulletinBoard16, bulletinBoard17, bulletinBoard18, bulletinBoard23.
extern PanelSize BOARDS[5];
// Opens the dialog on its file export panel for the mode in OUTFILE.
void HDF_readfiledumpvaluesPanel();
// "Close": pops the dialog down when it is shown.
void hdf_rawdumpexit();
// "Apply": exports with the current mode.
void HDF_readfiledumpvalues();
// A scaling-menu entry chosen (0 none, 6 the data set's own, else the equation code).
void Plot_exportscaling(int code);

// The export scaling choice, independent of the file-content window's own.
struct ExportCalibration {
    int32_t on = 0;             // 1: exports apply `equation`
    int32_t equation = 0;       // equation mode of the calibration record
    int32_t level1bChoice = 0;  // 2 reflectance or 3 radiance, chosen last
};
extern ExportCalibration EXPORTCALIBR;
// 1 while an Apply runs: the export menu entries and Apply itself then do nothing.
extern int RUNLECTURE;

// Remembered file name of each kind of output; a mode's slot from export_name_slot.
constexpr int EXPORT_NAME_SLOTS = 7;
extern std::string EXPORTNAMES[EXPORT_NAME_SLOTS];
// Slot of a mode's name, -1 for an unknown mode.
int export_name_slot(int mode);
// The export output directory: OUTPUTDIRECT from the start-up directory or the per-user
// LastDumpDir file; from the directory field (ending in "/", then saved); the saving.
void get_local_dir();
void read_local_dir();
void save_local_dir();
// Fills the name field from OUTFILE, proposing the data set's name where the mode takes it.
void set_file_name();
// Offers the 500 m / 250 m expansion for a level-1B latitude or longitude data set.
void set_up_expand_togles(const char *sdsName);
// The output path of an Apply: OUTPUTDIRECT and the name field (remembered in `slot`).
std::string setDUMPFILENAME(int slot);
// 1 when a data file and its ".met" header can be created at the path (kind 1: one
// dimension); nothing existing is changed.
int test_simple_file_name(const char *path, int kind, int spare, int width, int height);

// ---- writers of the modes the Apply action dispatches to
void HDF_readfiledumpRAWvalues(const std::string &path);
void HDF_readfiledumpRAWvaluesHDF(const std::string &path);
// Workers of the raw and HDF data-set exports, also called by the command files: sub-area
// as 1-based columns and lines (-1 not set); a workspace plane of 1 or more sends the
// planes to the workspace project instead of files.
void HDF_readfiledumpRAWvaluesdoit(const std::string &path, int firstColumn, int lastColumn,
                                   int columnStep, int firstLine, int lastLine, int lineStep,
                                   int split, int plane, int x, int y);
// Vdata table or compact-storage product already read into IMAGE.
void HDF_readfiledumpRAWvaluesSPECdoit(const std::string &path, int entry);
// sdsName, when given, names every output data set.
void HDF_readfiledumpRAWvaluesHDFdoit(const std::string &path, int firstColumn, int lastColumn,
                                      int columnStep, int firstLine, int lastLine, int lineStep,
                                      int split, const char *sdsName);
// Ends the open output file `sd` itself; false when the export was not written.
bool HDF_readfiledumpRAWvaluesHDFSPECdoit(const std::string &path, int32_t sd);
// Sampling values of -1 and fromDialog 1: the sampling is read from the panel.
void HDF_readfiledumpRAWvaluesMOD250(const std::string &path, int firstColumn, int lastColumn,
                                     int columnStep, int firstLine, int lastLine, int lineStep,
                                     int fromDialog);
void HDF_readfiledumpRAWvaluesHDFMOD250(const std::string &path, int firstColumn,
                                        int lastColumn, int columnStep, int firstLine,
                                        int lastLine, int lineStep, int fromDialog,
                                        const char *sdsName);
// Reprojected exports: the selected data set projected onto the output map. Plane files
// and their header (a workspace plane of 1 or more sends the planes to the project);
// basePath takes the path the header is named from.
void HDF_filewriteRAWprojectiondoit(const std::string &path);
void HDF_filewriteRAWprojectionFILEdoit(const std::string &path, std::string &basePath,
                                        int plane, int x, int y);
// Compact-storage product or Vdata table already read into IMAGE.
void HDF_filewriteRAWprojectionSPECdoit(const std::string &path, std::string &basePath);
// Accepts every size.
int check_sizes_versus_geometry(int width, int height);
// Data sets of an HDF file; sdsName takes the input data set's name, outputName (when
// given) names every data set written.
void HDF_filewriteRAWprojectiondoitHDF(const std::string &path);
void HDF_filewriteRAWprojectionFILEdoitHDF(const std::string &path, std::string &sdsName,
                                           int split, const char *outputName);
void HDF_filewriteRAWprojectionSPECdoitHDF(const std::string &path, std::string &sdsName,
                                           const char *outputName);
// The selected data set of the current granule added to a mosaic: raw files per slice
// (plane below 0, hdf 0), the HDF mosaic data set outputSdsName (hdf 1) or workspace
// planes from `plane` at x, y. clearFile starts the mosaic afresh.
// 1 when the granule was added; 0 when it was refused (the mosaic untouched: another size,
// no valid data) or failed, the run then ending in failure.
int HDF_filewriteRAWprojectionFILEMOSAICdoit(const std::string &path, int clearFile, int plane,
                                             int x, int y, int hdf, const char *outputSdsName);
int HDF_filewriteRAWprojectionFILEMOSAICdoitstd(const std::string &path, int clearFile,
                                                int plane, int x, int y, int hdf,
                                                const char *outputSdsName);
// The granule's pixel-filter flags added to the flag mosaic; nothing without flags.
void HDF_filewriteRAWprojectionFILEMOSAICdoitFILTER(const std::string &path, int clearFile);
// Bottom-pixel filler of a slice (zero bytes are empty), per MISC_OPTIONS; `filled`, when
// given, gets the cells it wrote flagged (empty when none).
void fill_one_extra_pixel_slice(void *slice, int valueSize, int width, int height,
                                std::vector<uint8_t> *filled = nullptr);
void HDF_filewritejpegHDF(const std::string &path);
// The composite (writer type as for JPEG images) or the selected data set's colours added
// as one more 24-bit raster image to the HDF file.
void HDF_filewritejpegHDFdoit(int writerType, const std::string &path);
void HDF_filewritejpegsingleHDFdoit(int windowType, const std::string &path);
// Stores one raster with its label and prints the report; the buffer stays the caller's.
// false when the library refused the image.
bool WRITE_HDF_IMAGE(const std::string &path, int width, int height, const unsigned char *rgb);
void HDF_filedumpRGBMOSAICdoit(const std::string &path);
void HDF_dumpvaluesPROMOSAICdoit(const std::string &path);

// ---- export request and switches (export_dialog.cpp)
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/column_filler.h"
#include "proj/proj.h"

// The export request carried from the menu entry through the panel to the writers.
struct ExportRequest {
    int32_t mode = 0;             // ExportMode code
    int32_t expansionKind = 0;    // 0 none, 1 to 500 m, 2 to 250 m
    int32_t expansionWanted = 0;
    int32_t longitudePlane = 0;
    std::string name = "HDFDump";
};
extern ExportRequest OUTFILE;
// Panel exports on the data's own grid: no reprojection, no overlays on JPEG images.
extern int FORCETONOPROJ;

// Sub-area of a data export; columns and lines 1-based, -1 not set; equal longitude
// bounds mean the box is not computed yet.
struct ExportSelection {
    int32_t firstColumn = -1;
    int32_t lastColumn = -1;
    int32_t firstLine = -1;
    int32_t lastLine = -1;
    int32_t columnStep = 1;
    int32_t lineStep = 1;
    int32_t fullWidth = 0;
    int32_t fullHeight = 0;
    double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;
};
extern ExportSelection EXPORT_SELECT;
// Units of the panel's four sub-area fields: 0 lines and columns, 1 degrees.
extern int EXPORTEDITUNITS;
void clear_EXPORT_SELECT();
// Step form (last column and line not set).
void set_EXPORT_SELECTSIMP(int firstColumn, int columnStep, int firstLine, int lineStep,
                           int width, int height);
// Window form from a latitude/longitude box looked up in the geolocation.
void set_EXPORT_SELECT(double lonA, double lonB, double latA, double latB, int width,
                       int height);
// The sub-area and split switch of the panel; factor -1 for plain exports, 2 or 4 when
// the plane is densified from the 1 km geolocation.
void get_split_sds_values(int *firstColumn, int *lastColumn, int *columnStep, int *firstLine,
                          int *lastLine, int *lineStep, int *split, int factor);
// Cut a plane of 1-, 2- or 4-byte values in place; the outputs stay 0 when refused.
void simple_image_sample(void *data, int valueSize, int width, int height, int firstColumn,
                         int columnStep, int firstLine, int lineStep, int *outWidth,
                         int *outHeight);
void simple_image_x1tox2(void *data, int valueSize, int width, int height, int firstColumn,
                         int lastColumn, int firstLine, int lastLine, int *outWidth,
                         int *outHeight);

// ---- output images (image_build.cpp)
// Flagged 16-bit index image or 8-bit plane to an interleaved RGB buffer (malloc'd; null
// when memory is short).
void build_rgb_final_image16b(unsigned char **rgb, int width, int height, const uint16_t *image);
void build_rgb_final_image(unsigned char **rgb, int width, int height, const unsigned char *plane,
                           const unsigned char *mask, const unsigned char *second);
void get_image_geometry(double *latMin, double *latMax, double *lonMin, double *lonMax);
void build_simple_sds_image(unsigned char **red, unsigned char **green, unsigned char **blue);

// ---- file writers (jpeg_writer.cpp, geotiff.cpp)
// 0 when the file cannot be written, 1 once it is complete.
int write_JPEG_file(const char *path, int quality, int height, int width, int components,
                    int reserved, const unsigned char *pixels);
// sampleFormat is the TIFF SampleFormat value: 2 for signed integers, 1 otherwise. noData,
// when given, is the value of cells without data, declared in the GDAL_NODATA tag.
void write_GEOTIFF_file(const char *path, int height, int width, int samples,
                        const void *pixels, int bytes, int sampleFormat = 1,
                        const char *noData = nullptr);
void add_GeoTiff_info(FILE *out, int samples, int bytes);

struct TranslateModel {
    const char *name;
    const char *transform;
    int code;
};
extern const TranslateModel TRANSLATEMODELS[12];
struct PcsZone {
    const char *name;
    int first;
    int last;
};
extern const PcsZone PCS_ZONE[46];
struct GeoTiffSummary {
    int code = 0;
    int width = 0, height = 0;
    int samples = 0;
    int row = -1;
    double centreLat = 0, centreLon = 0;
    double falseNorthing = 0, falseEasting = 0;
    double semiMajor = 0;
    double scaleX = 0, scaleY = 0;
    double tieX = 0, tieY = 0;
    // Mercator only: semi-minor axis and latitude of true scale.
    double semiMinor = 0, trueScaleLat = 0;
};
extern GeoTiffSummary PRINT_GEOTIFF;

// ---- text headers (headers.cpp)
void filecom_header(int mode, FILE **header, int width, int height, int numberType,
                    const std::string &basePath, const char *title);
void filecom_latlon(FILE *header, int width, int height);
void add_print_info(FILE *out, ProjectionParams params);
void create_geotiffMET(const std::string &imagePath, int width, int height, int samples, int bytes);
// The JPEG image header beside the image (image path + ".met").
void create_jpegMET(const std::string &imagePath, int width, int height);
// The HDF raster report on standard output.
void print_hdf_raster_report(const std::string &hdfPath, int width, int height);

// ---- frame and titles (frame.cpp)
struct ImageFrameAdding {
    int32_t size = 0;            // border width in pixels; 0 or less: no frame
    int32_t red = 8421, green = 0, blue = 0;  // red 8421: take frameColor
    int32_t frameColor = 0;      // graphic colour code
    int32_t titleColor = 1;
    float titleSizeFactor = 1;
    std::string fontName;
    std::string topTitle;
    std::string bottomTitle;
};
extern ImageFrameAdding ADDFRAMETOFILE;
void add_frame_to_file24b(int *width, int *height, unsigned char **rgb);

// ---- numbering and the panel's size lines (numbering.cpp)
// The export panel's widgets as the writers use them; the no-op view serves batch runs.
class ExportPanelView {
public:
    virtual ~ExportPanelView() = default;
    virtual bool shown() const { return false; }
    virtual void set_text2(const std::string &) {}
    virtual std::string text84() const { return ""; }
    virtual void set_label81(const std::string &) {}
    virtual void set_label82(const std::string &) {}
    virtual void show_size_fields(bool, int, int) {}

    // By-name access to the Export Data form's widgets (names as the form gives them:
    // "text2", "label4", "menu19", "bulletinBoard18" ...). Every default does nothing.
    virtual void set_text(const std::string &, const std::string &) {}
    virtual std::string text(const std::string &) const { return ""; }
    virtual void set_label(const std::string &, const std::string &) {}
    // Maps or unmaps the widget (XtMapWidget / XtUnmapWidget); it stays managed.
    virtual void set_mapped(const std::string &, bool) {}
    virtual void set_sensitive(const std::string &, bool) {}
    // Sets a toggle's state without calling its callbacks.
    virtual void set_toggle(const std::string &, bool) {}
    virtual bool toggle(const std::string &) const { return false; }
    // Makes the named pulldown entry the option menu's current entry.
    virtual void set_menu_history(const std::string &, const std::string &) {}
    // Builds the form when it does not exist, pops it up and shows one panel
    // ("bulletinBoard15", "16", "17", "18" or "23"): the other four are unmapped and the
    // shell is sized to the panel plus 20 pixels each way.
    virtual void open_panel(const std::string &) {}
    // Turns a push button to the busy colour (or back) and dispatches pending events
    // (set_red_button with busy slot 5).
    virtual void set_busy(const std::string &, bool) {}
    // True once the form exists (it may be popped down).
    virtual bool created() const { return false; }
    // Pops the dialog down.
    virtual void close() {}
    // Replaces every item of a list (double-click interval 0, scrolled to the top).
    virtual void set_list_items(const std::string &, const std::vector<std::string> &) {}
};
// The view in use (never null); set_export_panel_view(nullptr) restores the no-op view.
ExportPanelView &export_panel_view();
void set_export_panel_view(ExportPanelView *view);

constexpr int UNIQUE_NAME_COUNT = 64;
extern std::string UNIQUE_NAME[UNIQUE_NAME_COUNT];
// false when the name and all 99 numbered names exist (path unchanged).
bool set_unique_name(std::string &path);
void set_text2(const std::string &path);
void set_widgetsizes(int flag);
// The size line of a mode, as the panel shows it (87 characters wide).
std::string output_size_line(int mode);

// ---- JPEG and GeoTIFF images (image_writers.cpp)
void HDF_filewritejpeg(const std::string &path);
void HDF_filewriteGEOTIFF(const std::string &path);
void HDF_filewriteJPEGdoit(int writerType, const std::string &path);
void HDF_filewriteGEOTIFFdoit(int writerType, const std::string &path);
void WRITE_JPEG_FILE(const std::string &path, int height, int width, unsigned char **rgb);
void HDF_filewriteJPEGsingledoit(int windowType, const std::string &path);
void HDF_filewriteGEOTIFFsingledoit(int windowType, const std::string &path);
void HDF_filewriteGEOTIFFsingleSDSdoit(int windowType, const std::string &path, double factor);
void HDF_JPEGcreatefile(const std::string &path, const unsigned char *plane, int width, int height,
                        const unsigned char *mask, const unsigned char *second);
void HDF_GEOTIFFcreatefile(const std::string &path, const unsigned char *plane, int width,
                           int height, const unsigned char *mask, const unsigned char *second);
void HDF_JPEGcreatefile16b(const std::string &path, const uint16_t *image, int width, int height);
void HDF_GEOTIFFcreatefile16b(const std::string &path, const uint16_t *image, int width,
                              int height);

// ---- export-time calibration (export_calibration.cpp)
// Each transform replaces the slice buffer (malloc'd; the old one is freed) and its number
// type. The scaling equation of the layer, with the brightness-temperature switches; the
// buffer becomes float32 (the caller sets the type to 5 and the value size to 4).
void calib_image(int count, void **buffer, int32_t numberType, int layer);
// Division by the cosine of the solar zenith angle; float32, type 5. Nothing without a grid.
void solar_zenith_angle_correction(int width, int height, void **buffer, int32_t *numberType);
// Atmospheric correction of colour 1 red, 2 green, 3 blue to scaled reflectance; int16,
// type 22. Nothing without a grid or the colour's correction planes.
void ATM_direct_correction(int width, int height, void **buffer, int32_t *numberType,
                           int colour);
// The layer of a multi-dimensional slice: the chosen index of the first dimension that is
// neither the width nor the height dimension; 0 when there is none.
int get_pseudo_slice(const int32_t *indices, int widthDim, int heightDim, int rank);
namespace gryvane {
// Replaces *buffer by a float copy of its `count` values (by value; unknown types give
// zeros); false, buffer untouched, when memory is short.
bool slice_to_float(void **buffer, int32_t numberType, size_t count);
}  // namespace gryvane

// ---- slices, mosaics and attribute copies
// Slice size, number type, value size and name (callers give 256 bytes) of a data set; all
// 0 and result 0 when it cannot be selected.
int get_sdssliceinfo(const char *file, int32_t sdsIndex, int32_t *width, int32_t *height,
                     int32_t *numberType, int32_t *valueSize, int32_t *rank, char *name);
// Slices of the slice selection (INDEX) for a rank: the count (0 and result 0 when it is
// refused: rank above 6 or more than INT_MAX slices), the stride of each dimension marked
// "all", and *forceSplit set to 1 when none is marked. Ranks below 3 give one slice.
int compute_slice_nb(int rank, int *forceSplit, int32_t *strides, int32_t *sliceCount);
// Start indices (six) of slice k, and its label ("_2x7").
void get_slice_start(int32_t slice, int rank, const int32_t *strides, int32_t *starts);
std::string get_slice_label(int rank, const int32_t *starts);
// Reads one slice (the whole two-dimensional data set without starts) with calibration,
// corrections, pixel filter and transposition; the caller frees *data. 1 read, 0 not.
int HDFgetSDSdirectimage(const char *file, int32_t *width, int32_t *height, int32_t *numberType,
                         int32_t *valueSize, void **data, int32_t entry, const int32_t *starts,
                         int widthDim, int heightDim, int calibrate, int cachingDim);
// One value of number type `numberType` as an export's reading of layer `layer` turns it:
// calibrated (when the calibration is on), then, when `masked`, the fill made the
// background as the pixel-filter mask does.
double export_written_value(const char *file, double value, int32_t numberType, int layer,
                            bool masked);
// Whether the export's reading runs the values it writes through the calibration (on,
// with an equation), and whether that makes them physical values (the equation has its
// coefficients, or a brightness temperature is asked), which no copied coefficient may
// scale again.
bool export_calibration_on();
bool export_values_calibrated();
// Tiles of the compact product in IMAGE, row of tiles by row of tiles from the top; a
// tile is a new buffer (null past the last one).
int get_compact_tile_count();
void *get_compact_tile(int tile);
// The part of a path after its last slash.
const char *get_file_name(const char *path);
// Merges an image of sourceWidth x sourceHeight values, first row at the bottom when
// flipRows (the mosaic's rows then run from the bottom too), into a raw mosaic of width x
// height registered in the mosaic output list (made of background values when `clear` is
// set or the file cannot be opened): only pixels still at the background take new values.
// A mosaic of another length is refused. `filled` flags the image's cells that the
// bottom-pixel filler made (null: none); a later real value replaces them. 1 done, 0 failed.
int overlap_mosaic_file(const char *path, const void *image, int clear, int width, int height,
                        int numberType, int valueSize, int firstRow, int firstColumn,
                        int sourceWidth, int sourceHeight, int flipRows,
                        const uint8_t *filled = nullptr);
// Geolocation of an exported subset: the box that rewritten extent attributes describe
// (flag 1) and the size of the data set written last.
struct ExportGeolocation {
    int32_t flag = 0;
    int32_t firstColumn = 0, lastColumn = 0, firstLine = 0, lastLine = 0;
    double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;
    int32_t outColumns = 0, outLines = 0;
};
extern ExportGeolocation EXPORT_GEOLOCATION;
// Where a two-dimensional export of an HDF-EOS grid field lies in its grid: the source
// field and its size, the first exported cell (0-based) and the steps, the exported size.
// The grid's name is filled in when the structure metadata describe the field.
struct GridCut {
    std::string field;
    int32_t sourceWidth = 0, sourceHeight = 0;
    int32_t firstColumn = 0, columnStep = 1, firstLine = 0, lineStep = 1;
    int32_t columns = 0, lines = 0;
    // The name written (empty: the field's) and the data sets of the output file: the
    // group lists those of its fields only, the cut one under the name written.
    std::string outputName;
    std::vector<std::string> present;
    std::string gridName;
    bool whole() const {
        return firstColumn == 0 && firstLine == 0 && columnStep == 1 && lineStep == 1 &&
               columns == sourceWidth && lines == sourceHeight;
    }
};
// Output file name to which the file-scope user attributes were written last; empty: none.
extern std::string LASTGLOBAL_SDS_ATTR;
// Copies onto an output data set: its user attributes, the "GryvaneCopy" banner and every
// attribute of data set sdsIndex of the input file; NotAll leaves out the source's own
// "GryvaneInfoA" to "GryvaneInfoF". Onto `calibrated` values the source's scaling
// coefficients are not copied: readers would scale the values a second time.
void CopyLocalAttr(int32_t id, int32_t sds, const char *inputFile, int32_t sdsIndex,
                   bool calibrated = false);
void CopyLocalAttrNotAll(int32_t id, int32_t sds, const char *inputFile, int32_t sdsIndex,
                         bool calibrated = false);
// Copies onto an output file: the file-scope user attributes (once per output name) and
// every global attribute of the input; Change rewrites the extent metadata for the
// EXPORT_GEOLOCATION box.
void CopyGlobalAttr(int32_t id, const char *inputFile, const char *outputFile);
void CopyGlobalAttrChange(int32_t id, const char *inputFile, const char *outputFile);
// CopyGlobalAttr, the extent rewritten for the EXPORT_GEOLOCATION box when `box`, and the
// grid of the cut field described as exported when `cut` is given.
void CopyGlobalAttrGrid(int32_t id, const char *inputFile, const char *outputFile, bool box,
                        GridCut *cut);
// Makes data set `sds` of an open output file a field of grid `grid` for HDF-EOS readers:
// the grid's group and its "Data Fields" group made when missing, the field added to it,
// its two dimensions named as the source's. False when the file's groups cannot be written.
bool attach_grid_field(const std::string &path, int32_t sds, const std::string &grid,
                       const std::string &rowDimension, const std::string &columnDimension);
// The user attributes of one scope (0 file, 1 data set) onto an output.
void CopyUsersGlobalLocalAttr(int32_t id, int scope, const char *outputFile);
// Degrees as packed degrees-minutes-seconds.
void encode_packedDMS(double degrees, double *packed);
// The rewrites of an extent text or value; 1 when applied.
// The corners and size of the cut field's grid group, in the grid's own units; 1 when the
// group was found (the text left as it is for a whole grid).
int ChangeUpperLeftPointMtrs(std::string &text, GridCut &cut);
int ChangeBoundParameters(std::string &text, const char *key, double value);
// values: the attribute's first value, of number type 5 or 25.
int ChangeMostParameters(const char *name, int32_t numberType, void *values);
int ChangeLneColumnParameters(const char *name, int32_t numberType, void *values);
namespace gryvane {
// What every export says of a granule or box of the open file that holds only fill.
void say_no_valid_data();
// Mosaic merging shared by the raw and HDF mosaics: the background value in the number
// type, the full-area row of update row i (-1 outside; flipRows counts firstRow from the
// bottom edge), whether a value is the background (floating types by value), and the
// merge of one update row: a cell holding the background takes an update value that is
// not the background. True when a cell changed.
std::vector<unsigned char> mosaic_background(int numberType, int valueSize);
int mosaic_row(int i, int height, int firstRow, int sourceHeight, int flipRows);
bool is_mosaic_background(const unsigned char *value, int numberType,
                          const std::vector<unsigned char> &background);
// `f` flags the update row's filler cells and keeps the mosaic's: a real value also takes
// a cell that a filler made.
bool merge_mosaic_row(unsigned char *fileRow, const unsigned char *update, int width,
                      int valueSize, int firstColumn, int sourceWidth, int numberType,
                      const std::vector<unsigned char> &background, const FillerRow &f);
// The number types a mosaic takes (5, 6, 20-25).
bool is_mosaic_number_type(int numberType);
// Raw mosaics merged row by whole row instead of by the granule's column spans (the two
// give the same bytes).
extern bool MOSAIC_PLAIN_ROWS;
}  // namespace gryvane
