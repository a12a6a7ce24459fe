// Services of the workspace-program link and project export subsystem that other subsystems call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hdf/element_types.h"
#include "plot/hooks.h"

typedef union _XEvent XEvent;
typedef struct _XImage XImage;
typedef struct _WidgetRec *Widget;

// Per-event check 7: cell grid of the send panel.
void HDF_sendzelexpose(XEvent *event);
// Per-event check 8: cell map of the workspace export panel.
void Zel_gridcheckpos(XEvent *event);
// Reads the selected raster image and opens the send panel in raw mode.
void Zel_selectedimagetozelmar(void *context);

// The export panel laid out for sending the current image.
void HDF_Sendto();
// Quick-send panel: editors and data-set label for the selected entry.
void refresh_send_zelmar();
void set_sds_label_size_send_zelmar();
// Sends of the file-content window's send menu.
void HDF_SendTozelmar2();
void HDF_SendTozelmar2M();
void HDF_SendTozelmar2MRGB(int which);
void HDF_SendTozelmarproject();
void HDF_SendTozelmarprojectM();
void HDF_SendTozelmarprojectMRGB();

// Keep the open send and export panels in step with the pending projection.
void redraw_all_send_tp_zelmar();
void set_label93(const char *projectionName);
void set_label94(const char *projectionName);

// Stretch hook for the workspace planes written last (LASTDRXGEOMETRY).
void send_enhance_from_net();

// Planes recorded in the project once a mosaic was written.
int dump_zelmarproject2(int firstPlane, int lastPlane, int x, int y, int width, int height);
int dump_zelmarproject(int firstPlane, int lastPlane, int x, int y, int width, int height);
// Harmonisation of RGB mosaics kept in planes p, p + 1, p + 2 (byte planes): the box of
// earlier data an update touches, loaded into and written back from LIGHTNING's buffers.
void CHECK_OVERLAP_ZEL(int numberType, int plane, int newMosaic, int dataWidth, int dataHeight,
                       int mosaicWidth, int mosaicHeight, int background, int bottom,
                       int rowOffset, int columnOffset);
void LOAD_LIGHTNING_ZEL(int set, int plane);
void MERGE_LIGHTNING_ZEL(int plane);
// The mosaic merge of dump_to_zelmar_mosaic_image; granule bytes that meet earlier data go
// to `overlap` (a LIGHTNING overlap buffer) instead of the plane.
void dump_to_zelmar_mosaic_image2(int numberType, int plane, const void *data, int ignored,
                                  int dataWidth, int dataHeight, int mosaicWidth,
                                  int mosaicHeight, int background, int bottom, int rowOffset,
                                  int columnOffset, uint8_t *overlap);
// Merge of one row run: background elements take the data; data over earlier data goes to
// the overlap buffer at boxRowBase + box column (byte elements only).
void fill_data_mosaic2(long boxRowBase, int columnOffset, void *run, const void *data,
                       int elementType, long count, long dataStart, int background,
                       uint8_t *overlap);
namespace workspace {
// The row walk of a mosaic merge: run length n, row count m, and the mosaic row and data
// row of each step.
struct MosaicWalk {
    int n = 0, m = 0;
    int H = 0, MH = 0, r0 = 0, bottom = 0;
    int row(int i) const { return bottom ? MH - r0 - 1 - i : r0 + i; }
    int data_row(int i) const { return bottom ? H - 1 - i : i; }
};
// False when nothing of a W x H update at row r0, column c0 lies in the MW x MH mosaic.
bool mosaic_walk(int W, int H, int MW, int MH, int bottom, int r0, int c0, MosaicWalk *walk);
// Element offset of mosaic row d, column c0 in plane p (row length L); false when the row
// lies outside the mosaic or the plane.
bool mosaic_row_offset(int p, int d, int MH, int c0, int L, int64_t *at);
}  // namespace workspace

