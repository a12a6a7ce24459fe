// Services of the HDF file access and metadata subsystem that other subsystems call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/file_records.h"

#include "app/quantize.h"
#include "hdf/direct_read.h"
#include "hdf/latlon.h"
#include "hdf/slice_read.h"

#include "hdf/calibration.h"

// ---------------------------------------------------------------------------------
// Open-file table: every SD reader gets its file identifier here.

struct OpenFileEntry {
    int32_t id;   // SD interface identifier; -1 when free or when SDstart failed
    char *path;   // the path asked for; null when the entry is free
};
extern OpenFileEntry OPENFILE[20];

// SD identifier of `path`, opened with `mode` the first time it is asked for; -1 when the
// table is full or the file does not open.
int32_t SDSTART(const char *path, int32_t mode);
// Pairs every SDSTART; files stay open until SDEND_ALL.
void SDEND(int32_t id);
void SDEND_ALL();
// Ends a data-set access after a failure and shows `message` when one is given.
void closesdf(int32_t id, int32_t sds, const char *message);
// Number of data sets to scan in `path` (0 when the raster-era count is 0).
int32_t DFSDNDATASETS(const char *path);

// Layer of the tile under a picture pixel, and its calibration coefficients.
int32_t PlaneNB(int32_t row, int32_t col);
int32_t PlaneNB2(int32_t index);
int32_t get_calibration_coef(int32_t row, int32_t col, int32_t *layer, double *slope,
                             double *intercept, int32_t *mode);

// ---------------------------------------------------------------------------------
// Content list of the open file.

enum ContentKind : int16_t {
    KIND_FREE = -1,
    KIND_RASTER8 = 0,
    KIND_RASTER24 = 1,
    KIND_SDS = 2,
    KIND_VDATA = 3,
};

constexpr int CONTENT_LINES = 2047;      // positions 0 to 2046 hold lines
constexpr int CONTENT_SLOTS = 2048;
constexpr int CONTENT_MAX_IMAGES = 4096; // more rasters or data sets than this: corrupted

struct VdataFieldRef {
    int16_t number;  // field number within its table; -1 none
    char *name;      // owned field name
};

struct ContentList {
    int32_t rasters8Count;
    int32_t rasters24Count;
    int32_t sdsCount;
    int32_t vdataCount;
    int32_t unused[12];
    int32_t current;
    int32_t viewVariant;
    int32_t lastShown;
    int32_t lastShownVariant;
    int32_t lastShownMaskDetection;
    int32_t listedFileSize;
    int16_t geoRecord[CONTENT_SLOTS];
    int16_t kind[CONTENT_SLOTS];
    int32_t index[CONTENT_SLOTS];  // Vdata reference numbers reach 65535
    int16_t rank[CONTENT_SLOTS];
    VdataFieldRef vdataField[CONTENT_SLOTS];
    char *line[CONTENT_SLOTS];
    char listedPath[1024];
};
extern ContentList HDFFILE;
extern char *HDFitems[CONTENT_SLOTS];  // names of the listed data sets, in list order; null ends

// Start-up state of the content list.
void init_HDFFILE();
int32_t HDFinfo(const char *path);
int32_t is_same_file(const char *path);
void clear_HDFinfo();
int32_t is_any_image();
int32_t is_any_sds();
void extract_hdffile_size(int32_t rank, const char *line, int32_t *rank2, int32_t dims[6],
                          int32_t *width, int32_t *height);
void HDFFILE_LIST();

// ---------------------------------------------------------------------------------
// Slice layout of data sets of rank 3 or more.

void get_slice_index_position(int32_t sds_index, int32_t rank, const int32_t *dims,
                              int16_t *layer_count, int16_t *layer_dim, int16_t *width_dim,
                              int16_t *height_dim);

// ---------------------------------------------------------------------------------
// The one current picture of the system.

struct ImageRecord {
    int32_t width;
    int32_t height;
    int32_t bytesPerValue;
    int32_t numberType;   // HDF number type code of the values
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t paletteFlag;  // 1 own palette, 0 none, -1 after a 24-bit raster
    void *data;           // width x height values, row by row from the top
    void *displayData;    // display picture built by the image window
    int32_t displayWidth;
    int32_t displayHeight;
    int32_t zoomX0;
    int32_t zoomY0;
    int32_t zoomX1;
    int32_t zoomY1;
    int32_t magnified;
    float scaleX;         // picture columns per display pixel
    float scaleY;
    unsigned char *rgbCopy;  // 24-bit raster: width x height x 3 bytes as read
    uint16_t paletteRed[256];
    uint16_t paletteGreen[256];
    uint16_t paletteBlue[256];
};
extern ImageRecord IMAGE;

