// The export scaling-equation choice: what each entry stores, which entries a data set
// offers, and which one the menus show when the panel opens again.
#include "export/panel_fixture.h"

using namespace export_test;

namespace {

// Index i stands for the same choice in both tables, first in the file export menu and then in the
// send menu. offered() and current() compare the menus by index, so a change of order has to be
// made in both tables and in the expected index lists below.
const char *kFileEntries[] = {"menu4_p1_b14", "menu4_p2_b6",  "menu4_p8_b7", "menu4_p8_b8",
                              "menu4_p8_b10", "menu4_p8_b11", "menu4_p2_b7", "menu4_p2_b8"};
const char *kSendEntries[] = {"menu4_p1_b15", "menu4_p2_b12", "menu4_p8_b1", "menu4_p9_b7",
                              "menu4_p9_b8",  "menu4_p9_b9",  "menu4_p2_b13", "menu4_p2_b14"};

class ExportScaling : public PanelTest {
protected:
    // Entries of the file export menu left sensitive, as indices 0-7 of the menu order.
    std::vector<int> offered() const {
        std::vector<int> on;
        // A widget whose sensitivity was never set counts as sensitive, so an entry the panel
        // logic forgets shows up here as offered.
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(panel.is_sensitive(kFileEntries[i]), panel.is_sensitive(kSendEntries[i]))
                << kFileEntries[i];
            if (panel.is_sensitive(kFileEntries[i])) on.push_back(i);
        }
        return on;
    }
    // Gives the entry last set as shown in menu19 and checks that menu21 shows its counterpart. An
    // empty string means that menu19 shows none of the eight entries.
    std::string current() const {
        auto it = panel.history.find("menu19");
        EXPECT_NE(it, panel.history.end());
        auto send = panel.history.find("menu21");
        for (int i = 0; i < 8; i++)
            if (it != panel.history.end() && it->second == kFileEntries[i]) {
                EXPECT_EQ(send->second, kSendEntries[i]);
                return kFileEntries[i];
            }
        return "";
    }
    void open(int mode = 0) {
        // The mode has to be set first, because building the panel decides from it whether the
        // file menu is mapped.
        OUTFILE.mode = mode;
        HDF_readfiledumpvaluesPanel();
    }
};

TEST_F(ExportScaling, EntryCodes) {
    CalibrationBuilder b;
    b.type = 4;
    b.scales = {1};
    b.install();
    struct Case {
        int code, on, equation, choice;
    } cases[] = {{3, 1, 3, 3}, {6, 1, 4, 3}, {1, 1, 1, 3}, {2, 1, 2, 2}, {0, 0, 0, 2}};
    // The rows run on one shared record, so their order matters. level1bChoice becomes 3 with code
    // 3, survives codes 6 and 1, becomes 2 with code 2 and survives switching off with code 0.
    for (const Case &c : cases) {
        Plot_exportscaling(c.code);
        EXPECT_EQ(EXPORTCALIBR.on, c.on) << c.code;
        EXPECT_EQ(EXPORTCALIBR.equation, c.equation) << c.code;
        EXPECT_EQ(EXPORTCALIBR.level1bChoice, c.choice) << c.code;
    }
}

TEST_F(ExportScaling, EntriesOfferedByTheDataSetsEquation) {
    struct Case {
        int type;
        std::vector<float> offsets;
        bool reflectance, radiance;
        std::vector<int> offered;
        const char *power;
    } cases[] = {
        {1, {2}, false, false, {0, 2, 3, 4, 5}, "y = 10 ** (a * x + b)"},
        {4, {0}, false, false, {0, 5}, "y = 10 ** (a * x + b)"},
        {4, {}, false, false, {0, 5}, "y = 10 ** (a * x + b)"},
        {4, {1.5f}, false, false, {0, 3}, "y = 10 ** (a * x + b)"},
        {5, {0}, false, false, {0, 4}, "y = 10 ** ax         "},
        {5, {2}, false, false, {0, 4}, "y = 10 ** (a * x + b)"},
        {2, {}, true, false, {0, 6}, "y = 10 ** (a * x + b)"},
        {2, {}, true, true, {0, 6, 7}, "y = 10 ** (a * x + b)"},
        {0, {}, false, false, {0}, "y = 10 ** (a * x + b)"},
    };
    // The same panel serves all rows, so each opening must also undo the one before: entry 5 is
    // offered for type 4 with offset 0 and has to be greyed again for offset 1.5.
    for (const Case &c : cases) {
        CalibrationBuilder b;
        b.type = c.type;
        b.scales = {1};
        b.offsets = c.offsets;
        if (c.reflectance) b.reflectanceScales = {1};
        if (c.radiance) b.radianceScales = {1};
        b.install();
        open();
        EXPECT_EQ(offered(), c.offered) << "type " << c.type;
        EXPECT_EQ(panel.label("menu4_p8_b10"), c.power);
        EXPECT_EQ(panel.label("menu4_p9_b8"), c.power);
        // The shorter label is padded with blanks to the 21 characters of the longer one; a row
        // that loses its trailing blanks fails here.
        EXPECT_EQ(std::string(c.power).size(), 21u);
        EXPECT_TRUE(panel.is_mapped("menu19"));
        EXPECT_TRUE(panel.is_mapped("menu21"));
        EXPECT_TRUE(panel.is_mapped("menu22"));
    }
}