// Project export settings: the cell that receives the data, the range of the last run and
// the overlays handed over with the planes (also set by command files).
struct ProjectExportSettings {
    int fitCellGeometry;    // 1: data are resized to the cell
    int firstPlaneWritten;  // lowest first plane of the last run
    int lastPlaneEnd;       // one past the highest plane of the last run
    int cellX, cellY;
    int cellWidth, cellHeight;  // width 0: no cell set
    int coastlines;
    int riverRanks[8];
    int boundaries;
    int coastlineColor;
    int riverColors[8];
    int boundaryColor;
};
// The start values of INDEXIMA.
ProjectExportSettings default_project_export_settings();
extern ProjectExportSettings INDEXIMA;
// Replaces the overlay fields of INDEXIMA.
void set_INDEXIMA(int coastOn, const int *riverOn, int boundariesOn, int coastColor,
                  const int *riverColor, int boundariesColor);
// 1 when any river class is switched on in INDEXIMA.
int is_INDEXIMAriver();

// ---- project export page, send list and run (project_page.cpp, send_list.cpp,
// slice_export.cpp, export_run.cpp)

// Export mode: -1 none, 0 raw planes, 1 projected slices, 2 projected RGB.
extern int PRWHATTOSEND;
// Equation of the page's menu: switch (1 when one is chosen) and code 0 to 7.
extern int EXPORTCALIBRADD[2];
namespace workspace {
namespace projexport {
// 1 while a run is in progress: presses that arrive meanwhile are ignored.
extern int APPLYRUN;
}  // namespace projexport
}  // namespace workspace
extern int FIRSTCURRENTPLANE;  // plane at which the selection started
extern int CURRENTPLANE;       // next free plane of the selection
extern int REF_WIDTH, REF_HEIGHT;

// One data set picked in the send list; entry k belongs to list row k + 1.
struct SendListEntry {
    char *name;     // owned (malloc), or null
    int32_t *dims;  // owned (malloc), rank entries, or null
    int16_t rank;
    int16_t contentLine;
    int16_t firstPlane;  // 0: not selected
    int16_t planeCount;
    int16_t numberType;
    int16_t width, height;
};
constexpr int SEND_LIST_SIZE = 2048;
extern SendListEntry LISTTOSEND[SEND_LIST_SIZE];

// The project export page's widgets are those of the Export Data form.
using ExportPageView = class ExportPanelView;

namespace workspace {
// A map toggle of the page (0 coastlines, 1 rivers 1 and 2, 2 boundaries) into INDEXIMA.
void store_map_toggle(int which, int on);
}  // namespace workspace
void set_toggle_addings(Widget coast, Widget rivers, Widget boundaries);
void set_celllabels(int show, int x, int y, int width, int height, int keep);
void get_dravost_cell_geometry();
int get_dravost_cell_geometry_zero();
void set_up_Dravost_editors(int ignored);
void HDFPRJ_cancelAll();
void Export_cancel();
void set_up_projection();
void load_exchange_list4(int rebuild);
// A click on row `row` (1-based) of the send list.
void select_send_list_row(int row);
void compute_REFSIZES();
// *out: a malloc'ed copy of the text after the first ")" (or of the whole text).
void get_dat_name(const char *text, char **out);
void compute_slice(int rank, int32_t *strides, int *count, int widthDim, int heightDim,
                   const int32_t *dims);
int HDFgetimagesimplefromLIST(int entry, const char *path, int32_t *width, int32_t *height,
                              int32_t *numberType, int32_t *bytes, void **data,
                              int32_t *start, int widthDim, int heightDim);
int calib_data_to_zelmarexport(int32_t *bytes, int32_t *numberType, int width, int height,
                               void **data, int release, int slice);
int HDF_readfilevalues(int entry, int red, int green, int blue, int *redFound, int *greenFound,
                       int *blueFound, int xs[3], int ys[3], int widths[3], int heights[3]);
int HDF_readfilevaluesPro(int entry, int red, int green, int blue, int *redFound,
                          int *greenFound, int *blueFound, int merge);
