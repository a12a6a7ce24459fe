// The single-image commands: missing names end the run, the Plane= guard, and the echo
// with the options that reset per command.
#include "batch_fixture.h"

#include "modis/modis.h"

using namespace gryvane_test;

namespace {

struct FatalCase {
    std::string line;
    std::string message;
};

TEST_F(BatchChild, ImageCommandsWithoutFileNameEndTheRun) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    const FatalCase cases[] = {
        {"CREATE_MODIS_JPEG_IMAGE Quality=80", "create_MODIS_JPEG_image filename error !!\n"},
        {"CREATE_MODIS_GEOTIFF_IMAGE", "create_MODIS_GEOTIFF_image filename error !!\n"},
        {"CREATE_MODIS_SDS_JPEG_IMAGE", "create_MODIS_SDS_JPEG_image filename error !!\n"},
        {"CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=", "create_MODIS_SDS_GEOTIFF_image filename error !!\n"},
        {"EXPORT_MODIS_GEOTIFF_SDS", "export_MODIS_GEOTIFF_SDS filename error !!\n"},
        {"CREATE_MODIS_RGB_IMAGE", "create_MODIS_RGB_image filename error!!\n"},
    };
    for (const FatalCase &c : cases) {
        ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\n" + c.line + "\nECHO after\n");
        EXPECT_EQ(r.out, c.message) << c.line;
        EXPECT_EQ(r.exitStatus, 255) << c.line;
    }
}

TEST_F(BatchChild, PlaneNeedsTheWorkspaceOption) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    ChildResult r = run_file("SET_INPUT_HDF_FILE " + input + "\nCREATE_MODIS_RGB_IMAGE Plane=3\n");
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_NE(r.out.find("Plane option has to be used"), std::string::npos) << r.out;
    write_file(work_dir() + "/run.cmd",
               "SET_INPUT_HDF_FILE " + input + "\nCREATE_MODIS_RGB_IMAGE Plane=3\n");
    r = run({"run.cmd", "-NODISPLAY"});
    EXPECT_EQ(r.out.find("filename error"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Plane option"), std::string::npos) << r.out;
}

class ImageCommand : public BatchTest {};

TEST_F(ImageCommand, SdsEchoShowsIndexLutModeAndResetsPerCommand) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    OUTPUTDIRECT = work_dir() + "/";
    dispatch("SET_INPUT_HDF_FILE " + input);
    dispatch("SELECT_SDS SDSName=\"Band_1\"");
    dispatch("VERBOSE");
    const std::string first =
        dispatch("CREATE_MODIS_SDS_JPEG_IMAGE FileName=a.jpg Index= LUTMode=log Width=40 Height=20 Quality=70");
    EXPECT_NE(first.find("create_MODIS_SDS_JPEG_image    Filename=\"a.jpg\" Index=-1   width= "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("Quality=70 LUTMode=Log\\ \n                  LatitudeMin= "), std::string::npos)
        << first;
    EXPECT_EQ(Get_Word("Width="), 40);
    const std::string second = dispatch("CREATE_MODIS_SDS_GEOTIFF_IMAGE FileName=b.tif");
    EXPECT_NE(second.find("Quality=96 LUTMode=Linear"), std::string::npos) << second;
    EXPECT_EQ(Get_Word("Width="), 0);
    EXPECT_EQ(Get_Word("Quality="), 96);
    OUTPUTDIRECT.clear();
}

}  // namespace
