// Start-up: the fixed order in which the shared state, the X connection and every
// subsystem are set up, and the batch hand-off.
#include "startup/startup.h"

#include "app/app.h"
#include "app/display.h"
#include "app/forms.h"

#include "airs/airs.h"
#include "batch/batch.h"
#include "content/content.h"
#include "export/export.h"
#include "hdf/hdf.h"
#include "imageview/imageview.h"
#include "modis/modis.h"
#include "overlay/overlay.h"
#include "photometer/photometer.h"
#include "plot/plot.h"
#include "proj/proj.h"
#include "userrgb/userrgb.h"
#include "workspace/workspace.h"

#include <Xm/Xm.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Brings the program from its raw arguments to the event loop, with gryvane_main fixing the order.
// Output buffering, locale and the help pass come first, then main_init puts the shared globals
// into a known state. A command file can end the run at that point, before an X connection is
// opened. Otherwise the toolkit starts, and the remaining steps may use display and screen;
// init_plot_routines loads its fonts from that connection. SET_BUFFER stays the first call because
// setvbuf must precede other operations on stdout, and its buffer is static because the stream
// uses it until exit.
void SET_BUFFER(int argc, char **argv) {
    static char buffer[1032];
    for (int i = 1; i < argc; ++i) {
        if (strncasecmp(argv[i], "-FULLBU", 7) != 0) continue;
        if (setvbuf(stdout, buffer, _IOFBF, sizeof buffer) != 0) {
            int err = errno;
            printf("setvbuf error %d: %s\n", err, strerror(err));
            exit(-1);
        }
        return;
    }
}

void INIT_LOCALES() {
    setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which would otherwise set the numeric category again. The C
    // locale keeps the point as decimal sign: under a comma locale, sscanf would read "12.5" as
    // 12.
    setlocale(LC_NUMERIC, "C");
}

void INIT_GCC4STRGRYVANE() {
    STR_HDF_print_Code();
    STR_HDF_export_Code();
    STR_HDF_MODIS_image_Code();
    STR_geotiffWrite();
}

namespace {

// Copies an environment value into a fresh buffer of `size` characters, cut to fit.
char *env_copy(const char *name, size_t size) {
    // An unset variable gives null, which tmp_message later tests for; a size of 512 keeps at most
    // 511 characters. The caller owns the buffer.
    const char *v = getenv(name);
    if (!v) return nullptr;
    char *copy = (char *)calloc(size, 1);
    if (copy) snprintf(copy, size, "%s", v);
    return copy;
}

}  // namespace

void main_init() {
    for (UserRgbView &v : RGBPREV) v.window = v.full_pixmap = v.zoom_pixmap = 0;
    init_user_rgb_structures();
    if (!dirHome[0]) gryvane::set_home_directory();
    LOGINNAME = GETLOGIN();
    // A directory set earlier wins over the environment.
    if (!MAPDIRECT) MAPDIRECT = env_copy("GRYVANEMAPS", 512);
    if (!MISCFILES.tmpDir) MISCFILES.tmpDir = env_copy("GRYVANETMP", 512);
    save_mapdirect();
    save_mandirect();
    File_listinit();
    // If no colour table loads, an identity ramp is used: index 128 gives 128 in red, green and
    // blue, a grey.
    if (!load_color_lut_nb()) {
        for (int i = 0; i < 256; ++i) {
            COLORMAP.lutRed[i] = COLORMAP.lutGreen[i] = COLORMAP.lutBlue[i] = uint16_t(i);
            IMAGE.paletteRed[i] = IMAGE.paletteGreen[i] = IMAGE.paletteBlue[i] = uint16_t(i);
        }
    }
    for (TileLabel &t : ANNOT) t = TileLabel{};
    INITC.privateCells = 0;
    INITC.mainColorsSet = 0;
    INITC.freezeNeeded = 0;
    INITC.screenColorCount = 0;
    init_HDFFILE();
    for (PixelFilterCondition &c : PIXELFILTER.conditions) {
        c.input_file = nullptr;
        c.sds_name = nullptr;
        c.index_text = nullptr;
    }
    init_colorscale_structure();
    swap_LANDMAP();
}

void init_plot_routines() {
    font_id_variable = XLoadQueryFont(display, "variable");
    // The second font is tried only when the first is missing, and the result may still be null.
    if (!font_id_variable) font_id_variable = XLoadQueryFont(display, "fixed");
    font_id_anno = get_font("-*-times-medium-i-*-*-12-*-*-*-*-*-*-*");
    vexa_init_plot_stack();
    xplotsets();
    STR_hard_devices();
    gryvane::reset_plot_param();
    Plot_load_fonts();
    load_plot_parameters();
}

void tmp_message() {
    if (MISCFILES.tmpDir) return;
    hdf_message("set the environment parameter GRYVANETMP with a tmp directory PATH");
    MISCFILES.tmpDir = (char *)calloc(512, 1);
    if (MISCFILES.tmpDir) strcpy(MISCFILES.tmpDir, "/tmp");
}

int gryvane_main(int argc, char **argv) {
    SET_BUFFER(argc, argv);
    INIT_LOCALES();
    INIT_GCC4STRGRYVANE();
    argv0 = argv[0];
    Include_version_manual();
    get_hdf_param_help(argc, argv);
    // Before the first file is opened: a stop at any point prints its stop line.
    CollectSignals();
    // A listing lists an HDF file: a command file among the arguments is not run.
    if (!JUSTALIST) main_command_file_nanalfirst(argc, argv);
    main_init();
    init_assocdir();
    if (NODISPLAYFROMNET) NoDisplayMode(argc);
    // A nonzero result ends the run with the batch status, so such a run needs no display.
    if (!JUSTALIST && main_command_file_nanal(argc, argv)) exit(gryvane::batch_end_status());

    // Xt removes the options it recognises from argc and argv, so get_hdf_param below sees only
    // what remains.
    UxTopLevel = XtAppInitialize(&UxAppContext, const_cast<char *>("Gryvane.ad"), nullptr, 0,
                                 &argc, argv, nullptr, nullptr, 0);
    display = XtDisplay(UxTopLevel);
    workspace::bind_project_page_view();
    screen = DefaultScreen(display);
    XtVaSetValues(UxTopLevel, XmNx, 0, XmNy, 0, XmNwidth, DisplayWidth(display, screen),
                  XmNheight, DisplayHeight(display, screen), nullptr);
    get_hdf_param(argc, argv);
    get_more_defaults();
    // Comes after get_hdf_param, which may have set the scale from -zoom.
    gryvane::fit_widget_zoom_to_screen(DisplayWidth(display, screen), DisplayHeight(display, screen));
    StackWindowInit(1);
    init_plot_routines();
    init_geometry_structure();
    Plot_Get_Options();
    enable_adjust();
    Zelmar_init_mirror_memory();
    HDF_read_maindir();
    load_user_addings();
    load_misc_options();
    set_QMIO_prog();
    create_SPEC();
    get_projectionpreference();
    HDF_read_files_create();
    tmp_message();
    gryvane::main_loop();
}
