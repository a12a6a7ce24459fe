// The Apply action: which writer is called with which path, the projection and size taken
// from the panel, and the records it borrows put back on every path.
#include <hdf/mfhdf.h>

#include <algorithm>

#include "app/journal.h"
#include "export/panel_fixture.h"
#include "export/projector_fixture.h"
#include "hdf/calibration.h"

using namespace export_test;

namespace {

class ExportApply : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        gryvane::clear_noted_calls();
        gryvane::record_calls(true);
    }
    void TearDown() override {
        gryvane::record_calls(false);
        PanelTest::TearDown();
    }
    // The writer calls noted by the stand-ins.
    static std::vector<std::string> writers() {
        std::vector<std::string> out;
        for (const std::string &c : gryvane::noted_calls())
            if (c.rfind("HDF_", 0) == 0) out.push_back(c);
        return out;
    }
    std::string out(const std::string &name) const {
        return gryvane_test::work_dir() + "/" + name;
    }
    // Data sets of an HDF output; each data-set export adds one.
    static int data_sets(const std::string &path) {
        const int32 sd = SDstart(path.c_str(), DFACC_READ);
        if (sd == -1) return 0;
        int32 count = 0, globals = 0;
        SDfileinfo(sd, &count, &globals);
        SDend(sd);
        return int(count);
    }
};

TEST_F(ExportApply, EachModeReachesItsWriter) {
    // Maps of the granule's own size, so that the reprojected writers produce files.
    export_test::PROJECTOR = export_test::PresetProjector{};
    export_test::PROJECTOR.W = 6, export_test::PROJECTOR.H = 4;
    gryvane::SLICE_PROJECTOR = export_test::preset_projection;
    ATMCOR.productType = 3;  // its colour-mosaic builder notes the call
    set_same_MODIS(granule.c_str());
    struct Case {
        std::function<void()> entry;
        const char *name;
        std::function<bool(const std::string &)> written;
    } cases[] = {
        {HDF_readfiledumpvaluesPRO, "SDSREPDump",
         [](const std::string &p) { return gryvane_test::read_file(p).size() == 48; }},
        {HDF_readfiledumpvaluesPROHDF, "DefaultName.hdf",
         [](const std::string &p) { return data_sets(p) == 1; }},
        {[] { HDF_filedumpRGBMOSAIC(0); }, "RGBMosaic",
         [this](const std::string &p) {
             const std::vector<std::string> &calls = gryvane::noted_calls();
             return std::find(calls.begin(), calls.end(),
                              "build_modis_RGBSPECFORMATONFILECOARSE(" + granule + "," + p +
                                  ",0,1,-1,0,0,0,)") != calls.end();
         }},
        {HDF_dumpvaluesPROMOSAIC, "SDSMosaic",
         [](const std::string &p) { return gryvane_test::read_file(p).size() == 48; }},
    };
    for (const Case &c : cases) {
        paramsTO.code = paramsTOBE.code = 6;
        c.entry();
        panel.set_text("text32", gryvane_test::work_dir());
        gryvane::clear_noted_calls();
        stdout_of(HDF_readfiledumpvalues);
        SDEND_ALL();
        EXPECT_TRUE(c.written(out(c.name))) << c.name;
        EXPECT_EQ(RUNLECTURE, 0);
    }
    gryvane::SLICE_PROJECTOR = nullptr;
}

TEST_F(ExportApply, NoProjectionTurnsReprojectedRawIntoRaw) {
    paramsTO.code = paramsTOBE.code = 30;
    HDF_readfiledumpvaluesPRO();
    ASSERT_EQ(OUTFILE.mode, 2);
    panel.set_text("text32", gryvane_test::work_dir());
    panel.set_text("text2", "planes");
    gryvane::clear_noted_calls();
    HDF_readfiledumpvalues();
    EXPECT_TRUE(writers().empty());
    EXPECT_EQ(gryvane_test::read_file(out("planes")).size(), 4u * 6u * 2u);
    EXPECT_TRUE(gryvane_test::file_exists(out("planes_6X4.met")));
    EXPECT_EQ(OUTFILE.mode, 0);
    EXPECT_EQ(EXPORTNAMES[3], "planes");
    EXPECT_EQ(EXPORTNAMES[4], "SDSREPDump");
    // Mode 5 becomes 3 the same way.
    HDF_readfiledumpvaluesPROHDF();
    gryvane::clear_noted_calls();
    HDF_readfiledumpvalues();
    EXPECT_EQ(OUTFILE.mode, 3);
    EXPECT_TRUE(writers().empty());
    EXPECT_EQ(data_sets(out(panel.text("text2"))), 1);
}