int create_all_filesCASE1(int keep);
int create_all_filesCASE2(int keep);
void clear_data_planes(int first, int end);
void set_scaling_mode();
void unset_scaling_mode();

// ---- export epilogue (epilogue.cpp)
// Links a project outside the workspace dot-directory into it.
void create_new_project();
void dump_zelmaraddings(int firstPlane, int lastPlane, int x, int y, int width, int height);
// Hands the overlays and the map projection of a workspace rectangle to the hooks.
void draw_map_addings_project(int x, int y, int width, int height);
void send_projection_geometry(int x, int y, int width, int height);
namespace workspace {
// Makes `link` a symbolic link to `target`; an old entry there is removed only when it is
// itself a symbolic link. False when the link could not be made.
bool replace_symlink(const std::string &target, const std::string &link);
}  // namespace workspace

// ---- routines of the Export Data form's workspace pages and quick-send panel
typedef struct _WidgetRec *Widget;
typedef void *XtPointer;

// Destroy routine of the Export Data form: clears the created and shown flags of its slot.
void HDF_DRXPRdestroyPRDIR();
// Opens the Export Data form on the main project page.
void HDF_SendTozelmarprojectdoit();
// Project choice page.
void Zel_gridselectList2(Widget list, XtPointer client, XtPointer call);
void hdf_HDFPRJSElect();
void Ze_pixelselectprojeect(int source);
void hdf_HDFPRJclose();
// Cell mapping page.
void HDF_gridexposeArea3(Widget area, XtPointer client, XtPointer call);
void Drx_Pro_next_cell();
void HDFPRJ_createcell();
void HDFPRJ_deletecell();
void HDFPRJ_cancel();
// Main project page.
void Zel_gridselectList4(Widget list, XtPointer client, XtPointer call);
void HDFPRJ_ClrDO();
void HDFPRJ_Adddata();
void HDF_changezelmarproject();
void HDF_changezelmarcellmapping();
int HDFDRXEXPORT_Add(Widget toggle, int kind);
void HDF_advanceclose();
int Plot_exportscalingadd(int code);
// Quick-send panel.
void hdf_sendzelpos(int code);
void hdf_initeditorposition(Widget x, Widget y, Widget width, Widget height);
void HDF_gridexpose(Widget area, XtPointer client, XtPointer call);
void hdf_sendzel_bank(int code);
void hdf_sendzeleexit();
void hdf_sendzelapplyapply();
int send_by_layers();

// ---- the open workspace project (mirror.cpp, store_files.cpp)

constexpr int WORKSPACE_PLANES = 4096;  // planes 0 to 4095; 0 is never written
constexpr int WORKSPACE_VIEWS = 4;      // views 0 to 3; 1, 2, 3 are red, green, blue
constexpr int SOURCE_NAME_SLOT = 128;   // file_list slot: at most 127 characters and a NUL
constexpr size_t WORKSPACE_PATH_MAX = 511;

// Columns x0 to x1 - 1, rows y0 to y1 - 1; all -1 when empty. A plane holds data when
// x0 differs from x1.
struct PlaneRect {
    int32_t x0, y0, x1, y1;
};

// Header of the open project.
struct MirrorMemory {
    int32_t displayOnDisk;
    int32_t overlap;
    int32_t headerCode;
    int32_t red, green, blue;
    int32_t workspaceWidth, workspaceHeight;
    int32_t displayFlag;
    int32_t workspaceArea;
    PlaneRect planes[WORKSPACE_PLANES];
    PlaneRect views[WORKSPACE_VIEWS];
    uint8_t viewMarks[WORKSPACE_VIEWS];
};

// Per-plane formats; sourceName entries are owned (malloc) texts or null.
struct MirrorFormat {
    int32_t aux[WORKSPACE_PLANES];
    int32_t dataWidth[WORKSPACE_PLANES];
    int32_t dataHeight[WORKSPACE_PLANES];
    uint8_t elementType[WORKSPACE_PLANES];
    char *sourceName[WORKSPACE_PLANES];
};