// One tile of a mosaic of layers.
struct TileLabel {
    int32_t x0, x1, y0, y1;
    int32_t drawn;
    int32_t layer;
    char *label;  // 1-based layer number; null ends the list
};
extern TileLabel ANNOT[256];

extern char BANDEAU[128];  // banner of the image shown: name, size, tiles (127 characters at most)
extern int FROMIMAGE;      // 1 when the image was read from a raster image, 0 from a data set
extern float HDFUNDEF;  // fill value of the selected data set; FLT_MAX: none
constexpr float HDF_NO_FILL = 3.4028235e38f;

int HDFgetimage(const char *fileName, int32_t entry);
void getimagedeep(int32_t *bytesOut, int32_t numberType);
int GetReadMemory(int32_t *width, int32_t *height, int32_t bytesPerValue, int32_t *step,
                  void **buffer, int32_t sd, int32_t sds);
void swapima(int32_t bytesPerValue, int32_t width, int32_t height, void **buffer);
void set_bandeau(int withDimensions, int32_t step, int32_t layerDimension);
void set_annot(int32_t count, int32_t columns, int32_t singleLabel, int32_t tileWidth,
               int32_t tileHeight);
void clear_annot();
void fillUNDEF(void *buffer, long count, int32_t numberType, int32_t bytesPerValue);

// Largest single allocation of a picture and of a read buffer, in bytes; 0 means no
// limit. Lets the sampled-picture and small-buffer paths run on any machine.
struct ReadMemoryLimits {
    size_t picture;
    size_t buffer;
};
extern ReadMemoryLimits HDF_MEMORY_LIMITS;

// ---------------------------------------------------------------------------------
// Vdata.

void get_vdata_files(const char *file, int32_t first_entry, int32_t *count);
struct AttributeTexts;
int READ_ANCILIARYVFILES(const char *file, int32_t entry, AttributeTexts *ancil);
int HDFgetVdatasize(const char *file, int32_t entry, int32_t *order, int32_t *records);
int HDFgetVdata(const char *file, int32_t entry);
int HDFgetimagesimple2Vdata(const char *file, int32_t *number_type, int32_t *value_size,
                            void **buffer, int32_t entry, int32_t start, int32_t width_dim,
                            int32_t height_dim);
// `name` receives the field name, cut to name_size - 1 characters.
int HDFgetimagesimpleplotVdata(const char *file, int32_t *number_type, void **buffer,
                               int32_t entry, int32_t position, int32_t dim, int32_t *count,
                               char *name, size_t name_size);
int HDFreadsimple2Vdata(const char *file, int32_t *number_type, int32_t *value_size,
                        int32_t *order, int32_t *records, void **buffer, int32_t reference,
                        int32_t field, const char *name, char **name_out);
int HDFreadsimple2Vdatabyrec(const char *file, int32_t *number_type, int32_t *value_size,
                             int32_t *order, int32_t *records, void **buffer,
                             int32_t reference, int32_t field, const char *name,
                             char **name_out);

// ---------------------------------------------------------------------------------
// Attribute window (slot 7).

extern int32_t ancilpointer;  // resume position of the attribute search
void HDF_ancil_create();
void HDF_ancilsettext();
void SET_titleAncil();
void HDF_ancilcleartext();
void HDF_ancilexit();
void HDF_ancildestroy();
void HDF_helpfind();
void hdf_attribubhelp();
void set_ancil_widgetcase(const char *search);
// Case-insensitive search of `search` in `text` from ancilpointer, wrapping once; writes
// both outputs and moves ancilpointer only on a match.
bool set_ancil_widget2(const char *search, const char *text, int32_t *top, int32_t *match);
// Length of the data-set and global attribute texts together.
size_t ancil_text_length();

// Attribute window (slot 7): opened, its text filled from the last READ_ANCILIARY or emptied.
void HDF_ancil_create();
void HDF_ancilsettext();
void HDF_ancilcleartext();

