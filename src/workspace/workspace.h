// Services of the workspace-program link and project export subsystem that other subsystems call.
#pragma once

typedef union _XEvent XEvent;

// Per-event check 7: cell grid of the send panel.
void HDF_sendzelexpose(XEvent *event);
// Per-event check 8: cell map of the workspace export panel.
void Zel_gridcheckpos(XEvent *event);
// Start-up reset of the in-memory workspace mirror.
void Zelmar_init_mirror_memory();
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

// Block-acknowledgement hook of runs driven by the workspace program; returns its argument.
int send_ack_dravost_block(int status);
// Hook called once after a zoom reset a formula-axis domain; returns its argument.
int Plot_set_domain(int value);
// Hook called when the photometer site list is refreshed without popping up; returns its
// argument.
int draw_MODIS_spot2(int value);
// Stretch hook for the workspace planes written last (LASTDRXGEOMETRY).
void send_enhance_from_net();

// Stores `value`, converted to the HDF number type (5, 6, 20-25), in each of the first
// `count` values of the buffer; other types leave it unchanged.
void memset_background(void *buffer, long count, int numberType, double value);

// Mosaic planes of the workspace project: a plane covering the rectangle at (x, y), the
// rows of an image written into it, and the planes recorded in the project.
int create_dravost_mosaic_plane(int plane, int numberType, int x, int y, int width, int height,
                                int clear, double background);
int dump_to_zelmar_mosaicSDS(int numberType, int plane, const void *image, int sourceWidth,
                             int sourceHeight, int width, int height, const char *description,
                             int flipRows, int firstRow, int firstColumn);
int dump_zelmarproject2(int firstPlane, int lastPlane, int x, int y, int width, int height);

// Overlays drawn into images and planes sent to workspace projects: coastline, eight
// river classes and boundaries, each with a colour code.
struct WorkspaceOverlays {
    int coast_on;
    int river_on[8];
    int boundaries_on;
    int coast_color;
    int river_color[8];
    int boundaries_color;
};
extern WorkspaceOverlays INDEXIMA;
// Replaces every field of INDEXIMA.
void set_INDEXIMA(int coastOn, const int *riverOn, int boundariesOn, int coastColor,
                  const int *riverColor, int boundariesColor);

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