struct WorkspaceCell {
    int32_t x, y, width, height;
};

struct WorkspaceDisplay {
    int16_t currentCell;
    int16_t displayFlag;
    int32_t width, height;
    WorkspaceCell *cells;  // nb_cell + 1 entries (new[]), or null
    int16_t nb_cell;       // index of the last cell; -1 none
};

struct WorkspaceDisplayTable {
    WorkspaceDisplay *displays;  // nb_displ + 1 entries (new[]), or null
    int16_t currentDisplay;
    int16_t secondDisplay;
    int16_t nb_displ;  // index of the last display; -1 no table
};

// The part of the workspace the workspace program shows (both ends included).
struct DisplayWindowOptions {
    int32_t edit, fill;
    int32_t start_X, start_Y, end_X, end_Y;
};

namespace workspace {
extern MirrorMemory mirror;
// Path of the last state file or directory built (at most WORKSPACE_PATH_MAX characters).
extern std::string filename;
// Default display d: one cell of the selected data set's size, or 512 x 512 cells.
void init_gridsetting(int display);
}  // namespace workspace

extern MirrorFormat mirror_format;
extern WorkspaceDisplayTable DisplayBase;
extern DisplayWindowOptions RESIZE_WIN;
extern int CURRENTDISPL;
namespace workspace {
// The cell the cell-mapping page proposes: typed into its fields, or found past the
// display's last cell; `step` is the place tried last past it (-1 while stepping through
// the cells, 0 right of the display, 1 below it, 2 a hole).
struct CellProposal {
    bool set;
    WorkspaceCell cell;
    int step;
};
extern CellProposal PROPOSEDCELL;
// The current display of the open project, or null.
WorkspaceDisplay *current_display();
// Place for a new cell of width x height: 0 right of the display, 1 below it, 2 the first
// free hole inside it (rows first); false when that place is taken or there is none.
bool propose_cell(const WorkspaceDisplay &d, int where, int width, int height,
                  WorkspaceCell *out);
// Adds a cell unless one with the same rectangle exists (false then).
bool add_cell(WorkspaceDisplay &d, const WorkspaceCell &cell);
// Removes cell `index` and renumbers the later ones; false when there is no such cell.
bool delete_cell(WorkspaceDisplay &d, int index);
}  // namespace workspace
// Current project directory, without a trailing "/"; empty when none is known.
extern std::string PRO_filename;
// Descriptor of the one open plane file, -1 when none.
extern int MIRRORFD;

// Start-up reset of the in-memory workspace mirror (names are dropped, not released).
void Zelmar_init_mirror_memory();
void Zelmar_clear_mirror_memory();
void Zel_cleardisplaybase();
void init_gridsettingfinal(int display, int cellWidth, int cellHeight, int displayWidth,
                           int displayHeight, int displayFlag);
void compute_mirror_size2();
int dravost_not_empty(int firstPlane, int lastPlane);

// State files of the project (store_files.cpp).
void zel_writeDisplayOnDisk();
void zel_SaveMISConfile();
void zel_dispresSaveonfile();
void Zel_gridSaveonfile(int display);
int zel_readDisplayOptions();
int Zel_gridReadonfile();
void Zel_dump_bank_filelist();
void Zel_load_filenames_from_disk();
void Zel_writelastdisp();
void Zel_writelastxy();
int Zel_readlastdisp(int *currentDisplay, int header[8], WorkspaceDisplay *display);
int Zel_readlastxy(int which, PlaneRect *rects, int32_t *aux, uint8_t *types);
int Zel_read_last_DISKDISP();

namespace workspace {
// "PRO_filename/DATA_PLANES/name" into `out`; false (with a message) when the path would
// be longer than WORKSPACE_PATH_MAX.
bool plane_dir_path(const char *name, std::string &out);
// The saving order after a data set was written into a plane.
void save_project_state();
}  // namespace workspace

