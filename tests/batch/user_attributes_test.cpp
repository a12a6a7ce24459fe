// User attributes of command files: the scan of INFO= / TYPE= / VALUE= groups, the table's
// limits and clears, and the attributes as the HDF exports write them.
#include "batch_fixture.h"

#include "export/export.h"

using namespace gryvane_test;

namespace {

// Adds a snapshot of the attribute table to the batch fixture. The tests compare this snapshot
// rather than raw slots, because freed slots stay in the table as holes.
class UserAttributes : public BatchTest {
protected:
    // Entries in use, in table order.
    static std::vector<UserAttributeEntry> used() {
        std::vector<UserAttributeEntry> v;
        // Scope 0 marks a global attribute and 1 a data-set attribute. A free slot holds another
        // number (8421 in the table test below), so it is skipped.
        for (const UserAttributeEntry &a : GLOBAL_SDS_ATTR)
            if (a.scope == 0 || a.scope == 1) v.push_back(a);
        return v;
    }
};

TEST_F(UserAttributes, GroupsOfOneLineBecomeEntries) {
    // One expected table entry. A UCHAR attribute carries its value in text and a numeric one in
    // value; the unused member stays empty or 0. Type 0 means no recognised type, as with
    // TYPE=LONG.
    struct Expected {
        int scope, type;
        std::string name, text;
        double value;
    };
    struct Case {
        std::string line;
        std::vector<Expected> entries;
    } cases[] = {
        {"ADD_GLOBAL_ATTR INFO=\"my name\" TYPE=UCHAR VALUE=\"two words\"",
         {{0, 4, "my name", "two words", 0}}},
        {"ADD_SDS_ATTR INFO=scale TYPE=FLOAT VALUE=0.5 INFO=offset  type = Float  VALUE =10",
         {{1, 5, "scale", "", 0.5}, {1, 5, "offset", "", 10}}},
        {"ADD_SDS_ATTR INFO=n TYPE=integer VALUE=7 INFO=m TYPE=LONG INFO=d TYPE=\"DOUBLE\" VALUE=x",
         {{1, 24, "n", "", 7}, {1, 0, "m", "", 0}, {1, 6, "d", "", 0}}},
        {"ADD_GLOBAL_ATTR INFO=s TYPE=SHORT VALUE=-3 TYPE=UCHAR",
         {{0, 4, "s", "", -3}}},
        // TYPE= and VALUE= before any INFO= are ignored; words are found inside names too.
        {"ADD_GLOBAL_ATTR TYPE=FLOAT VALUE=1 INFO=\"a TYPE=UCHAR b\" VALUE=\"t\"",
         {{0, 4, "a TYPE=UCHAR b", "t", 0}}},
        // A quote that is never closed runs to the end of the line.
        {"ADD_GLOBAL_ATTR INFO=k TYPE=UCHAR VALUE=\"open text", {{0, 4, "k", "open text", 0}}},
        {"ADD_GLOBAL_ATTR INFO=empty TYPE=UCHAR", {{0, 4, "empty", "", 0}}},
    };
    for (const Case &c : cases) {
        // Entries pile up across commands, so without this reset the size check would also count
        // those of earlier cases.
        gryvane::reset_command_tables();
        // An empty reply means no message: an unknown type and the unreadable number in VALUE=x
        // are both accepted silently.
        EXPECT_EQ(dispatch(c.line), "") << c.line;
        const std::vector<UserAttributeEntry> got = used();
        // Must stop the test on a mismatch, since the loop below indexes both vectors with the
        // same i.
        ASSERT_EQ(got.size(), c.entries.size()) << c.line;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].scope, c.entries[i].scope) << c.line;
            EXPECT_EQ(got[i].numberType, c.entries[i].type) << c.line << " " << i;
            EXPECT_EQ(got[i].name, c.entries[i].name) << c.line;
            EXPECT_EQ(got[i].textValue, c.entries[i].text) << c.line;
            EXPECT_EQ(got[i].value, c.entries[i].value) << c.line;
        }
    }
}

TEST_F(UserAttributes, ValueBeforeTypeEndsTheCommand) {
    // VALUE=3 arrives while the type is still 0, so the scan stops there. TYPE=INTEGER is not
    // applied and x is not added, but the entry that INFO=version had already made stays.
    const std::string said = dispatch("ADD_GLOBAL_ATTR INFO=version VALUE=3 TYPE=INTEGER INFO=x");
    EXPECT_EQ(said, "ERROR define the parameter type before the value \n  INFO=version VALUE=3 "
                    "TYPE=INTEGER INFO=x\n");
    const std::vector<UserAttributeEntry> got = used();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "version");
    EXPECT_EQ(got[0].numberType, 0);
}

