// Echo, shell and directory commands, in the process itself.
#include "batch_fixture.h"

#include "support/test_env.h"

using namespace gryvane_test;

// An unquoted name ends at the next blank. A quoted one keeps its inner blanks but loses trailing
// ones, and runs to the end of the text if the closing quote is missing. Trimming stops at the
// first character, so three quoted blanks leave one.
TEST(DirectoryNames, WordOrQuotedText) {
    struct Case {
        std::string rest, name;
    } cases[] = {
        {" plain more", "plain"},
        {"   \"with blank  \" more", "with blank"},
        {" \"open ended  ", "open ended"},
        {" \"   \"", " "},
        {"    ", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        // A non-empty start value shows that blank or empty input clears the name instead of
        // leaving the old one.
        std::string name = "old";
        get_directory_name(c.rest.c_str(), name);
        EXPECT_EQ(name, c.name) << c.rest;
    }
}

TEST_F(BatchTest, DirectoryCommandsStoreNamesEndingWithASlash) {
    const std::string t = test_root();
    make_dirs(t + "/with blank");
    make_dirs(t + "/maps");
    // The echoes compared below appear only in verbose mode; the text this command prints itself
    // is dropped by the next assignment.
    std::string out = dispatch("VERBOSE");
    out = dispatch("SET_OUTPUT_DIRECTORY " + t);
    EXPECT_EQ(OUTPUTDIRECT, t + "/");
    EXPECT_EQ(out, "set_output_directory  \"" + t + "/\"\n");
    // A slash already at the end is not doubled.
    dispatch("SET_OUTPUT_DIRECTORY " + t + "/");
    EXPECT_EQ(OUTPUTDIRECT, t + "/");
    // Without a name the slash is still added to the empty text, which gives the root directory.
    dispatch("SET_OUTPUT_DIRECTORY");
    EXPECT_EQ(OUTPUTDIRECT, "/");

    // The blanks before the closing quote go before the slash is added; one command sets both
    // dirHome and dirName.
    out = dispatch("SET_HOME_DIRECTORY \"" + t + "/with blank  \"");
    EXPECT_EQ(out, "set_home_directory  \"" + t + "/with blank/\"\n");
    EXPECT_STREQ(dirHome, (t + "/with blank/").c_str());
    EXPECT_STREQ(dirName, (t + "/with blank/").c_str());

    out = dispatch("set_map_directory " + t + "/maps");
    EXPECT_EQ(out, "set_map_directory  \"" + t + "/maps/\"\n");
    EXPECT_STREQ(MAPDIRECT, (t + "/maps/").c_str());

    out = dispatch("SET_TMP_DIRECTORY " + t);
    EXPECT_EQ(out, "set_tmp_directory  \"" + t + "/\"\n");
    EXPECT_STREQ(MISCFILES.tmpDir, (t + "/").c_str());

    // Input directories accumulate: a repeated name takes a second slot, and the slot after the
    // last stays null.
    out = dispatch("SET_INPUT_DIRECTORY " + t) + dispatch("SET_INPUT_DIRECTORY " + t);
    EXPECT_EQ(out, "set_input_directory \"" + t + "/\"\nset_input_directory \"" + t + "/\"\n");
    ASSERT_NE(ASSOCDIR[0], nullptr);
    ASSERT_NE(ASSOCDIR[1], nullptr);
    EXPECT_STREQ(ASSOCDIR[0], (t + "/").c_str());
    EXPECT_STREQ(ASSOCDIR[1], (t + "/").c_str());
    EXPECT_EQ(ASSOCDIR[2], nullptr);

    // The geolocation file is taken as written, whether it exists or not.
    out = dispatch("SET_GEOMETRY_FILE \"MOD03 a.hdf\"");
    EXPECT_EQ(out, "set_geometry_file  \"MOD03 a.hdf\"\n");
    EXPECT_EQ(MISCFILES.geometryFile, "MOD03 a.hdf");
}

TEST_F(BatchTest, VerboseTogglesAndSilencesTheCommands) {
    const std::string t = test_root();
    EXPECT_EQ(dispatch("verbose ignored words"),
              std::string("\nCommand-file interpreter (Gryvane (") + GRYVANE_VERSION + ") driver)\n");
    EXPECT_EQ(HDFVERBOSE, 1);
    // The second call switches the mode off without printing, so the commands after it echo
    // nothing.
    EXPECT_EQ(dispatch("VERBOSE"), "");
    EXPECT_EQ(HDFVERBOSE, 0);
    EXPECT_EQ(dispatch("SET_OUTPUT_DIRECTORY " + t), "");
    EXPECT_EQ(dispatch("SEND_SYSTEM \"x\""), "");
}
