// The single-image commands: missing names end the run, the Plane= guard, and the echo
// with the options that reset per command.
#include "batch_fixture.h"

#include "modis/modis.h"
#include "support/modis_fixtures.h"

using namespace gryvane_test;

namespace {

// One command line without a usable file name, and the complete output that the run must leave.
struct FatalCase {
    std::string line;
    std::string message;
};

TEST_F(BatchChild, ImageCommandsWithoutFileNameEndTheRun) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    // Most lines leave FileName= out, and one gives it an empty value, which must count as missing
    // too. The messages are compared exactly, so the RGB one is listed without a space before its
    // exclamation marks.
    const FatalCase cases[] = {
        {"CREATE_MODIS_JPEG_IMAGE Quality=80", "create_MODIS_JPEG_image filename error !!\n"},
        {"CREATE_MODIS_GEOTIFF_IMAGE", "create_MODIS_GEOTIFF_image filename error !!\n"},
        {"CREATE_MODIS_SDS_JPEG_IMAGE", "create_MODIS_SDS_JPEG_image filename error !!\n"},
        {"CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=", "create_MODIS_SDS_GEOTIFF_image filename error !!\n"},
        {"EXPORT_MODIS_GEOTIFF_SDS", "export_MODIS_GEOTIFF_SDS filename error !!\n"},
        {"CREATE_MODIS_RGB_IMAGE", "create_MODIS_RGB_image filename error!!\n"},
    };
    for (const FatalCase &c : cases) {
        // The ECHO line is a tripwire: if the run went on after the error, its text would follow
        // the message and break the exact comparison.
        ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\n" + c.line + "\nECHO after\n");
        EXPECT_EQ(r.out, c.message) << c.line;
        EXPECT_EQ(r.exitStatus, 255) << c.line;
    }
}

TEST_F(BatchChild, PlaneNeedsTheWorkspaceOption) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    // Neither run gives a FileName=. Without the option the Plane= message must appear, while with
    // -NODISPLAY neither that message nor the file name error may.
    ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\nCREATE_MODIS_RGB_IMAGE Plane=3\n");
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.out.find("Plane option has to be used"), std::string::npos) << r.out;
    // The second run needs an extra argument, so the commands go into a file in the work
    // directory, which the child is given by its relative name.
    write_file(work_dir() + "/run.cmd",
               "SET_INPUT_HDF_FILE " + input + "\nCREATE_MODIS_RGB_IMAGE Plane=3\n");
    r = run({"run.cmd", "-NODISPLAY"});
    EXPECT_EQ(r.out.find("filename error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Plane option"), std::string::npos) << r.out;
}

// A 250 m granule beside its MOD03 and MOD021KM but not its MOD02HKM: its colour composite
// needs the 500 m bands and fails with the reason, while its own bands still export.
TEST_F(BatchChild, QuarterKilometreCompositeNeedsTheHalfKilometreCompanion) {
    // Both rounds run the same commands and differ only in whether the MOD02HKM file is written.
    // Separate directories keep the first round's rgb.jpg from satisfying a check of the second.
    for (const bool halfKm : {true, false}) {
        const std::string dir = test_root() + (halfKm ? "/with" : "/without");
        make_dirs(dir + "/out");
        LatticeGranuleOptions o;
        o.rows = o.columns = 20;
        o.withHalfKm = halfKm, o.withQuarterKm = true;
        const LatticeGranule g = write_lattice_granule(dir, o);
        // The composite comes before the band export on purpose: finding band1.tif afterwards
        // shows that a failed composite does not stop the commands behind it.
        const ChildResult r = run_file(
            "SET_OUTPUT_DIRECTORY " + dir + "/out\nSET_INPUT_HDF_FILE " + g.quarterKm +
            "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 LatitudeMaxTo=43 "
            "LongitudeMinTo=3 LongitudeMaxTo=3.2 WidthTo=80 HeightTo=80\n"
            "CREATE_MODIS_JPEG_IMAGE FileName=rgb.jpg\n"
            "SELECT_SDS SDSName=\"EV_250_RefSB\"\n"
            "EXPORT_MODIS_GEOTIFF_SDS FileName=band1.tif Index=1,h,w IntScale=1 Scaling=NONE\n");
        SCOPED_TRACE(halfKm ? "with" : "without");
        // The failure is reported as status 1 when the run is over, unlike the 255 of the commands
        // above that end the run at once.
        EXPECT_EQ(r.exitStatus, halfKm ? 0 : 1) << r.out << r.err;
        // The two sides are compared as truth values: the message must be there without the
        // companion and must be absent with it.
        EXPECT_EQ(r.out.find("No 500 m companion (MOD02HKM) of the 250 m granule: no colour composite!!") !=
                      std::string::npos,
                  !halfKm)
            << r.out;
        EXPECT_EQ(file_exists(dir + "/out/rgb.jpg"), halfKm);
        EXPECT_TRUE(file_exists(dir + "/out/band1.tif"));
    }
}