TEST_F(UserAttributes, TableHolds256AndClearsFreeEntriesOfOneOwner) {
    dispatch("CLEAR_GLOBAL_ATTR");  // before any add: nothing to do
    EXPECT_EQ(GLOBAL_SDS_ATTR[0].scope, 8421);
    // Alternating the two commands interleaves the owners: 128 rounds of two fill all 256 slots,
    // with g0 in slot 0. Clearing one owner later therefore leaves holes between the other's
    // entries.
    for (int i = 0; i < 128; i++) {
        dispatch("ADD_GLOBAL_ATTR INFO=g" + std::to_string(i) + " TYPE=SHORT VALUE=1");
        dispatch("ADD_SDS_ATTR INFO=s" + std::to_string(i) + " TYPE=SHORT VALUE=1");
    }
    EXPECT_EQ(used().size(), 256u);
    // Dropped attributes are counted, told once at the end, and fail the run.
    EXPECT_EQ(dispatch("ADD_SDS_ATTR INFO=late TYPE=SHORT VALUE=1 INFO=later VALUE=2"), "");
    // The third drop, after late and later in the command above. Each reply is empty because the
    // loss is reported later, yet the failure flag is already up.
    EXPECT_EQ(dispatch("ADD_GLOBAL_ATTR INFO=last TYPE=SHORT VALUE=1"), "");
    EXPECT_TRUE(gryvane::output_failure_seen());
    testing::internal::CaptureStdout();
    gryvane::report_dropped_attributes();
    // The second call must print nothing: the first one uses up the count, so the captured text
    // holds a single line.
    gryvane::report_dropped_attributes();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR HDF file attributes no > 256: 3 attribute(s) dropped\n");
    gryvane::clear_output_failures();
    dispatch("CLEAR_GLOBAL_ATTR");
    std::vector<UserAttributeEntry> got = used();
    ASSERT_EQ(got.size(), 128u);
    for (const UserAttributeEntry &a : got) EXPECT_EQ(a.scope, 1);
    // Freed entries are taken again, first free first.
    dispatch("ADD_SDS_ATTR INFO=late TYPE=SHORT VALUE=1");
    // Slot 0 belonged to the global g0, which shows that a freed slot can pass to the other owner.
    EXPECT_EQ(GLOBAL_SDS_ATTR[0].name, "late");
    EXPECT_EQ(GLOBAL_SDS_ATTR[0].scope, 1);
    // CLEAR_DATA leaves the table alone.
    dispatch("CLEAR_DATA");
    EXPECT_EQ(used().size(), 129u);
}

// hdp's listing with every run of blanks, tabs and line ends made one blank.
std::string hdp(const std::vector<std::string> &args) {
    ChildOptions o;
    o.args = args;
    std::string flat;
    for (char c : run_child("/usr/bin/hdp", o).out) {
        if (c == '\t' || c == '\n') c = ' ';
        // Keeps a blank if the last kept character is not one, so "a\t\n b" becomes "a b". The
        // empty test also guards back() on the first character.
        if (c != ' ' || flat.empty() || flat.back() != ' ') flat += c;
    }
    return flat;
}

TEST_F(UserAttributes, HdfExportsCarryThemUntilCleared) {
    const std::string input = test_root() + "/sel.hdf";
    write_selection_fixture(input);
    OUTPUTDIRECT = work_dir() + "/";
    dispatch("SET_INPUT_HDF_FILE " + input);
    dispatch("SELECT_SDS SDSName=\"Band_10\"");
    dispatch("ADD_GLOBAL_ATTR INFO=\"my name\" TYPE=UCHAR VALUE=\"two words\"");
    dispatch("ADD_SDS_ATTR INFO=scale TYPE=FLOAT VALUE=0.5 INFO=offset TYPE=FLOAT VALUE=10");
    // A SHORT drops the fraction, so -3.7 is written as -3. The second group gives a value without
    // a type, which leaves an entry of type 0 that the export must skip.
    dispatch("ADD_SDS_ATTR INFO=count TYPE=SHORT VALUE=-3.7 INFO=untyped VALUE=1");
    dispatch("EXPORT_RAW_SDS_TO_HDF OUTPUTSDSname=\"t box\"");
    // RAWSDS.hdf is the name the export uses when the command gives no FileName=.
    const std::string path = work_dir() + "/RAWSDS.hdf";
    std::string dump = hdp({"dumpsds", "-h", path});
    EXPECT_NE(dump.find("Variable Name = t box"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Name = scale Type = 32-bit floating point Count= 1 Value = 0.500000"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("Name = offset Type = 32-bit floating point Count= 1 Value = 10.000000"),
              std::string::npos)
        << dump;
    // The blank after -3 matters: without it, -3.7 or -30 would match too.
    EXPECT_NE(dump.find("Name = count Type = 16-bit signed integer Count= 1 Value = -3 "),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("untyped"), std::string::npos) << dump;
    // Count 9 is the length of "two words" (3 + 1 + 5), so no terminating null is stored.
    EXPECT_NE(dump.find("Name = my name Type = 8-bit signed char Count= 9 Value = two words "),
              std::string::npos)
        << dump;

    // Clears one owner and exports again under a new name; the data-set selection still holds, and
    // the global attribute must survive.
    dispatch("CLEAR_SDS_ATTR");
    dispatch("EXPORT_RAW_SDS_TO_HDF FileName=second.hdf");
    dump = hdp({"dumpsds", "-h", work_dir() + "/second.hdf"});
    EXPECT_EQ(dump.find("Name = scale"), std::string::npos) << dump;
    EXPECT_NE(dump.find("Name = my name"), std::string::npos) << dump;
    // OUTPUTDIRECT is a global, so it is emptied to keep this test's directory out of later ones.
    OUTPUTDIRECT.clear();
}

}  // namespace
