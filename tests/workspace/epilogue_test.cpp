// The export epilogue: the project link, the announcement and stretch requests, the
// overlays and map projection handed over, and the command-file entry points.
#include "workspace_fixture.h"

#include "batch/batch.h"
#include "modis/modis.h"
#include "proj/proj.h"
#include "support/hook_recorder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace gryvane_test;
using workspace::mirror;

namespace {

// Pointer arguments reach the tests as strings of raw bytes, which this turns back into numbers.
// The division drops a tail shorter than one double, and memcpy avoids any demand on the string's
// alignment. An empty string gives an empty vector.
std::vector<double> doubles(const std::string &bytes) {
    std::vector<double> v(bytes.size() / sizeof(double));
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(double));
    return v;
}

// readlink adds no terminating zero, so the string is built from the returned length. A missing
// path or a regular file makes readlink fail and gives an empty string, which can't equal a real
// project path.
std::string link_target(const std::string &path) {
    char buffer[1024];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, size_t(n));
}

class WorkspaceEpilogue : public workspace_test::WorkspaceTest {
  protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        reset();
    }
    void TearDown() override {
        reset();
        WorkspaceTest::TearDown();
    }
    // These are globals that outlive a test, so they are put back both before and after each one.
    // Clearing LASTDRXGEOMETRY matters most: left filled, it would suppress the stretch requests
    // that the announcement test counts.
    static void reset() {
        INDEXIMA = default_project_export_settings();
        LASTDRXGEOMETRY = {};
        paramsTO = default_projection_params();
        GEOMETRY = startup_geometry();
        // Tests that need the ISIN input grid set 29 here themselves.
        GEOMETRY.gridParams.code = -1;  // a swath
        std::memset(TOWOMOD.workBox, 0, sizeof TOWOMOD.workBox);
        std::memset(TOWOMOD.extents, 0, sizeof TOWOMOD.extents);
    }
};

TEST_F(WorkspaceEpilogue, ProjectLinkIsMadeWithoutAShellAndNeverOverAFile) {
    const std::string project = test_root() + "/data/run.prj";
    make_dirs(project + "/DATA_PLANES");
    PRO_filename = project;
    const std::string link = home_.dravost + "/run.prj";
    // An old link of that name points elsewhere: it is replaced.
    ASSERT_EQ(symlink("/nowhere", link.c_str()), 0);
    StdoutCapture out;
    create_new_project();
    EXPECT_EQ(out.finish(), "CREATE ln -s " + project + " " + home_.home + "/.Dravost/run.prj\n");
    EXPECT_EQ(link_target(link), project);

    // A regular file of that name stays as it was.
    unlink(link.c_str());
    // The unlink has to come first: the link now points at the project directory, and opening it
    // for writing would follow it and fail.
    write_file(link, "keep");
    StdoutCapture again;
    create_new_project();
    // The output is taken only to end the capture; whether a line is printed in this case is left
    // open.
    again.finish();
    EXPECT_EQ(read_file(link), "keep");

    // A project inside the dot-directory: no line, nothing made.
    PRO_filename = home_.project;
    StdoutCapture inside;
    create_new_project();
    EXPECT_EQ(inside.finish(), "");

    // No workspace home: the line is printed, nothing is linked at the root.
    PRO_filename = project;
    // With an empty home the path collapses to /.Dravost/run.prj, directly under the file system
    // root.
    DRAVOSTHome[0] = '\0';
    StdoutCapture rootless;
    create_new_project();
    EXPECT_EQ(rootless.finish(), "CREATE ln -s " + project + " /.Dravost/run.prj\n");
    struct stat st;
    // lstat looks at the name itself, so even a dangling link there would be noticed.
    EXPECT_NE(lstat("/.Dravost/run.prj", &st), 0);
}

