// What a decoded site produces: the command files for the plotting program (names, suffixes,
// the page lines that depend on the data, the program started with the path as its one
// argument) and the plots of windows 6 to 9.
#include "photometer/browser.h"
#include "photometer/measurements.h"
#include "photometer/results.h"
#include "photometer_support.h"
#include "plot/plot.h"
#include "plot/records.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "support/xwindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using photometer_test::BrowserTest;

// A decoded site held in arrays of the test's own.
class SiteRecord {
  public:
    // The global photo is pointed at this object's vectors, which exist already because members
    // are built before the constructor body runs. Optical thicknesses and their percentages lie
    // row by row at m * wavelengths + w, so measures * wavelengths must not exceed 4000.
    SiteRecord(int measures, int wavelengths) {
        photo.aot = aot.data();
        photo.aot_percent = percent.data();
        photo.angstrom = angstrom.data();
        photo.percent_max = percentMax.data();
        photo.radius = radius.data();
        photo.size_dist = size.data();
        photo.polar_angle = polarAngle.data();
        photo.polar_ratio = polarRatio.data();
        // Names are attached later by retrievals(); until then no slot may keep a pointer from an
        // earlier test.
        for (int r = 0; r < 500; ++r) photo.retrieval_times[r] = nullptr;
        photo.nb_measures = measures;
        photo.nb_wavelengths = wavelengths;
        photo.nb_retrievals = photo.nb_polar = 0;
        photo.site_number = 7;
        std::snprintf(photo.site_name, sizeof photo.site_name, "Site_one");
        std::snprintf(photo.date, sizeof photo.date, "03/11/1999");
        std::snprintf(photo.calibration_date, sizeof photo.calibration_date, "01/01/1999");
        photo.hour = 11;
        photo.best_retrieval = -1;
        photo.best_correlation = -1;
        const float wl[3] = {0.87f, 0.44f, 0.67f};
        // The table has three wavelengths; a site with more of them leaves the further entries of
        // photo.wavelengths as they were.
        for (int w = 0; w < wavelengths && w < 3; ++w) photo.wavelengths[w] = wl[w];
        photo.angstrom_wl[0] = 0.44f;
        photo.angstrom_wl[1] = 0.87f;
        for (int m = 0; m < measures; ++m) {
            // Times are seconds of the day: 36000 is 10h00 and 900 is a quarter of an hour, so
            // three measures fall at 36000, 36900 and 37800.
            photo.times[m] = 36000 + 900 * m;
            angstrom[size_t(m)] = 1.0f + 0.1f * float(m);
            for (int w = 0; w < wavelengths; ++w) {
                aot[size_t(m * wavelengths + w)] = 0.1f * float(w + 1) + 0.01f * float(m);
                percent[size_t(m * wavelengths + w)] = float(m);
            }
        }
    }
    // The strings are copied into names first, because photo.retrieval_times holds bare pointers
    // into them. A second call replaces names and sets the pointers again for the new count. The
    // arrays have room for 500 retrievals of 22 radii.
    void retrievals(const std::vector<std::string> &times) {
        names = times;
        photo.nb_retrievals = int(times.size());
        for (size_t r = 0; r < times.size(); ++r) {
            photo.retrieval_times[r] = &names[r][0];
            photo.retrieval_sza[r] = 40.5f;
            for (int k = 0; k < 22; ++k) {
                radius[r * 22 + size_t(k)] = 0.05f * float(k + 1);
                // The factor r + 1 gives each retrieval its own curve: at k = 0 the first one
                // holds 0.01 and the second 0.02.
                size[r * 22 + size_t(k)] = 0.01f * float(k + 1) * float(r + 1);
            }
        }
    }
    // Spreads 35 points over 160 degrees for each series: from -10 the angles run from -10 at k =
    // 0 to 150 at k = 34. The last point alone carries the given ratio and the others are 1, so a
    // ratio above 1 is the maximum of the series.
    void polarization(int count, float ratio, float angleFrom) {
        photo.nb_polar = count;
        for (int p = 0; p < count; ++p) {
            photo.polar_times[p] = 37800 + 60 * p;
            photo.polar_sza[p] = 35.2f;
            for (int k = 0; k < 35; ++k) {
                polarAngle[size_t(p * 35 + k)] = angleFrom + 160.0f * float(k) / 34.0f;
                polarRatio[size_t(p * 35 + k)] = k == 34 ? ratio : 1.0f;
            }
        }
    }
    // photo outlives this object, so its pointers and counts are cleared here, before the vectors
    // and the names they refer to are destroyed.
    ~SiteRecord() {
        photo.aot = photo.aot_percent = photo.angstrom = photo.percent_max = nullptr;
        photo.radius = photo.size_dist = photo.polar_angle = photo.polar_ratio = nullptr;
        for (int r = 0; r < 500; ++r) photo.retrieval_times[r] = nullptr;
        photo.nb_measures = photo.nb_wavelengths = photo.nb_retrievals = photo.nb_polar = 0;
    }
    // The sizes are the capacities that the plotting code may index: 11000 is 500 retrievals of 22
    // radii, and 17500 is 500 series of 35 angles.
    std::vector<float> aot = std::vector<float>(4000), percent = std::vector<float>(4000),
                       angstrom = std::vector<float>(2000), percentMax = std::vector<float>(2000),
                       radius = std::vector<float>(11000), size = std::vector<float>(11000),
                       polarAngle = std::vector<float>(17500), polarRatio = std::vector<float>(17500);
    std::vector<std::string> names;
};