// ---- plane files (plane_files.cpp; the element types: hdf/element_types.h)

void FILL_DATA_BANK_NAME(int plane, char *name);
void FILL_VIEW_BANK_NAME(int view, char *name);
const char *get_deep_name(int numberType);
int compatible_deep(int newType, int planeType);
int ze_open_mem_file(int plane, int mode);
void ze_close_mem_file(int plane);
int is_data_memory_empty(int plane);
int is_file_big(int fd, int64_t bytes);
void READ(int fd, int plane, int wantedType, void *buffer, long count, int64_t offset);
void WRITE(int fd, int plane, int dataType, const void *data, int64_t offset, long first,
           long count);
int ze_create_data_memory(int plane, int x, int y, int width, int height, int elementSize);
int check_mem_slice(int plane, int x, int y, int width, int height, int *outWidth,
                    int *outHeight, int *rowLength, int elementSize);
void ze_mem_plane_write(int plane, int x, int y, int width, int height, int dataType,
                        const void *data, int fit, int fitWidth, int fitHeight);
void ze_mem_plane_writemosaic(int plane, int x, int y, int width, int height, int dataType,
                              const void *data, int fit, int fitWidth, int fitHeight);
void fill_data_mosaicsimple(void *destination, const void *source, int destinationType,
                            int sourceType, long count, long first);
void fill_data_mosaic(void *destination, const void *source, int elementType, long count,
                      long first, float background);
// Nearest-element resize with one scale factor; *out is malloc'ed, the caller frees it.
int resize_image(const void *source, int width, int height, void **out, int newWidth,
                 int newHeight, int elementSize);

namespace workspace {
// When set, opening a plane while another plane's file is open aborts with both numbers
// (debug builds always check). Test binaries set it so that the mix-up cannot slip by.
extern bool checkOpenPlane;
}  // namespace workspace

// ---- plane writers (plane_writers.cpp, mosaic_planes.cpp)

void dump_to_zelmar(int numberType, int plane, int x, int y, const void *data, int width,
                    int height, const char *sourceName);
int create_dravost_mosaic_plane(int plane, int numberType, int x, int y, int width, int height,
                                int clear, double background);
int dump_to_zelmar_mosaicSDS(int numberType, int plane, const void *image, int sourceWidth,
                             int sourceHeight, int width, int height, const char *description,
                             int flipRows, int firstRow, int firstColumn);
void dump_to_zelmar_mosaic_image(int numberType, int plane, const void *image, int ignored,
                                 int sourceWidth, int sourceHeight, int width, int height,
                                 int background, int flipRows, int firstRow, int firstColumn);
int move_memory(int plane, int newType);
namespace workspace {
// False, after printing one line, when no project is current (nothing may be written) or
// when the plane's entry in data_format was refused at the last read: the plane is not
// known, and a write would take it for empty and overwrite its file.
bool project_is_set(int plane);
// Whether the plane's line in data_format was refused at the last read; the line is kept
// as it was when the project is saved.
bool plane_is_unknown(int plane);
// The bytes a plane's file can come to where the project lies: its size now plus the free
// space of the disk (no bound when that cannot be known).
int64_t plane_room(int plane);
// Element type of the plane made ready for data of element type t; false when the plane
// file could not be converted (it keeps its type and the data set is not written).
bool prepare_plane_type(int plane, int t);
// Sizes and source name of a written plane, then the project's state files.
void record_plane_write(int plane, const char *sourceName);
}  // namespace workspace
void *fast_move(int fromType, int toType, const void *source, void *destination, long count);

// ---- hand-over hooks (link_hooks.cpp): they read nothing, write nothing and return at once

void DROP_DATA_TO_ZELMAR(int bytesPerValue, int plane, int fit, int numberType, int x, int y,
                         int width, int height, int targetWidth, int targetHeight,
                         const void *values, const char *planeName);
void drop_image_to_zelmar(int plane, int x, int y, int width, int height,
                          const unsigned char *pixels, int withPalette,
                          const unsigned short *red);