TEST_F(WorkspaceEpilogue, EpiloguesAnnounceAndStretchOnlyWithoutACommandGeometry) {
    PRO_filename = home_.project;  // inside the dot-directory: no link line
    paramsTO.code = 30;            // no projection: the overlays only re-apply the state
    // The values 6 and 9 appear in none of the requests expected below: the first argument there
    // runs 1, 2, 3, or is a lone 2.
    mirror.red = 1, mirror.green = 6, mirror.blue = 9;
    {
        HookRecorder tap;
        // The pair 5, 7 goes only into the announcement, while the box 10, 20, 30, 40 goes into
        // both the announcement and the single stretch request.
        dump_zelmarproject2(5, 7, 10, 20, 30, 40);
        EXPECT_EQ(tap.of("send_new_project"),
                  std::vector<std::string>{"send_new_project(a.prj,5,7,10,20,30,40)"});
        EXPECT_EQ(tap.of("send_enhance"),
                  std::vector<std::string>{"send_enhance(2,10,20,30,40,0,0,0,0,0)"});
    }
    {
        HookRecorder tap;
        // This variant asks for three stretches, one for each of 1, 2, 3, and ends them with 255
        // where the other one ends with 0.
        dump_zelmarproject(5, 7, 1, 2, 3, 4);
        EXPECT_EQ(tap.of("send_enhance"),
                  (std::vector<std::string>{"send_enhance(1,1,2,3,4,0,0,0,0,255)",
                                            "send_enhance(2,1,2,3,4,0,0,0,0,255)",
                                            "send_enhance(3,1,2,3,4,0,0,0,0,255)"}));
        EXPECT_EQ(tap.of("send_new_project").size(), 1u);
    }
    // Inside a command-file block that named WidthTo=: no stretch requests, until it ends.
    LASTDRXGEOMETRY = {5, 1, 2, 3, 4, 0};
    {
        HookRecorder tap;
        dump_zelmarproject2(5, 7, 1, 2, 3, 4);
        dump_zelmarproject(5, 7, 1, 2, 3, 4);
        EXPECT_TRUE(tap.of("send_enhance").empty());
        // This call takes no arguments: the box 1, 2, 3, 4 comes from LASTDRXGEOMETRY, and the
        // requests held back above are now sent.
        send_enhance_from_net();
        EXPECT_EQ(tap.of("send_enhance").size(), 3u);
        EXPECT_EQ(tap.of("send_enhance").back(), "send_enhance(3,1,2,3,4,0,0,0,0,255)");
    }
    // With this flag the three requests become one, with -1 in first place and 0 instead of 255 at
    // the end.
    LASTDRXGEOMETRY.singlePlane = 1;
    {
        HookRecorder tap;
        send_enhance_from_net();
        EXPECT_EQ(tap.of("send_enhance"),
                  std::vector<std::string>{"send_enhance(-1,1,2,3,4,0,0,0,0,0)"});
    }
}

TEST_F(WorkspaceEpilogue, OverlaysGoToTheHooksOnlyForAMapProjection) {
    PRO_filename = home_.project;
    struct Case {
        int output, coast, river, boundaries;
        std::vector<std::string> hooks;
    };
    // The output code decides before the overlay flags do: with 30 even a set coast flag calls
    // nothing, while 28 sends the geometry even with no overlay chosen.
    const Case cases[] = {
        {28, 0, 0, 0, {"set_projection_from_geometry"}},
        {30, 1, 0, 0, {}},
        {28, 0, 1, 0,
         {"set_projection_from_geometry", "send_clear_area", "send_world_map2"}},
        {28, 0, 0, 1,
         {"set_projection_from_geometry", "send_clear_area", "send_world_map2"}},
    };
    for (const Case &c : cases) {
        paramsTO.code = c.output;
        // Only element 2 differs in both arrays, so the river flag must be found away from the
        // start, and colour 9 must arrive at its own index.
        const int rivers[8] = {0, 0, c.river, 0, 0, 0, 0, 0};
        const int colours[8] = {6, 6, 9, 6, 6, 6, 6, 6};
        set_INDEXIMA(c.coast, rivers, c.boundaries, 3, colours, 4);
        EXPECT_EQ(is_INDEXIMAriver(), c.river);
        HookRecorder tap;
        draw_map_addings_project(1, 2, 3, 4);
        std::vector<std::string> names;
        for (const auto &call : tap.calls) names.push_back(call.first);
        EXPECT_EQ(names, c.hooks) << c.output << " " << c.coast << c.river << c.boundaries;
        // Three calls mean that an overlay was drawn, so indexes 1 and 2 exist.
        if (c.hooks.size() == 3) {
            EXPECT_EQ(tap.lines[1], "send_clear_area(0,1,2,3,4,3)");
            const auto &map = tap.calls[2].second;
            EXPECT_EQ(map[1], "0");
            EXPECT_EQ(map[2], std::to_string(c.boundaries));
            EXPECT_EQ(map[4], "3");
            EXPECT_EQ(map[5], "4");
            int sentColours[8];
            // The colour array was recorded as raw bytes, hence the copy into ints before
            // comparing.
            std::memcpy(sentColours, map[6].data(), sizeof sentColours);
            EXPECT_EQ(sentColours[2], 9);
        }
    }
    // An ISIN input grid with no output projection: the geometry alone.
    GEOMETRY.gridParams.code = 29;
    paramsTO.code = 30;
    HookRecorder tap;
    draw_map_addings_project(1, 2, 3, 4);
    ASSERT_EQ(tap.calls.size(), 1u);
    EXPECT_EQ(tap.calls[0].first, "set_projection_from_geometry");
    // The code sent is the input grid's 29, not the output's 30.
    EXPECT_EQ(tap.calls[0].second[4], "29");
}

