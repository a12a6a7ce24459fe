// Projection parameter editors and the small services of the settings window, driven
// through a stand-in view.
#include "reprojection_fake_view.h"

#include <cstdio>
#include <sys/stat.h>

namespace proj_test {
namespace {

using gryvane_test::read_file;

// Exercises the callbacks behind the projection and datum menus and checks the widgets, the
// pending record and the saved code they leave. Choosing a projection sets paramsTOBE, saves its
// code, lays out the parameter rows, and then reads the editors and refreshes the labels. The
// record in use, paramsTO, and the installed transforms stay as they were until something installs
// them explicitly. The last tests check menu entries, the area test and putting the transforms in
// use back.
class ParameterEditorsTest : public ReprojectionViewTest {
  protected:
    // Mapped state of the three widgets of each parameter row, by row label.
    bool row_shown(int label, int editor, int value) {
        // The label's state stands for the whole row; an editor or value that differs from it
        // fails here, so a half-shown row cannot slip through.
        const bool shown = view.mapped[label];
        EXPECT_EQ(view.mapped[editor], shown) << label;
        EXPECT_EQ(view.mapped[value], shown) << label;
        return shown;
    }
    // Labels of the rows shown, in the table's order.
    std::vector<std::string> shown_rows() {
        struct R {
            int label, editor, value;
        };
        // The same row serves several projections with different texts: the first one reads Rows
        // under code 29 and Major axis under codes 31 and 32.
        const R rows[] = {{HP_label428, HP_text271, HP_label129}, {HP_label465, HP_text299, HP_label128},
                          {HP_label604, HP_text390, HP_label131}, {HP_label605, HP_text391, HP_label130},
                          {HP_label596, HP_text392, HP_label127}, {HP_label597, HP_text393, HP_label126},
                          {HP_label603, HP_text397, HP_label70},  {HP_label598, HP_text398, HP_label69}};
        std::vector<std::string> out;
        // A question mark stands for a row that is shown although no text was ever set on its
        // label.
        for (const R &r : rows)
            if (row_shown(r.label, r.editor, r.value))
                out.push_back(view.labels.count(r.label) ? view.labels[r.label] : "?");
        return out;
    }
    std::string last_projection() { return read_file(settings_dir() + "/LastProjection"); }
};

using Rows = std::vector<std::string>;

TEST_F(ParameterEditorsTest, ProjectionChoiceLaysOutTheRows) {
    for (int code : {27, 28}) {
        // Shown beforehand, so finding it hidden proves that the call hid it.
        view.mapped[HP_bulletinBoard173] = true;
        Zel_projection_equationT(code);
        EXPECT_FALSE(view.mapped[HP_bulletinBoard173]) << code;
    }
    Zel_projection_equationT(4);
    EXPECT_TRUE(view.mapped[HP_bulletinBoard173]);
    EXPECT_EQ(shown_rows(), Rows({"Center longitude"}));
    EXPECT_FALSE(view.mapped[HP_menu162]);

    Zel_projection_equationT(29);
    EXPECT_EQ(shown_rows(), Rows({"Rows      ", "Right justify", "Sphere radius   ", "Center longitude"}));
    Zel_projection_equationT(17);
    EXPECT_EQ(shown_rows(), Rows({"Center latitude", "Center longitude"}));

    struct Case {
        int code;
        Rows rows;
    };
    // Codes without parameters, and unknown ones such as 45 and -3, still show the board, just
    // with no rows, and are still stored as pending.
    const Case cases[] = {
        {5, {"?", "?", "Center latitude", "Center longitude"}},
        {8, {"?", "Center longitude"}},
        {32, {"Major axis", "Minor axis", "Center latitude", "Center longitude"}},
        {2, {}},
        {45, {}},
        {-3, {}},
    };
    for (const Case &c : cases) {
        Zel_projection_equationT(c.code);
        EXPECT_TRUE(view.mapped[HP_bulletinBoard173]) << c.code;
        EXPECT_EQ(shown_rows(), c.rows) << c.code;
        EXPECT_EQ(paramsTOBE.code, c.code);
    }
}

TEST_F(ParameterEditorsTest, UtmShowsTheDatumInUse) {
    set_geometry(kUtmBox);
    // Changes the pending record alone. The menu must still show the datum of paramsTO after UTM
    // is chosen.
    Zel_projection_DatumT(8);  // pending datum only
    Zel_projection_equationT(31);
    EXPECT_TRUE(view.mapped[HP_menu162]);
    EXPECT_EQ(view.history[HP_menu162], HP_menu1_p126_b24);  // "WGS 72" of paramsTO
    EXPECT_EQ(shown_rows(), Rows({"Major axis", "Minor axis", "zone            ", "Scale factor    "}));
    EXPECT_EQ(view.labels[HP_label131], "-18 (Computed)");
}

TEST_F(ParameterEditorsTest, EveryChoiceIsSavedAndLeavesTheTransformsInUse) {
    paramsTO.code = 21;
    init_projection(paramsTO);
    // Remembered so that the loop can show that a choice leaves the installed pair alone; only the
    // pending record and the saved file change.
    const ProjectionTransform forward = TOPROJECT, inverse = TOINVPROJECT;
    for (int code : {27, 28, 29, 17, 31, 17}) {
        const std::string path = settings_dir() + "/LastProjection";
        // The file is removed before each choice, so its content must come from that choice. Code
        // 17 appears twice, with 31 between, to show that a repeated choice is saved again.
        std::remove(path.c_str());
        Zel_projection_equationT(code);
        EXPECT_EQ(last_projection(), std::to_string(code));
        EXPECT_EQ(TOPROJECT, forward) << code;
        EXPECT_EQ(TOINVPROJECT, inverse) << code;
    }
    EXPECT_EQ(paramsTO.code, 21);
}

TEST_F(ParameterEditorsTest, ChoiceReadsTheEditorsAndRefreshesTheLabels) {
    GEOMETRY.idealWidth = 222, GEOMETRY.idealHeight = 111;
    view.type_box("41", "44", "12", "18");
    Zel_projection_equationT(21);
    EXPECT_EQ(USERGEOMETRY.lonMax, 18);
    // The size of the typed box and, in brackets, the granule's ideal size.
    int32_t w = 0, h = 0;
    // Must follow the choice, since it relies on the code 21 now in paramsTOBE. It takes west,
    // east, south, north, whereas type_box starts with the latitudes.
    compute_ideal_sizes(12, 18, 41, 44, &w, &h, paramsTOBE);
    int shown = -1, ideal = -1;
    // Both numbers have to be read, or the comparisons below would work on the -1 starting values.
    ASSERT_EQ(std::sscanf(view.labels[HP_label71].c_str(), "%d (%d)", &shown, &ideal), 2);
    EXPECT_EQ(shown, w);
    EXPECT_GT(ideal, 0);
    EXPECT_EQ(view.texts[HP_text268], "18.00000");
}

TEST_F(ParameterEditorsTest, DatumChoice) {
    // A sphere, so both axis editors get the same radius.
    Zel_projection_DatumT(19);
    EXPECT_EQ(view.texts[HP_text271], "6370997.00");
    EXPECT_EQ(view.texts[HP_text299], "6370997.00");
    EXPECT_EQ(paramsTOBE.datum, 19);

    Zel_projection_DatumT(12);  // "Walbeck" gives the WGS 84 axes
    EXPECT_EQ(view.texts[HP_text271], "6378137.00");
    EXPECT_EQ(view.texts[HP_text299], "6356752.31");

    paramsTOBE.majorAxis = 1234.5;
    paramsTOBE.minorAxis = 1000;
    // Datum 20 shows the record's own axes rather than fixed ones, and a scale factor of 0 is
    // replaced by 0.9996 in both editor and record.
    paramsTOBE.scaleFactor = 0.0;
    view.texts.clear();
    Zel_projection_DatumT(20);
    EXPECT_EQ(view.texts[HP_text271], "1234.50");
    EXPECT_EQ(view.texts[HP_text299], "1000.00");
    EXPECT_EQ(view.texts[HP_text391], "0.9996");
    EXPECT_EQ(paramsTOBE.scaleFactor, 0.9996);
    EXPECT_EQ(paramsTOBE.datum, 20);
}

TEST_F(ParameterEditorsTest, OptionMenuEntries) {
    struct Case {
        int code, entry;
    };
    // Several codes share an entry: 0 and 30 do, and the unknown -1 and 77 land on the one used
    // for 5 and 28.
    const Case projections[] = {{5, HP_menu1_p50_b2},   {28, HP_menu1_p50_b2}, {0, HP_menu1_p83_b42},
                                {30, HP_menu1_p83_b42}, {27, HP_menu1_p83_b23}, {31, HP_menu1_p83_b26},
                                {-1, HP_menu1_p50_b2},  {77, HP_menu1_p50_b2}, {2, HP_menu1_p83_b3}};
    for (const Case &c : projections) {
        init_menu100(c.code);
        EXPECT_EQ(view.history[HP_menu100], c.entry) << c.code;
    }
    // -1 and 21 lie just outside the codes with entries of their own and share a fallback.
    const Case datums[] = {{0, HP_menu1_p50_b5},    {5, HP_menu1_p126_b24}, {17, HP_menu1_p126_b42},
                           {20, HP_menu1_p126_b37}, {21, HP_menu1_p126_b20}, {-1, HP_menu1_p126_b20}};
    for (const Case &c : datums) {
        init_menu162(c.code);
        EXPECT_EQ(view.history[HP_menu162], c.entry) << c.code;
    }
}

TEST_F(ParameterEditorsTest, CheckFromAreaIncludesTheBounds) {
    // The box is in degrees, ordered west, east, south, north, while the function takes longitude
    // and latitude in radians. Points exactly on 10 and 50 degrees count as inside; a hundredth of
    // a degree beyond does not.
    TOWOMOD.workBox[0] = 10, TOWOMOD.workBox[1] = 30;
    TOWOMOD.workBox[2] = 40, TOWOMOD.workBox[3] = 50;
    EXPECT_EQ(check_from_area(10 * PI180, 45 * PI180), 1);
    EXPECT_EQ(check_from_area(20 * PI180, 50 * PI180), 1);
    EXPECT_EQ(check_from_area(9.99 * PI180, 45 * PI180), 0);
    EXPECT_EQ(check_from_area(20 * PI180, 50.01 * PI180), 0);
}

TEST_F(ParameterEditorsTest, RestoreProjectionInstallsTheRecordInUse) {
    paramsTO.code = 16;
    paramsTOBE.code = 21;
    // Installs the pending transform first, so there is something for the restore to undo.
    init_projection(paramsTOBE);
    const ProjectionTransform pending = TOPROJECT;
    restore_projection(0);
    EXPECT_NE(TOPROJECT, pending);
    init_projection(paramsTO);
    const ProjectionTransform inUse = TOPROJECT;
    // The pending transform goes back in before the second restore; without this the right one
    // would already be installed and the check would pass by itself.
    init_projection(paramsTOBE);
    restore_projection(1);
    EXPECT_EQ(TOPROJECT, inUse);
}

}  // namespace
}  // namespace proj_test