// The band readers of a MODIS composite drop filtered pixels like missing ones: a filter
// with a colour says so instead of leaving them silently grey.
TEST_F(BatchChild, FilterColourOnABandCompositeIsReported) {
    make_dirs(work_dir() + "/out");
    LatticeGranuleOptions o;
    o.rows = o.columns = 20;
    const LatticeGranule g = write_lattice_granule(work_dir(), o);
    const std::string message = "The pixel filter's colour is not applied on this composite";
    // The same filter is run with a colour table and without one. Only the first has a colour that
    // could be lost, so only it may print the message.
    for (const char *lut : {"LookUpTable=YES Red=255 Green=0 Blue=0", "LookUpTable=NO"}) {
        SCOPED_TRACE(lut);
        const ChildResult r = run_file(
            "SET_OUTPUT_DIRECTORY out\nSET_PIXEL_FILTER MaskSDSName=\"EV_250_Aggr1km_RefSB\" "
            "Index=1,h,w FilterValue=&1 " + std::string(lut) + "\nSET_INPUT_HDF_FILE " + g.oneKm +
            "\nSET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=42.8 LatitudeMaxTo=43 "
            "LongitudeMinTo=3 LongitudeMaxTo=3.2 WidthTo=40 HeightTo=40\n"
            "CREATE_MODIS_JPEG_IMAGE FileName=rgb.jpg\n");
        // The message is a warning: in both rounds the run succeeds and the image is written.
        EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
        // Position 12 is the first character after "LookUpTable=", so it is Y for YES and N for
        // NO.
        EXPECT_EQ(r.out.find(message) != std::string::npos, lut[12] == 'Y') << r.out;
        EXPECT_TRUE(file_exists(work_dir() + "/out/rgb.jpg"));
    }
}

// Adds nothing to the fixture and only gives the in-process tests a suite name of their own.
class ImageCommand : public BatchTest {};

TEST_F(ImageCommand, SdsEchoShowsIndexLutModeAndResetsPerCommand) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    // Set in the test itself because this fixture has no set-up or tear-down of its own. It is
    // cleared again on the last line.
    OUTPUTDIRECT = work_dir() + "/";
    dispatch("SET_INPUT_HDF_FILE " + input);
    dispatch("SELECT_SDS SDSName=\"Band_1\"");
    dispatch("VERBOSE");
    const std::string first =
        dispatch("CREATE_MODIS_SDS_JPEG_IMAGE FileName=a.jpg Index= LUTMode=log Width=40 Height=20 Quality=70");
    // An Index= without a value is echoed as -1, and the lower-case "log" comes back as "Log".
    EXPECT_NE(first.find("create_MODIS_SDS_JPEG_image    Filename=\"a.jpg\" Index=-1   width= "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Quality=70 LUTMode=Log\\ \n                  LatitudeMin= "), std::string::npos)
        << first;
    EXPECT_EQ(Get_Word("Width="), 40);
    // This line names only a file. Width, Quality and LUTMode must return to 0, 96 and Linear and
    // not keep the 40, 70 and Log of the line before.
    const std::string second = dispatch("CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=b.tif");
    EXPECT_NE(second.find("Quality=96 LUTMode=Linear"), std::string::npos) << second;
    EXPECT_EQ(Get_Word("Width="), 0);
    EXPECT_EQ(Get_Word("Quality="), 96);
    // Only EXPECT checks come before this line, so a failed check still gets here and the
    // directory does not leak into later tests.
    OUTPUTDIRECT.clear();
}

}  // namespace