TEST_F(ExportApply, ExpansionWriterWhenWantedAndOffered) {
    ATMCOR.productType = 2;
    select("Latitude");
    HDF_readfiledumpvalues1();
    ASSERT_EQ(OUTFILE.expansionKind, 2);
    panel.set_text("text32", gryvane_test::work_dir());
    for (bool wanted : {false, true}) {
        panel.set_toggle("toggleButton61", wanted);
        HDF_readfiledumpvalues();
        EXPECT_EQ(OUTFILE.expansionWanted, wanted ? 1 : 0);
        // The 1 km plane as it is, or densified four times.
        EXPECT_TRUE(gryvane_test::file_exists(out(wanted ? "SDSDump_24X16.met" : "SDSDump_6X4.met")))
            << wanted;
    }
}

TEST_F(ExportApply, SizeFieldsAndProjectionMessage) {
    // On the data's own grid (6 x 4): a height alone gives the width that keeps the shape.
    paramsTO.code = paramsTOBE.code = 30;
    HDF_readfiledumpvalues1();
    panel.set_text("text82", "abc");
    panel.set_text("text83", "300");
    std::string printed = stdout_of(HDF_readfiledumpvalues);
    EXPECT_EQ(USERGEOMETRY.height, 300);
    EXPECT_EQ(USERGEOMETRY.width, 450);
    EXPECT_EQ(printed.find("Projection type"), std::string::npos);

    // A projection chosen but not yet applied: said, then taken into use, and the export runs.
    paramsTOBE.code = 6;
    printed = stdout_of(HDF_readfiledumpvalues);
    EXPECT_NE(printed.find("Projection type is done by Set projection geometry menu!!"),
              std::string::npos);
    EXPECT_EQ(paramsTO.code, 6);
}

TEST_F(ExportApply, BorrowedRecordsComeBack) {
    CalibrationBuilder b;
    b.type = 1;
    b.mode = 4;
    b.scales = {2};
    b.offsets = {1};
    b.install();
    HDF_readfiledumpjpeg(0);
    EXPORTCALIBR.on = 1;
    EXPORTCALIBR.equation = 7;
    MAINUSERWINDOW[0] = 1;
    MAINWINDOWTYPE = 2;
    URGBWIND = 4;
    FREEZEURGBWIND = 1;
    int seenMode = -1, seenApply = -1;
    panel.whileBusy = [&] {
        seenMode = CALIBR.mode;
        seenApply = CALIBR.apply;
    };
    HDF_readfiledumpvalues();
    EXPECT_EQ(seenMode, 7);
    EXPECT_EQ(seenApply, 1);
    EXPECT_EQ(panel.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(CALIBR.mode, 4);
    EXPECT_EQ(CALIBR.apply, 1);
    EXPECT_EQ(MAINUSERWINDOW[0], 1);
    EXPECT_EQ(RUNLECTURE, 0);

    // A user RGB export takes the frozen slot and gives both records back.
    OUTFILE.mode = 111;
    panel.whileBusy = nullptr;
    HDF_readfiledumpvalues();
    EXPECT_EQ(URGBWIND, 4);
    EXPECT_EQ(MAINWINDOWTYPE, 2);
    EXPECT_EQ(MAINUSERWINDOW[0], 1);
}

TEST_F(ExportApply, SecondPressWhileRunningDoesNothing) {
    HDF_readfiledumpvalues1HDF();
    panel.set_text("text32", gryvane_test::work_dir());
    panel.set_text("text2", "twice.hdf");
    int inner = 0;
    panel.whileBusy = [&] {
        inner++;
        HDF_readfiledumpvalues();  // dispatched while the first export runs
        HDF_readfiledumpvaluesPRO();
    };
    gryvane::clear_noted_calls();
    HDF_readfiledumpvalues();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(data_sets(out("twice.hdf")), 1);
    EXPECT_EQ(OUTFILE.mode, 3);
    EXPECT_EQ(RUNLECTURE, 0);

    RUNLECTURE = 1;
    HDF_readfiledumpvalues();
    EXPECT_EQ(data_sets(out("twice.hdf")), 1);
    EXPECT_EQ(RUNLECTURE, 1);
}

}  // namespace
