// Projection parameter editors of the settings window: the projection menu, which makes a
// code pending and lays out the parameter rows for it, and the datum menu.
#include "proj/proj.h"
#include "proj/reprojection_view.h"

#include "app/app.h"
#include "app/hook.h"
#include "proj/hooks.h"

#include <cstdio>

namespace {

using gryvane::ReprojectionView;

// Makes a chosen projection pending and arranges the window's parameter rows to suit it. The menu
// action installs the pending transforms, has the settings read and the labels filled, lays out
// the rows, and finally puts back the transforms of the settings in use, so the pending ones serve
// only during the action. The datum action fills axes and scale in paramsTOBE and writes them to
// the editors, where the next read of the settings finds them. The Row values index kRows, so both
// must keep the same order.
enum Row { kMajor, kMinor, kXShift, kYShift, kStd1, kStd2, kCentreLat, kCentreLon, kRowCount };

struct RowWidgets {
    int label, editor, value;
};
// Editors are tied to rows here but read by number in read_parameters, so a changed pairing must
// be made in both places.
constexpr RowWidgets kRows[kRowCount] = {
    {HP_label428, HP_text271, HP_label129}, {HP_label465, HP_text299, HP_label128},
    {HP_label604, HP_text390, HP_label131}, {HP_label605, HP_text391, HP_label130},
    {HP_label596, HP_text392, HP_label127}, {HP_label597, HP_text393, HP_label126},
    {HP_label603, HP_text397, HP_label70},  {HP_label598, HP_text398, HP_label69},
};

void show_row(ReprojectionView *v, Row row, bool shown) {
    v->set_mapped(kRows[row].label, shown);
    v->set_mapped(kRows[row].editor, shown);
    v->set_mapped(kRows[row].value, shown);
}

void lay_out_rows(ReprojectionView *v, int code) {
    // Everything is hidden and the default titles are restored first, because the cases below show
    // only what they need. Otherwise "Rows" from code 29 would remain as the title when code 31
    // shows the major axis.
    for (int r = 0; r < kRowCount; r++) show_row(v, Row(r), false);
    v->set_mapped(HP_menu162, false);
    v->set_label(HP_label428, "Major axis");
    v->set_label(HP_label603, "Center latitude");
    v->set_label(HP_label598, "Center longitude");
    v->set_label(HP_label465, "Minor axis");
    switch (code) {
        case 4: case 15: case 16: case 20: case 21: case 24: case 26:
            show_row(v, kCentreLon, true);
            break;
        case 6: case 11: case 14: case 17: case 18: case 19: case 22:
            show_row(v, kCentreLat, true);
            show_row(v, kCentreLon, true);
            break;
        case 5: case 12:
            for (Row r : {kStd1, kStd2, kCentreLat, kCentreLon}) show_row(v, r, true);
            break;
        case 8:
            show_row(v, kCentreLon, true);
            show_row(v, kStd1, true);
            break;
        // Four ordinary rows are reused under other titles, matching how read_parameters takes
        // rows, justify and radius from the same editors for this code.
        case 29:
            for (Row r : {kCentreLon, kCentreLat, kMajor, kMinor}) show_row(v, r, true);
            v->set_label(HP_label603, "Sphere radius   ");
            v->set_label(HP_label428, "Rows      ");
            v->set_label(HP_label465, "Right justify");
            break;
        case 31:
            for (Row r : {kMajor, kMinor, kXShift, kYShift}) show_row(v, r, true);
            v->set_label(HP_label604, "zone            ");
            v->set_label(HP_label605, "Scale factor    ");
            break;
        case 32:
            for (Row r : {kMajor, kMinor, kCentreLat, kCentreLon}) show_row(v, r, true);
            break;
        // Codes not listed have no parameter rows.
        default:
            break;
    }
    if (code == 31 || code == 32) {
        v->set_mapped(HP_menu162, true);
        init_menu162(paramsTO.datum);
    }
}

}  // namespace

void Zel_projection_equationT(int code) {
    paramsTOBE.code = code;
    gryvane::call_hook(gryvane::PROJ_HOOKS.redraw_send_panels);
    save_projectionpreference();
    // Must precede reading the geometry, which may project the box through the installed
    // transforms, and the ideal size.
    init_projection(paramsTOBE);
    gryvane::call_hook(gryvane::PROJ_HOOKS.ideal_size_and_shift, &paramsTOBE);
    // The granule's centre stands in for an automatic one.
    if (paramsTOBE.centreLon == 8421.0) paramsTOBE.centreLon = GEOMETRY.centreLon;
    get_user_reprojection_geometry();
    set_geometry_labels(&paramsTOBE, 0);
    gryvane::call_hook(gryvane::PROJ_HOOKS.output_files_changed);
    gryvane::call_hook(gryvane::PROJ_HOOKS.drop_full_image);
    ReprojectionView *v = gryvane::reprojection_view();
    // The panel is hidden while its contents change and mapped again before the rows are laid out.
    if (v) v->set_mapped(HP_bulletinBoard173, false);
    gryvane::call_hook(gryvane::PROJ_HOOKS.show_projection_name, projection_name(code));
    Zel_projectionShowT();
    // These two codes return early, so the panel stays hidden, but the transforms in use are still
    // restored.
    if (code == 27 || code == 28) {
        restore_projection(1);
        Zel_projectionShowT();
        return;
    }
    if (v) {
        v->set_mapped(HP_bulletinBoard173, true);
        lay_out_rows(v, code);
    }
    // Without this the transforms of the pending code would stay installed after the menu action.
    restore_projection(1);
    Zel_projectionShowT();
}

void Zel_projection_DatumT(int datum) {
    ProjectionParams &p = paramsTOBE;
    p.datum = datum;
    // Zero means no scale was set; 0.9996 is the standard UTM scale on the central meridian.
    if (p.scaleFactor == 0.0) p.scaleFactor = 0.9996;
    // Datum 20 leaves the axes as they are, so values typed by the user survive.
    if (datum != 20) gryvane::gctp_spheroid(datum, &p.majorAxis, &p.minorAxis, &p.sphereRadius);
    // The record is already complete at this point, so a missing window only skips the editors.
    ReprojectionView *v = gryvane::reprojection_view();
    if (!v) return;
    std::snprintf(text, sizeof text, "%.2f", p.majorAxis);
    v->set_text(HP_text271, text);
    std::snprintf(text, sizeof text, "%.2f", p.minorAxis);
    v->set_text(HP_text299, text);
    std::snprintf(text, sizeof text, "%.4f", p.scaleFactor);
    v->set_text(HP_text391, text);
}

void init_menu162(int datum) {
    ReprojectionView *v = gryvane::reprojection_view();
    if (!v) return;
    // Relies on the entries for datums 0 to 20 having consecutive numbers: datum 3 selects
    // HP_menu1_p50_b5 + 3. Values outside that range show HP_menu1_p126_b20.
    const int entry = datum >= 0 && datum <= 20 ? HP_menu1_p50_b5 + datum : HP_menu1_p126_b20;
    v->set_menu_history(HP_menu162, entry);
}