// Splits at newlines without keeping them. A last line without a newline still counts, a final
// newline adds no empty line, and an empty line in the middle is kept.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// nth counts matching lines from 0; it goes down only on a line that has the prefix, because the
// second condition is not evaluated otherwise. With too few matches the result is empty, so a
// comparison in a test fails instead of reading past the end.
std::string line_starting(const std::string &text, const std::string &prefix, int nth = 0) {
    for (const std::string &l : lines_of(text))
        if (l.rfind(prefix, 0) == 0 && nth-- == 0) return l;
    return "";
}

// A fake plotting program first on PATH that records its arguments, one a line.
class FakeKurvex {
  public:
    FakeKurvex() {
        const std::string bin = gryvane_test::tmp_dir() + "/bin";
        gryvane_test::make_dirs(bin);
        log_ = gryvane_test::tmp_dir() + "/kurvex.log";
        // The script appends the number of its arguments and then the arguments themselves, so a
        // start with one argument leaves two lines: 1 and the path.
        gryvane_test::write_file(bin + "/Kurvex", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"" + log_ + "\"\n");
        chmod((bin + "/Kurvex").c_str(), 0755);
        const char *path = std::getenv("PATH");
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        saved_ = path ? path : "";
        setenv("PATH", (bin + ":" + saved_).c_str(), 1);
    }
    ~FakeKurvex() { setenv("PATH", saved_.c_str(), 1); }
    // The recorded lines once `count` lines are there (bounded wait).
    std::vector<std::string> lines(size_t count) const {
        // A hundred rounds of 30 ms give the started program about three seconds, since it may
        // still be running when dump_result returns.
        for (int k = 0; k < 100; ++k) {
            if (gryvane_test::file_exists(log_)) {
                std::vector<std::string> l = lines_of(gryvane_test::read_file(log_));
                if (l.size() >= count) return l;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // After the wait whatever is there is returned, so that the caller's comparison shows what
        // was missing.
        return gryvane_test::file_exists(log_) ? lines_of(gryvane_test::read_file(log_)) : std::vector<std::string>{};
    }

  private:
    std::string log_, saved_;
};

// Directs the command files to a directory of the test's own and fixes the hour and the paper, on
// which the file names and page lines depend.
class CommandFiles : public BrowserTest {
  protected:
    void SetUp() override {
        photometer_test::reset_browser_state();
        dir = gryvane_test::tmp_dir() + "/out";
        gryvane_test::make_dirs(dir);
        std::snprintf(OUTPUTDIR, sizeof OUTPUTDIR, "%s", dir.c_str());
        INPUT.hour = 11;
        gryvane::set_paper_index(0);
    }
    void TearDown() override {
        // reset_browser_state does not assign OUTPUTDIR itself, so it is put back here.
        std::snprintf(OUTPUTDIR, sizeof OUTPUTDIR, "./");
        BrowserTest::TearDown();
    }
    std::string dir;
};

}  // namespace

TEST_F(CommandFiles, NamesSuffixesAndTheProgramGetsThePathAsItsOneArgument) {
    FakeKurvex kurvex;
    SiteRecord site(3, 2);
    // The site name holds characters that a shell would act on. The recorded count of 1 and the
    // unchanged path show that the program receives the name as plain text.
    std::snprintf(photo.site_name, sizeof photo.site_name, "a;b$(x)");
    dump_result(1.33f);
    // The name is made of QZ, the site name, its number 7, the date without slashes, h with the
    // hour, and an empty suffix for the first file.
    const std::string first = dir + "/QZa;b$(x)7_03111999h11_.com";
    ASSERT_TRUE(gryvane_test::file_exists(first));
    EXPECT_EQ(kurvex.lines(2), (std::vector<std::string>{"1", first}));
    // The earlier files stay in place, so the same request takes the suffixes 01 and then 02.
    dump_result(1.33f);
    dump_result(1.33f);
    EXPECT_TRUE(gryvane_test::file_exists(dir + "/QZa;b$(x)7_03111999h11_01.com"));
    const std::string third = gryvane_test::read_file(dir + "/QZa;b$(x)7_03111999h11_02.com");
    EXPECT_EQ(line_starting(third, "SendTo[EPS]File"),
              "SendTo[EPS]File   File=\"" + dir + "/QZa;b$(x)7_03111999h11_.ps\"  Type=Color    [Copies=1]   Orientation=Portrait")
        << "every command file names the same PostScript file";
    // Three starts leave two lines each.
    EXPECT_EQ(kurvex.lines(6).size(), 6u);

    // A whole-day request has no hour in the names.
    INPUT.hour = 0;
    dump_result(1.33f);
    EXPECT_TRUE(gryvane_test::file_exists(dir + "/QZa;b$(x)7_03111999_.com"));

    // Nothing without measurements, even with retrievals; a path too long is refused.
    photo.nb_measures = 0;
    // Retrievals are added to show that they do not make up for the missing measurements. A file
    // written here would have had the suffix 01, because the plain whole-day name is taken.
    site.retrievals({"10:30:00"});
    dump_result(1.33f);
    EXPECT_FALSE(gryvane_test::file_exists(dir + "/QZa;b$(x)7_03111999_01.com"));
    photo.nb_measures = 3;
    std::snprintf(OUTPUTDIR, sizeof OUTPUTDIR, "%s/%s", dir.c_str(), std::string(240, 'd').c_str());
    gryvane_test::StdoutCapture capture;
    dump_result(1.33f);
    EXPECT_EQ(capture.finish().rfind("Unable to open output file: ", 0), 0u);
    // Four starts came before the refusal, three with the hour and one for the whole day, which
    // makes eight lines.
    EXPECT_EQ(kurvex.lines(8).size(), 8u) << "no program started for the refused file";
}

TEST_F(CommandFiles, PageLinesFollowTheData) {
    SiteRecord site(3, 2);
    // Writes one command file and returns its text. PATH leads nowhere, so no plotting program is
    // found, and the file is removed after reading so that the next call gets the name without a
    // suffix again.
    auto page = [&]() {
        setenv("PATH", "/nonexistent", 1);
        dump_result(1.33f);
        const std::string path = dir + "/QZSite_one7_03111999h11_.com";
        std::string text = gryvane_test::read_file(path);
        std::remove(path.c_str());
        return text;
    };
    const std::string savedPath = std::getenv("PATH");
    struct Top {
        float largest;
        const char *axis;
    };
    // The top of the axis goes up in steps: 0.74 gives 1, while exactly 1.0 already moves on to
    // 1.5. The axis ends at 2 even when the largest value is 2.3.
    for (const Top &t : {Top{0.74f, "Max=1.000000"}, {1.0f, "Max=1.500000"}, {2.3f, "Max=2.000000"}}) {
        site.angstrom[0] = site.angstrom[1] = site.angstrom[2] = t.largest;
        const std::string text = page();
        EXPECT_NE(line_starting(text, "YAxis", 0).find(t.axis), std::string::npos) << t.largest;
    }
    std::string text = page();
    // A4 is written as USLETTER, with its cell factors.
    EXPECT_EQ(line_starting(text, "SetPaper"), "SetPaper  USLETTER ");
    EXPECT_EQ(line_starting(text, "DrawCell"),
              "DrawCell     XStart=2.6   YStart=1.9   Width=16.5   Height=5.6\\");
    EXPECT_EQ(line_starting(text, "PlotTitle"), "PlotTitle     Title=\"Angstr\\\"om coefficient\" Height=1.00");
    // Percentages 0, 1, 2 give marker sizes 3, 4, 5; the first class draws two curves.
    EXPECT_EQ(line_starting(text, "MarkStyle", 0), "MarkStyle     Curve=1   Style=Nomark          Size=3");
    EXPECT_EQ(line_starting(text, "MarkStyle", 1), "MarkStyle     Curve=2   Style=FCircle          Size=3");
    // Lines are counted from 0, so number 3 is curve 4, the third class; its percentage of 2 gives
    // size 5.
    EXPECT_EQ(line_starting(text, "MarkStyle", 3), "MarkStyle     Curve=4   Style=FCircle          Size=5");
    EXPECT_EQ(line_starting(text, "List= "),
              "List=  36000 \"10h00\"  36900 \"10h15\"  37800 \"10h30\" ");
    // The underscore of Site_one is written as a blank in the page text.
    EXPECT_EQ(line_starting(text, "PageText", 0),
              "PageText    XStart=7.0 YStart=1.0  Color=Black  Style=Bold  Height=0.60  Angle=0.0 Text=\"03/11/1999   Site one 7\"");
    // The Angstrom data: every measurement twice for the first class, then each class.
    const size_t block = text.find("\n\nDataBlock ANGSTRO << \n");
    ASSERT_NE(block, std::string::npos);
    const std::string curves = "36000 2.3 36900 2.3 37800 2.3 \nNewCurve\n36000 2.3 36900 2.3 37800 2.3 \nNewCurve\n";
    // 24 is the length of the header searched for above. The value 2.3 is left over from the last
    // round of the axis loop.
    EXPECT_EQ(text.substr(block + 24, curves.size()), curves);

    // Beyond 7,200 s labels every second step from the half hour below the first time.
    photo.times[2] = 36000 + 7201;
    text = page();
    EXPECT_EQ(line_starting(text, "List= "), "List=  36000 \"10h00\"  39600 \"11h00\"  43200 \"12h00\" ");
    photo.times[2] = 37800;

    struct Polar {
        float ratio;
        const char *axis;
    };
    for (const Polar &p : {Polar{37.2f, "Max=40.000000"}, {40.0f, "Max=50.000000"}, {0.0f, "Max=10.000000"}}) {
        site.polarization(2, p.ratio, -10);
        // polarization() writes 1.0 to the points before the last, so the whole array is cleared
        // to get a maximum of 0. The axis still needs a height then, and gets 10.
        if (p.ratio == 0) std::fill(site.polarRatio.begin(), site.polarRatio.end(), 0.0f);
        text = page();
        EXPECT_NE(line_starting(text, "YAxis", 2).find(p.axis), std::string::npos) << p.ratio;
        // The angle axis is the same in the three cases, although the angles run from -10 to 150.
        EXPECT_NE(line_starting(text, "XAxis", 2).find("Min=-45.000000    Max=135.000000"), std::string::npos);
    }
    setenv("PATH", savedPath.c_str(), 1);
}

namespace {

class ResultPlotsX : public BrowserTest {
  protected:
    void SetUp() override {
        // A failed assertion ends SetUp, and the framework then skips the test body, so no plot is
        // attempted without a display.
        ASSERT_TRUE(gryvane_test::require_display());
        ASSERT_TRUE(gryvane_test::open_shared_toolkit());
        gryvane_test::start_windows();
        xplotsets();
        Plot_load_fonts();
        vexa_init_plot_stack();
        photometer_test::reset_browser_state();
    }
};

}  // namespace

TEST_F(ResultPlotsX, WindowsSixToNine) {
    SiteRecord site(3, 2);
    site.angstrom[1] = 1.3f;
    std::vector<std::string> times;
    // Half-hour steps from 08:00 (r = 0) to 14:30 (r = 13) give 14 distinct times.
    for (int r = 0; r < 14; ++r) {
        char t[16];
        std::snprintf(t, sizeof t, "%2.2d:%2.2d:00", 8 + r / 2, 30 * (r % 2));
        times.push_back(t);
    }
    times.insert(times.begin() + 1, times[0]);  // a repeated time draws no curve of its own
    site.retrievals(times);
    site.polarization(1, 40, -10);
    plot_result();
    // Entries 0 and 3 of limits are the ends of the time axis, 1 and 4 those of the value axis.
    // The largest of 1.0, 1.3 and 1.2 gives a top of 1.5, by the same steps as in the command
    // file.
    EXPECT_FLOAT_EQ(GRAPH[6].limits[4], 1.5f) << "Angstrom maximum 1.3";
    EXPECT_FLOAT_EQ(GRAPH[6].limits[1], 0.0f);
    EXPECT_FLOAT_EQ(GRAPH[6].limits[0], 36000.0f);
    EXPECT_FLOAT_EQ(GRAPH[6].limits[3], 37800.0f);
    EXPECT_EQ(GRAPH[8].present[14], 1);
    EXPECT_EQ(GRAPH[8].present[15], 0) << "14 distinct retrievals, no best fit";
    // Curves are counted from 1 and the colours repeat after 13, so curve 14 has the colour of
    // curve 1 while curve 13 differs from it.
    EXPECT_EQ(GRAPH[8].color[14], GRAPH[8].color[1]) << "the 14th curve is black again";
    EXPECT_NE(GRAPH[8].color[13], GRAPH[8].color[1]);
    EXPECT_FLOAT_EQ(GRAPH[9].limits[0], -45.0f);
    EXPECT_FLOAT_EQ(GRAPH[9].limits[3], 135.0f);
    EXPECT_FLOAT_EQ(GRAPH[9].limits[4], 50.0f);
    for (int w = 6; w <= 9; ++w) {
        EXPECT_EQ(mainplotwindow[w].created, 1) << w;
        // The parent of the form is destroyed, and the form with it. The check is repeated because
        // a failed EXPECT does not end the loop.
        if (mainplotwindow[w].created) XtDestroyWidget(XtParent(mainplotwindow[w].form));
    }
    // Pending toolkit events are handled while site still holds the arrays that photo points to.
    gryvane_test::pump_toolkit();
}