// Browser state of the read-files window (each 340 characters with the terminating zero).
extern char dirName[340];     // current directory, ends with "/" once listed
extern char dirUser[340];     // working directory at start-up
extern char fileName[340];    // file named in the file field (bare name read from LastDir)
extern char fileFilter[340];  // file-name filter

// Creates on first use and shows the read-files window (slot 0); opens the remembered file.
int HDF_read_files_create();
// HDF test of a path: 1 when the library recognises it and its content list is built.
int Zel_readfilecheckHDF(const char *path);
// Loads the raster panel and attribute texts of `path`; flag 1: its list was just built.
void Zel_loadfilelistHDF(const char *path, int flag);
// Opens the file named in the file field of the read-files window.
void Zel_getfiledirectHDF(void *, void *, void *);
// List dirName into the directory list in use when the read-files window is shown.
void Zel_Load_Dir10(int);
void Zel_Load_All_Dir(int);
// The read-files raster list: emptied, or loaded with a text or the file's rasters.
void Hdf_reset_liste();
int Hdf_load_liste(const char *text);
// Location icon of the read-files window.
void show_small_icon9();
void hide_small_icon9();
extern int DRAWINGAREA9;  // 1 while the location icon is mapped
extern int LASTTAG;       // entry of the raster last shown from the read-files window
extern char *LASTFILE;    // file it was shown from
// Text of the only raster-list line of a file that fails the HDF test.
extern const char NOT_HDF_TEXT[];
// Start-up set-up of the file browser.
void File_listinit();

// ---------------------------------------------------------------------------------
// Directory browsing.

constexpr int LDIR_CAPACITY = 1024;
extern char *ldirItems[LDIR_CAPACITY];  // the read-files window's last listing
extern int SCROLLEDLISTNB;              // directory list in use: 0 list A, 1 list B

// For up to 48 directories, the item through which each was last left downwards.
struct PreviousDirEntry {
    char *name;    // directory path ending with "/"; null when free
    int position;  // 1-based item position
};
constexpr int PREVIOUS_DIRS = 48;
extern PreviousDirEntry previous[PREVIOUS_DIRS];
extern int loop_previous_nb;       // entry taken last when every entry was in use
extern int previous_cbs_position;  // pending list position; 0 or less: none

// Special items of a listing.
extern const char DIR_NOT_FOUND_ITEM[];  // "Directory Not Found"
extern const char NO_FILES_ITEM[];        // "*****     No files     ******"
extern const char TOO_MANY_FILES_ITEM[];  // "*****  Too many files   *****"

// Lists the directory `path` (a writable buffer of pathSize bytes, normalised in place to
// end with "/") into `items`: hidden names left out, directories marked with "/", sorted,
// names matching fileFilter first; at most capacity - 2 names.
void ListDir(char *path, char **items, int capacity, size_t pathSize);
// 1 when directory + "/" + name opens as a directory (an empty name tests the directory).
int IsDirectory(const char *directory, const char *name);
// Moves the items matching fileFilter (runs of "*" collapsed in it first) to the front.
void Filter(char **items, int count);
int pstrcmp(const void *a, const void *b);
char *malloccpy(const char *text);

namespace gryvane {

// The filter language: "*" stands for any run of characters, every other byte for itself.
bool filter_match(const char *filter, const char *name);
// Runs of "*" become one "*", in place.
void collapse_stars(char *filter);
// Ends the path with "/" after its last non-blank character (blank texts unchanged).
void normalise_dir(char *path, size_t size);
// The directory "../" leads to from a directory field's text.
void dir_back(const char *text, char *out, size_t size);
// Records the parent of a directory about to be listed, with the pending position.
void stack_record_parent(const char *dir);
// Remembered item position of a directory just listed; -1 when none.
int stack_position(const char *dir);

}  // namespace gryvane

// Settings directory and LastDir: the browser's directory, filter and last file.
void HDF_write_maindir(const char *path);
void HDF_read_maindir();
// Makes sure the settings directory exists (mode 0755); false, after a message on standard
// output, when it cannot be created.
bool HDF_make_settings_dir();

// ---------------------------------------------------------------------------------
// Attribute texts, calibration, QA dictionaries, compact storage and pixel records.

#include "hdf/attributes.h"
#include "hdf/compact.h"
#include "hdf/pixel_reads.h"
#include "hdf/qa.h"
