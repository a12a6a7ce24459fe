// The check before every open of an outside file: a regular file (also through a link)
// opens for blocking reads; anything else is refused for what it is, without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hdf_test_support.h"
#include "hdf/regular_file.h"
#include "support/child.h"

using namespace gryvane_test;
using hdf_test::HdfTest;

namespace {

class RegularFileCheck : public HdfTest {};

TEST_F(RegularFileCheck, OpensRegularFilesOnlyAndNeverWaits) {
    write_file(path("data.hdf"), "abc");
    ASSERT_EQ(symlink(path("data.hdf").c_str(), path("link.hdf").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo.hdf").c_str(), 0600), 0);
    make_dirs(path("dir.hdf"));
    const struct Case {
        std::string path;
        bool notRegular;
        std::string fault;  // empty: opened
    } cases[] = {
        {path("data.hdf"), false, ""},
        {path("link.hdf"), false, ""},
        {path("fifo.hdf"), true, "it is a FIFO, not a regular file"},
        {path("dir.hdf"), true, "it is a directory, not an HDF file"},
        {"/dev/null", true, "it is a character device, not a regular file"},
        {path("gone.hdf"), false, "No such file or directory"},
        {"", false, "No such file or directory"},
    };
    for (const Case &c : cases) {
        // In a child: an open that waits ends there, not in the test.
        const ChildResult r = run_function(
            [&] {
                const gryvane::RegularFile f = gryvane::open_regular_file(c.path.c_str());
                std::printf("%d|%s|", f.notRegular ? 1 : 0, f.fault.c_str());
                if (f.fd >= 0) {
                    char bytes[8] = {};
                    const bool blocking = (fcntl(f.fd, F_GETFL) & O_NONBLOCK) == 0;
                    std::printf("%s|%s", blocking ? "blocking" : "non-blocking",
                                read(f.fd, bytes, sizeof bytes) == 3 ? bytes : "?");
                    close(f.fd);
                }
                return 0;
            },
            10);
        ASSERT_FALSE(r.timedOut) << c.path;
        EXPECT_EQ(r.out, std::to_string(c.notRegular ? 1 : 0) + "|" + c.fault + "|" +
                             (c.fault.empty() ? "blocking|abc" : ""))
            << c.path;
        bool notRegular = !c.notRegular;
        EXPECT_EQ(gryvane::regular_file_fault(c.path.c_str(), &notRegular), c.fault) << c.path;
        EXPECT_EQ(notRegular, c.notRegular) << c.path;
    }
}

}  // namespace