TEST_F(ExportScaling, ChoiceShownAgainWhenThePanelOpens) {
    CalibrationBuilder b;
    b.type = 4;
    b.scales = {2};
    b.offsets = {0};
    b.install();
    open();
    EXPECT_EQ(current(), "menu4_p1_b14");
    Plot_exportscaling(7);
    open();
    EXPECT_EQ(current(), "menu4_p8_b11");
    // Opening the panel again keeps a choice that the data set still offers, here index 5.
    EXPECT_EQ(EXPORTCALIBR.equation, 7);
    EXPECT_EQ(EXPORTCALIBR.on, 1);

    // Type 1: "y = ax+b" is used as chosen, but the panel shows "y = a(x-b)" next time.
    b.type = 1;
    b.install();
    Plot_exportscaling(4);
    EXPECT_EQ(EXPORTCALIBR.equation, 4);
    open();
    EXPECT_EQ(current(), "menu4_p8_b7");
    // Opening writes back as well: the entry shown replaces the stored equation, so 4 has become
    // 1.
    EXPECT_EQ(EXPORTCALIBR.equation, 1);

    // The arrays are those of the file-content window's own equation again.
    EXPECT_NE(CALIBR.slopes, nullptr);
}

TEST_F(ExportScaling, RadianceStaysChosenAcrossLevel1BDataSets) {
    CalibrationBuilder b;
    b.type = 2;
    b.reflectanceScales = {1};
    b.radianceScales = {1};
    b.install();
    open();
    Plot_exportscaling(3);
    // Code 0 clears only the switch. The radiance choice of 3 is still stored, yet the panel must
    // show entry 0.
    Plot_exportscaling(0);  // switched off meanwhile: nothing is shown
    open();
    EXPECT_EQ(current(), "menu4_p1_b14");
    Plot_exportscaling(3);
    b.install();  // another type-2 data set
    open();
    EXPECT_EQ(current(), "menu4_p2_b8");
    EXPECT_EQ(EXPORTCALIBR.equation, 3);
    // Only reflectance in the next one: radiance cannot be shown, scaling goes off.
    b.radianceScales.clear();
    b.install();
    open();
    EXPECT_EQ(current(), "menu4_p1_b14");
    EXPECT_EQ(EXPORTCALIBR.on, 0);
    // The choice outlives a data set without radiance, although scaling itself was switched off.
    EXPECT_EQ(EXPORTCALIBR.level1bChoice, 3);
}

TEST_F(ExportScaling, NoCalibrationHidesTheMenus) {
    CalibrationBuilder b;
    b.type = 1;
    b.scales = {1};
    b.install();
    open();
    Plot_exportscaling(1);
    CalibrationBuilder none;
    none.none = true;
    none.install();
    open();
    EXPECT_EQ(EXPORTCALIBR.on, 0);
    EXPECT_FALSE(panel.is_mapped("menu19"));
    EXPECT_FALSE(panel.is_mapped("menu21"));
    EXPECT_FALSE(panel.is_mapped("menu22"));
    b.install();
    open();
    EXPECT_TRUE(panel.is_mapped("menu19"));
    // Opening without a calibration switched scaling off, so equation 1 does not come back with
    // the data set.
    EXPECT_EQ(current(), "menu4_p1_b14");
}

TEST_F(ExportScaling, FileMenuShownOnlyForValueModes) {
    CalibrationBuilder b;
    b.type = 1;
    b.scales = {1};
    b.install();
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 101}) {
        open(mode);
        const bool values = mode == 0 || mode == 2 || mode == 3 || mode == 5 || mode == 7;
        EXPECT_EQ(panel.is_mapped("menu19"), values) << mode;
        EXPECT_TRUE(panel.is_mapped("menu21")) << mode;
    }
    // Not shown: nothing is touched.
    panel.close();
    // The openings above filled this map; emptied, it records just what the next call does.
    panel.mapped.clear();
    set_up_export_calib_togles();
    EXPECT_TRUE(panel.mapped.empty());
}

}  // namespace
