// The per-user last projection code.
#include "proj_fixtures.h"

#include <dirent.h>
#include <sys/stat.h>

using namespace proj_test;
using gryvane_test::file_exists;
using gryvane_test::read_file;
using gryvane_test::write_file;

namespace {

// Checks that the pending projection code survives between sessions in a small text file in the
// settings directory. Saving writes the code of paramsTOBE; start-up reads the file and, for a
// known code, puts it in both paramsTO and paramsTOBE, from which init_projection installs the
// transforms. Unusable content ends in code 28, and a missing file changes nothing.
class LastProjection : public ProjectionTest {
protected:
    std::string path() const { return settings_dir() + "/LastProjection"; }
    // Names starting with a dot are skipped, which also drops the . and .. entries. A directory
    // that cannot be opened gives an empty list.
    std::vector<std::string> settings_entries() const {
        std::vector<std::string> names;
        if (DIR *d = opendir(settings_dir().c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

}  // namespace

TEST_F(LastProjection, SaveWritesThePendingCodeWithoutNewline) {
    // The two records hold different codes, so the file shows which one was saved.
    paramsTOBE.code = 21;
    paramsTO.code = 27;
    save_projectionpreference();
    EXPECT_EQ(read_file(path()), "21");
    // Rewritten in place, nothing left beside it.
    paramsTOBE.code = 4;
    // Going from two digits to one catches a missing truncation: a leftover digit would read as
    // 41.
    save_projectionpreference();
    EXPECT_EQ(read_file(path()), "4");
    EXPECT_EQ(settings_entries(), std::vector<std::string>{"LastProjection"});
    struct stat st;
    ASSERT_EQ(stat(path().c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IRUSR);
}

TEST_F(LastProjection, SaveWithoutSettingsDirectoryIsSilent) {
    // rmdir removes only an empty directory, so this has to come before a save.
    rmdir(settings_dir().c_str());
    testing::internal::CaptureStdout();
    save_projectionpreference();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(file_exists(path()));
}

TEST_F(LastProjection, StartUpTakesKnownCodesOnly) {
    struct Case { const char *content; int code; };
    // A leading number counts even with blanks before it or text after it, so 17xyz gives 17.
    // Zero, unlisted codes, negatives and a number too long for an integer end in 28.
    const Case cases[] = {
        {"31", 31}, {" 29\n", 29}, {"17xyz", 17}, {"-0", 28},
        {"abc", 28}, {"", 28}, {"45", 28}, {"0", 28}, {"33", 28}, {"-5", 28},
        {"99999999999999999999", 28},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        // Both records are reset so that a code accepted in the previous case cannot pass for this
        // one's answer.
        paramsTO = default_projection_params();
        paramsTOBE = default_projection_params();
        write_file(path(), c.content);
        get_projectionpreference();
        EXPECT_EQ(paramsTO.code, c.code);
        EXPECT_EQ(paramsTOBE.code, c.code);
        // Whatever the file held, the records install a working pair.
        testing::internal::CaptureStdout();
        init_projection(paramsTO);
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("Unknown"), std::string::npos);
        ASSERT_NE(TOPROJECT, nullptr);
    }
}

TEST_F(LastProjection, MissingFileChangesNothingAndSavedCodeComesBack) {
    // Only paramsTO leaves the default, so overwriting either record would show.
    paramsTO.code = 27;
    get_projectionpreference();
    EXPECT_EQ(paramsTO.code, 27);
    EXPECT_EQ(paramsTOBE.code, 28);

    paramsTOBE.code = 16;
    save_projectionpreference();
    // Wiping both records leaves the file as the one source of the 16 expected below.
    paramsTO = paramsTOBE = default_projection_params();
    get_projectionpreference();
    EXPECT_EQ(paramsTO.code, 16);
    EXPECT_EQ(paramsTOBE.code, 16);
}