void get_dravost_view_planes(int *red, int *green, int *blue);
void send_enhance(int colourPlane, int x, int y, int width, int height, int a, int b, int c,
                  double low, double high);
void send_clear_area(int zero, int x, int y, int width, int height, int three);
void set_projection_from_geometry(int x, int y, int width, int height, int projection,
                                  const double *latitudeFrom, const double *latitudeTo,
                                  const double *longitudeFrom, const double *longitudeTo,
                                  const double *parameters);
void send_world_map2(int zero, int coastlines, int boundaries, const int *riverRanks,
                     int coastlineColor, int boundaryColor, const int *riverColors);
void send_new_project(const char *projectName, int a, int b, int c, int d, int e, int f);
// Block-acknowledgement hook of runs driven by the workspace program; returns its argument.
int send_ack_dravost_block(int status);
void Zel_geteditorboxfromzelmar();
// Would smooth a polyline in place; returns the address of its x array pointer.
float **Contour_smooth_curves(float **x, float **y, int *count);
// Hook called once after a zoom reset a formula-axis domain; returns its argument.
int Plot_set_domain(int value);
// Notice that a surface was drawn as an image; returns the saved map picture it was given.
XImage *Draw_histo_set_stretch(XImage *savedMap);
// Notice that the photometer site list was redrawn; returns its argument.
int draw_MODIS_spot2(int value);
// Delaunay triangulation hook: returns at once and leaves `out` as the caller set it.
void triangulate(const char *switches, TriangulationRecord *in, TriangulationRecord *out,
                 TriangulationRecord *voronoi);

namespace workspace {
// Test tap: null in the program; a test sets it to watch the hooks (copies of buffers).
struct HookTap {
    virtual ~HookTap() = default;
    virtual void called(const std::string &hook, const std::vector<std::string> &args) = 0;
};
extern HookTap *hook_tap;
}  // namespace workspace

// ---- project choice (project_choice.cpp; the page's widgets in project_pages.cpp)

// The project page of the Export Data form as the choice logic uses it.
class ProjectPageView {
  public:
    virtual ~ProjectPageView() = default;
    // Builds and pops up the form when needed and puts the project page in front.
    virtual void show_project_page() {}
    // The project export page in front, when the form is shown.
    virtual void show_export_page() {}
    virtual bool panel_shown() const { return false; }
    virtual void set_list_double_click_zero() {}
    virtual void set_project_list(const std::vector<std::string> &) {}
    virtual void set_label62(const std::string &) {}
    virtual std::string text45() const { return ""; }  // project name
    virtual std::string text46() const { return ""; }  // project directory path
    virtual void set_text45(const std::string &) {}
    virtual void set_text46(const std::string &) {}
    virtual void set_menu9(int) {}
    // Shows the list box (choice 0) or the typed-path box (choice 1), hiding the other.
    virtual void show_source_box(int) {}
};
// The view in use (never null); null restores the no-op view.
ProjectPageView &project_page_view();
void set_project_page_view(ProjectPageView *view);
namespace workspace {
// Binds the project page view to the real form (interactive runs).
void bind_project_page_view();
// True once a project was first needed in this run (PRO_filename then stays in use).
extern bool pro_filename_allocated;
// A click on an entry of the project list: the entry becomes the current project.
void project_list_clicked(const std::string &item);
}  // namespace workspace
namespace gryvane {
// Binds the export panel view to the real Export Data form; wire_subsystems() calls it for
// every run (its calls do nothing until the form is built).
void bind_export_panel_view();
}  // namespace gryvane

extern int PROJECTTYPE;
extern char *ldirItems3[256];

int set_upDravostprojectname();
void load_PRO_filename();
void load_DRAVOSTPRO_filename();
void save_PRO_filename();
void set_menu9(int choice);
void load_scrolledList2();
void Text32SetString(const char *path);
int load_zelmarstruct();
void read_zelmar_structure();
int create_directories();
int isDravostdir(const char *path);