TEST_F(WorkspaceEpilogue, ProjectionGeometryPlacesDegreesAndMapUnitsByOutputCode) {
    // Output box: longitude 10..20, latitude -5..5; map units y -500..500, x 1000..2000.
    const double box[4] = {10, 20, -5, 5};
    // The two arrays are ordered differently: the degrees have longitude first, the map units have
    // y first. Distinct values make a swapped pair show up.
    const double map[4] = {-500, 500, 1000, 2000};
    std::memcpy(TOWOMOD.workBox, box, sizeof box);
    std::memcpy(TOWOMOD.extents, map, sizeof map);
    GEOMETRY.centreLat = 42.5, GEOMETRY.centreLon = -7.25;
    GEOMETRY.gridParams.majorAxis = 6371007.181;
    GEOMETRY.gridParams.falseEasting = 11;
    // This gives 10801. Dividing by ten leaves the zone count 1080, expected in v[8]; the last
    // digit 1 must not turn up in v[9].
    GEOMETRY.gridParams.rowsJustify = 1080 * 10 + 1;
    // The 8421 in both centre fields must not be sent; 42.5 and -7.25 from GEOMETRY are expected
    // instead.
    paramsTO.majorAxis = 6378137, paramsTO.centreLat = 8421, paramsTO.centreLon = 8421;
    paramsTO.stdParallel1 = 30;

    struct Case {
        int output, code;
        int slot;              // triple element holding the degrees (-1: none)
        int mapSlot;           // triple element holding map units (-1: none)
        bool isin;
    };
    // Code 6 fills two places: its lower latitude triple is -5, -500, 0 and its upper longitude
    // triple 20, 2000, 0. Code 29 sends map units alone, so its lower latitude triple is -500, 0,
    // 0.
    const Case cases[] = {{28, 28, 0, -1, false},
                          {29, 29, -1, 0, true},
                          {27, 27, 2, -1, false},
                          {6, 6, 0, 1, false}};
    for (const Case &c : cases) {
        paramsTO.code = c.output;
        HookRecorder tap;
        send_projection_geometry(4, 5, 64, 32);
        ASSERT_EQ(tap.calls.size(), 1u);
        const std::vector<std::string> &a = tap.calls[0].second;
        EXPECT_EQ(a[0] + "," + a[1] + "," + a[2] + "," + a[3], "4,5,64,32");
        EXPECT_EQ(a[4], std::to_string(c.code));
        const std::vector<double> latFrom = doubles(a[5]), latTo = doubles(a[6]);
        const std::vector<double> lonFrom = doubles(a[7]), lonTo = doubles(a[8]);
        // Whole triples are compared, so places that a code does not use must be zero.
        std::vector<double> wantLatFrom(3, 0), wantLatTo(3, 0), wantLonFrom(3, 0), wantLonTo(3, 0);
        if (c.slot >= 0) {
            wantLatFrom[c.slot] = -5, wantLatTo[c.slot] = 5;
            wantLonFrom[c.slot] = 10, wantLonTo[c.slot] = 20;
        }
        if (c.mapSlot >= 0) {
            wantLatFrom[c.mapSlot] = -500, wantLatTo[c.mapSlot] = 500;
            wantLonFrom[c.mapSlot] = 1000, wantLonTo[c.mapSlot] = 2000;
        }
        EXPECT_EQ(latFrom, wantLatFrom) << c.output;
        EXPECT_EQ(latTo, wantLatTo) << c.output;
        EXPECT_EQ(lonFrom, wantLonFrom) << c.output;
        EXPECT_EQ(lonTo, wantLonTo) << c.output;
        const std::vector<double> v = doubles(a[9]);
        ASSERT_EQ(v.size(), 16u);
        // For output 29 the parameters come from GEOMETRY.gridParams, although its code is still
        // -1 here; the other outputs take axis and parallel from paramsTO.
        if (c.isin) {
            EXPECT_EQ(v[0], 6371007.181);
            EXPECT_EQ(v[6], 11);
            EXPECT_EQ(v[8], 1080) << "the zone count";
            EXPECT_EQ(v[9], 0);
        } else {
            EXPECT_EQ(v[0], 6378137);
            EXPECT_EQ(v[2], 42.5) << "centre from the granule";
            EXPECT_EQ(v[3], -7.25);
            EXPECT_EQ(v[4], 30);
        }
        for (int k = 12; k < 16; k++) EXPECT_EQ(v[size_t(k)], 0) << k;
    }

    // ISIN input grid, no output projection: the grid's own edges for the granule's box.
    GEOMETRY.gridParams.code = 29;
    // The top latitude 5.00001 differs slightly from the 5 in workBox, yet the boxes must still
    // count as equal.
    GEOMETRY.lonMin = 10, GEOMETRY.lonMax = 20, GEOMETRY.latMin = -5, GEOMETRY.latMax = 5.00001;
    GEOMETRY.gridYMin = -555, GEOMETRY.gridYMax = 555, GEOMETRY.gridXMin = 7, GEOMETRY.gridXMax = 8;
    paramsTO.code = 30;
    HookRecorder tap;
    send_projection_geometry(0, 0, 1, 1);
    const std::vector<std::string> &a = tap.calls.at(0).second;
    EXPECT_EQ(a[4], "29");
    // The edges are -555 and 8 from the grid, not -500 and 2000 from extents.
    EXPECT_EQ(doubles(a[5])[0], -555);
    EXPECT_EQ(doubles(a[8])[0], 8);
}

}  // namespace
