// The per-user directory "~/.Qimo/", the saved request inputs, and the reply cache: names,
// lookups, the storing rules and the clearing of old files.
#include "photometer_support.h"

#include "app/app.h"
#include "app/journal.h"
#include "modis/modis.h"
#include "photometer/browser.h"
#include "photometer/results.h"
#include "photometer/connection.h"
#include "photometer/photometer.h"
#include "photometer/settings.h"
#include "photometer/sites.h"
#include "support/child.h"
#include "support/test_env.h"
#include "support/xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>

using namespace photometer_test;
using gryvane_test::file_exists;
using gryvane_test::home_dir;
using gryvane_test::write_file;

namespace {

// Paths are built from home_dir() at each call, so they follow the home directory in force at that
// moment. An empty name gives the directory itself with a trailing slash, which the first test
// uses to check its mode.
std::string qimo_file(const std::string &name) { return home_dir() + "/.Qimo/" + name; }
std::string cached(const std::string &name) { return qimo_file("CACHE/" + name); }

// A failed stat() gives -1, which no real mode can equal, so a missing file fails the comparison.
// The mask 0777 drops the file type bits, so directories and plain files compare alike.
int mode_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. Between the two
// calls the process mask is 0, so no other thread should create files then.
int current_umask() {
    mode_t m = umask(0);
    umask(m);
    return int(m);
}

// The names come in the order of readdir(), which is unspecified, so sort them before comparing
// lists. A directory that can't be opened gives an empty list, the same as an empty cache. Names
// starting with a dot are left out, "." and ".." among them.
std::vector<std::string> cache_names() {
    std::vector<std::string> names;
    if (DIR *d = opendir(qimo_file("CACHE").c_str())) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// Whole lines are added until the text has at least 350 characters, so it may run over by part of
// a line. The padding starts with "#", so the headers passed in stay the only ones in the block.
std::string block_with(const std::string &headers) {
    std::string t = headers;
    while (t.size() < 350) t += "# a comment line that makes the block long enough to keep\n";
    return t;
}

using BrowserFiles = BrowserTest;

}  // namespace

TEST_F(BrowserFiles, FirstStartCreatesTheDirectoriesAndKeepsTheDefaults) {
    start_browser(0);
    // The expected mode depends on the umask of whoever runs the test: 022 leaves 0755, 077 leaves
    // 0700.
    const int want = 0755 & ~current_umask();
    EXPECT_EQ(mode_of(qimo_file("")), want);
    EXPECT_EQ(mode_of(qimo_file("CACHE")), want);
    EXPECT_EQ(SERVER.choice, 0);
    EXPECT_EQ(DATABASETYPE, 0);
    EXPECT_EQ(INPUT.data_type, 10);
    EXPECT_EQ(INPUT.site_number, 79);
    EXPECT_STREQ(dirHome, home_dir().c_str());
    EXPECT_STREQ(SERVER.address[0], "");

    // A marker file of any content chooses server 1; the database type is read back.
    write_file(qimo_file("TWMB_SERVER"), "anything");
    write_file(qimo_file("DATABASETYPE"), "2");
    // The two files take effect at a start, so the browser is started again after they are
    // written.
    start_browser(0);
    EXPECT_EQ(SERVER.choice, 1);
    EXPECT_EQ(DATABASETYPE, 2);
    // create_file_server() is the reverse of the read at start: choice 0 removes the marker and
    // choice 1 creates it.
    SERVER.choice = 0;
    create_file_server();
    EXPECT_FALSE(file_exists(qimo_file("TWMB_SERVER")));
    SERVER.choice = 1;
    create_file_server();
    EXPECT_TRUE(file_exists(qimo_file("TWMB_SERVER")));
    // A link in its place, dangling or not, is neither followed nor taken as the marker.
    const std::string elsewhere = gryvane_test::test_root() + "/elsewhere";
    // symlink() fails when the name already exists, so the marker made just above has to go first.
    unlink(qimo_file("TWMB_SERVER").c_str());
    ASSERT_EQ(symlink(elsewhere.c_str(), qimo_file("TWMB_SERVER").c_str()), 0);
    // SERVER.choice is still 1, so the child tries to create the marker and meets the link. The
    // fork lets its printed message be collected.
    const auto made = gryvane_test::run_forked([] { create_file_server(); });
    EXPECT_NE(made.out.find("Not a regular file, ignored: " + qimo_file("TWMB_SERVER")),
              std::string::npos) << made.out;
    // Had the link been followed, creating the marker would have made the target file.
    EXPECT_FALSE(file_exists(elsewhere));
    // The target now exists, so the link no longer dangles. A start that followed it would find a
    // file and choose server 1.
    write_file(elsewhere, "");
    start_browser(0);
    EXPECT_EQ(SERVER.choice, 0);
    unlink(qimo_file("TWMB_SERVER").c_str());
    DATABASETYPE = 1;
    gryvane::save_database_type();
    EXPECT_EQ(gryvane_test::read_file(qimo_file("DATABASETYPE")), "1");
}

TEST_F(BrowserFiles, UnusableHomeStopsTheStartWithTheMessages) {
    // A plain file as HOME makes creating a directory below it fail for every user, root included,
    // which a directory without write permission would not.
    const std::string file = gryvane_test::test_root() + "/not_a_directory";
    write_file(file, "x");
    auto r = gryvane_test::run_forked([&] {
        // The variable is changed in the child, so the parent keeps its own HOME. The child is
        // also needed because the start ends the process, here with status 255.
        setenv("HOME", file.c_str(), 1);
        set_QMIO_prog();
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Can't create or open: " + file +
                         "/.Qimo/\nYou have to create a directory (.Qimo) under your $home\n");
}

TEST_F(BrowserFiles, LastRunRoundTripAndShortFiles) {
    start_browser(0);
    INPUT.mode = 1;
    INPUT.hour = 11;
    INPUT.data_type = 3;
    // 40.5 and 45.25 are exact in binary, so they come back from the text unchanged and can be
    // compared with plain equality.
    INPUT.lat_from = 40.5f;
    INPUT.lat_to = 45.25f;
    INPUT.lon_from = -3;
    INPUT.lon_to = 8;
    INPUT.site_number = 12;
    std::snprintf(INPUT.date, sizeof INPUT.date, "05/06/2004");
    INPUT.site_name = strdup("ABC");
    save_file_defaults();
    // Line by line the file holds mode, hour and data type; latitude from and to, then longitude
    // from and to; the site number; the date; the site name.
    EXPECT_EQ(gryvane_test::read_file(qimo_file("last_run")),
              " 1 11 3\n 40.5 45.25 -3 8\n 12\n05/06/2004\nABC\n");
    EXPECT_EQ(mode_of(qimo_file("last_run")), 0666 & ~current_umask());

    start_browser(0);
    EXPECT_EQ(INPUT.mode, 1);
    EXPECT_EQ(INPUT.hour, 11);
    EXPECT_EQ(INPUT.data_type, 3);
    EXPECT_EQ(INPUT.lat_to, 45.25f);
    EXPECT_EQ(INPUT.site_number, 12);
    EXPECT_STREQ(INPUT.date, "05/06/2004");
    EXPECT_STREQ(INPUT.site_name, "ABC");

    // A file cut after its second line, or with a date that is no day, keeps the rest.
    write_file(qimo_file("last_run"), " 1 5 0\n 1 2 3 4\n");
    start_browser(0);
    EXPECT_EQ(INPUT.hour, 5);
    EXPECT_EQ(INPUT.lon_to, 4.0f);
    // The site number was 12 before this start. Finding 79 shows that a field the file doesn't
    // reach gets its default again and not the value of the last run.
    EXPECT_EQ(INPUT.site_number, 79);
    EXPECT_STREQ(INPUT.date, "");
    write_file(qimo_file("last_run"), " 0 0 10\n 0 0 0 0\n 7\n45/13/2004\nName\n");
    start_browser(0);
    EXPECT_EQ(INPUT.site_number, 7);
    // 45 is no day and 13 no month. The site number, which stands before the bad date, is kept,
    // while the date and the name after it are both dropped.
    EXPECT_STREQ(INPUT.date, "");
    EXPECT_EQ(INPUT.site_name, nullptr);
}

TEST_F(BrowserFiles, MeasurementLookupFromTheTypedFields) {
    start_browser(0);
    auto &f = gryvane::browser_fields();
    // With a site number of -1, get_cache_data() takes the site, its name and the date from these
    // typed fields.
    f.set(BrowserField::text1, "12");
    f.set(BrowserField::text2, "ABC");
    f.set(BrowserField::text3, "05/06/2004");
    f.set(BrowserField::text4, "");
    gryvane::record_calls(true);
    EXPECT_EQ(get_cache_data(-1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(INPUT.site_number, 12) << "the typed inputs are stored";

    // The name is CADA, the date without slashes (05062004), the site in four digits (0012), the
    // site name (ABC) and the hour. The empty hour field gives 99.
    write_file(cached("CADA050620040012ABC99"), "short");
    EXPECT_EQ(get_cache_data(-1, 0, nullptr, nullptr), 0) << "under 10 bytes counts as absent";
    write_file(cached("CADA050620040012ABC99"), "cached measurement text");
    EXPECT_EQ(get_cache_data(-1, 0, nullptr, nullptr), 1);
    // A null pointer ends the test here, before the next line would read through it.
    ASSERT_NE(SCROLLEDTEXT, nullptr);
    EXPECT_EQ(*SCROLLEDTEXT, "cached measurement text");

    // Given inputs; the hour is part of the name.
    write_file(cached("CADA031119990079Vorlane10"), "hour ten measurement");
    EXPECT_EQ(get_data_cache_or_net(79, 10, "03/11/1999", "Vorlane"), 1);
    // A name that leaves the cache directory is not looked up.
    gryvane_test::make_dirs(cached("CADA031119990079.."));
    // The path runs through a directory called "CADA031119990079..", made above so that this file
    // really exists. The lookup therefore can't fail merely because nothing is there.
    write_file(cached("CADA031119990079../x99"), "outside the cache name");
    EXPECT_EQ(get_cache_data(79, 0, "03/11/1999", "../x"), 0);
    // A bad typed date warns in the photometer panel and finds nothing.
    f.set(BrowserField::text3, "45/06/2004");
    EXPECT_EQ(get_cache_data(-1, 0, nullptr, nullptr), 0);
    // The label is compared with its padding, so the trailing blanks are part of the expected
    // text.
    EXPECT_EQ(f.get(BrowserField::label14), " Warning date : Day error !!             ");
}

TEST_F(BrowserFiles, RepliesAreStoredOnlyWhenLongEnoughAndNamed) {
    start_browser(0);
    gryvane::browser_fields().set(BrowserField::text3, "03/11/1999");
    const std::string list99(98, 's');  // 99 bytes with its NUL
    // The length passed counts the closing NUL. 99 bytes are refused, while the 151 bytes of the
    // next list are stored, NUL included.
    create_cache_Photometers(list99.c_str(), 99);
    EXPECT_TRUE(cache_names().empty());
    const std::string list(150, 's');
    create_cache_Photometers(list.c_str(), int(list.size() + 1));
    EXPECT_EQ(gryvane_test::read_file(cached("CAPH03111999")), list + std::string(1, '\0'));
    // The file asks for 0660 and the umask takes its share: 022 leaves 0640.
    EXPECT_EQ(mode_of(cached("CAPH03111999")), 0660 & ~current_umask());

    // A valid file stays unless "Check DB" forces it.
    const std::string other(150, 't');
    // The two lists differ in their letter, so the first byte of the file tells which one was
    // kept.
    create_cache_Photometers(other.c_str(), int(other.size() + 1));
    EXPECT_EQ(gryvane_test::read_file(cached("CAPH03111999"))[0], 's');
    PARAM.force_check = 1;
    create_cache_Photometers(other.c_str(), int(other.size() + 1));
    EXPECT_EQ(gryvane_test::read_file(cached("CAPH03111999"))[0], 't');
    // PARAM is global, and a forced check left on would let later replies overwrite valid files.
    PARAM.force_check = 0;

    struct Row {
        const char *what;
        std::string text;
        const char *stored;  // null: nothing stored
    };
    // The site number, name, date and fifth field make up the file name: 79, Vorlane, 03/11/1999
    // and 10 give CADA031119990079Vorlane10.
    const std::string one = "PHOTOMETER : 79 : Vorlane : 03/11/1999 : 10 : 01/01/1999\n";
    // The second header is in lower case and has no blank before its colon. It must still be
    // counted: with two sites the name takes the first site and ends in 99, not in the hour 10.
    const std::string two = one + "x\nphotometer: 80 : Other : 04/11/1999 : 10 : x\n";
    const std::vector<Row> rows = {
        {"299 bytes", one + std::string(299 - one.size() - 1, '#'), nullptr},
        {"one site", block_with(one), "CADA031119990079Vorlane10"},
        {"two sites", block_with(two), "CADA031119990079Vorlane99"},
        {"no header", block_with("# nothing\n"), nullptr},
        {"unreadable site", block_with("PHOTOMETER: x : A : 03/11/1999 : 1\n"), nullptr},
        {"name with a slash", block_with("PHOTOMETER: 1 : ../x : 03/11/1999 : 1\n"), nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // Comparing the count before and after also catches a file stored under some unexpected
        // name.
        const size_t before = cache_names().size();
        create_cache_data(r.text.c_str(), int(r.text.size() + 1));
        if (r.stored) {
            EXPECT_TRUE(file_exists(cached(r.stored)));
            EXPECT_EQ(cache_names().size(), before + 1);
        } else {
            EXPECT_EQ(cache_names().size(), before);
        }
    }
}

// The cache keeps at most its limit: files written longest ago make room for a new reply,
// and a reply larger than the limit is not kept.
TEST_F(BrowserFiles, TheCacheKeepsNoMoreThanItsLimit) {
    start_browser(0);
    // The limit is global and is put back on the last line. The checks here are all EXPECT, since
    // a failed ASSERT would return before that.
    const int64_t saved = gryvane::CACHE_LIMIT_BYTES;
    gryvane::CACHE_LIMIT_BYTES = 3000;
    // Each reply has 999 characters and a NUL, exactly 1000 bytes, so three of them fill the limit
    // of 3000.
    const auto reply = [](int site) {
        const std::string head = "PHOTOMETER: " + std::to_string(site) + " : S" +
                                 std::to_string(site) + " : 03/11/1999 : 10 : 01/01/1999\n";
        return head + std::string(1000 - head.size() - 1, '#');
    };
    for (int site = 1; site <= 5; ++site) {
        const std::string text = reply(site);
        create_cache_data(text.c_str(), int(text.size() + 1));
        // Written one after the other: each file a minute older than the next.
        for (const std::string &n : cache_names()) {
            struct stat st;
            stat(cached(n).c_str(), &st);
            // Every file present moves back 60 seconds after each store, so the ages differ
            // clearly even when the loop runs within one second.
            struct timeval when[2] = {{st.st_mtime - 60, 0}, {st.st_mtime - 60, 0}};
            utimes(cached(n).c_str(), when);
        }
    }
    std::vector<std::string> names = cache_names();
    std::sort(names.begin(), names.end());
    // The fourth reply would make 4000 bytes, so site 1 goes; the fifth pushes out site 2. Sites
    // 3, 4 and 5 remain.
    EXPECT_EQ(names, (std::vector<std::string>{"CADA031119990003S310", "CADA031119990004S410",
                                               "CADA031119990005S510"}));
    // 999 and 3000 characters with the NUL make the 4000 bytes named in the message.
    const std::string big = reply(6) + std::string(3000, '#');
    gryvane_test::StdoutCapture capture;
    create_cache_data(big.c_str(), int(big.size() + 1));
    EXPECT_EQ(capture.finish(), "Reply of 4000 bytes not kept in the cache (over 3000 bytes): "
                                "CADA031119990006S610\n");
    // The three files are still there, so a reply that is refused for its size doesn't push out
    // others first.
    EXPECT_EQ(cache_names().size(), 3u);
    gryvane::CACHE_LIMIT_BYTES = saved;
}

TEST_F(BrowserFiles, CachedSiteListAnswersWithoutTheNetwork) {
    start_browser(0);
    write_file(cached("CAPH03111999"),
               "79 Vorlane 43.9 5.7 650 1 2 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    // The day is typed with a blank in place of its zero. It must be brought to 03/11/1999 before
    // the lookup, or the name CAPH03111999 would not match. The arguments -1, -1 and 0 leave the
    // date to this field.
    gryvane::browser_fields().set(BrowserField::text3, " 3/11/1999");
    get_photometer_cache_or_net(-1, -1, 0);
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::label5),
              "  WARNING: DATA FROM LOCAL CACHE MEMORY!!                       ");
    EXPECT_EQ(gryvane::photometer_count(), 1);
    EXPECT_STREQ(INPUT.date, "03/11/1999");
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::text9), "03/11/1999");
    EXPECT_EQ(client_exchange.connected, 0);

    // Not in the cache: the server is asked (none is configured here).
    gryvane_test::StdoutCapture capture;
    get_photometer_cache_or_net(4, 11, 1999);
    EXPECT_EQ(capture.finish(), "connect error 0\n");
    EXPECT_EQ(gryvane::browser_fields().get(BrowserField::label5),
              "    Connection error!                                         ");
}

TEST_F(BrowserFiles, ClearingTheCacheRemovesTheOldestHalf) {
    start_browser(0);
    for (int k = 0; k < 600; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "CAPH%04d", k);
        write_file(cached(name), "0123456789");
        // File k was read last at k seconds past the epoch's day 1000: low k is oldest.
        struct timeval times[2] = {{86400L * 1000 + k, 0}, {86400L * 1000 + k, 0}};
        utimes(cached(name).c_str(), times);
    }
    write_file(cached("OTHER"), "not a cache file");
    gryvane_test::StdoutCapture capture;
    clear_cache();
    // The capture ends before the checks, so that messages of failing checks go to the real
    // output.
    const std::string out = capture.finish();
    // 256 of the 600 files go, numbers 0 to 255. The other 344 and OTHER make 345.
    EXPECT_EQ(cache_names().size(), 600u - 256u + 1u);
    EXPECT_FALSE(file_exists(cached("CAPH0000")));
    EXPECT_FALSE(file_exists(cached("CAPH0255")));
    EXPECT_TRUE(file_exists(cached("CAPH0256")));
    EXPECT_TRUE(file_exists(cached("OTHER")));
    EXPECT_NE(out.find("Clear CACHE: 0:"), std::string::npos);
    EXPECT_NE(out.find("Clear CACHE: 255:"), std::string::npos);
    // No entry of the name list may keep its pointer once the clearing is done.
    for (char *item : LDIRITEMS) EXPECT_EQ(item, nullptr);
}
