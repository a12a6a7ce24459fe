// Slice selection: sizes from the list line, default dimensions, editor texts, reading
// the editors back and the change test of "Show SDS as an image".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "content/content.h"
#include "fake_view.h"

using content_test::FakeView;

namespace {

// The tests share the globals INDEX and SAVEINDEX, so each one starts from value-initialised
// copies of both. PLOT_PARAM is not reset here; a test that depends on it sets it first.
class SliceSelectionTest : public ::testing::Test {
  protected:
    FakeView view;
    void SetUp() override {
        INDEX = SliceSelection{};
        SAVEINDEX = SavedSliceSelection{};
        gryvane::set_content_view(&view);
    }
    // The view is a member of the fixture and is destroyed with it, so it is detached before the
    // global pointer to it would dangle.
    void TearDown() override { gryvane::set_content_view(nullptr); }
    // Puts the line in the text field the selection code reads, then runs the selection as for a
    // line picked in the list.
    void select(const std::string &line) {
        view.texts[FC_text1] = line;
        HDF_readfileselectplotsel();
    }
};

// One list line and the selection it must give. Dimensions count from 0, a layer of -1 means that
// no dimension is left for it, and editors holds one text per dimension.
struct DefaultCase {
    const char *line;
    int rank, width, height, layer;
    std::vector<std::string> editors;
};

TEST_F(SliceSelectionTest, DefaultDimensionsAndEditorTextsFromTheListLine) {
    const DefaultCase cases[] = {
        {" 1: ( 2030 x 1354) swath", 2, 1, 0, -1, {"Height", "Width"}},
        {" 2: (   16 x 2030 x 1354) cube", 3, 2, 1, 0, {"16", "Height", "Width"}},
        {" 3: (    4 x  100 x  150) int16_3d", 3, 2, 1, 0, {"4", "Height", "Width"}},
        // Equal largest sizes: the first is the width candidate, the higher-numbered wins.
        {" 4: (  100 x  100 x    3) square", 3, 1, 0, 2, {"Height", "Width", "3"}},
        // Rank 4: reading the editors gives the layer to the first free dimension.
        {" 5: (    3 x   10 x   20 x    2) four", 4, 2, 1, 0, {"3", "Height", "Width", "2"}},
        // One dimension: width and height are the same, its editor reads "Wrong".
        {" 6: (    5) line", 1, 0, 0, -1, {"Wrong"}},
        {" 7:[VD] (   12 x    3) table : field", 2, 1, 0, -1, {"Height", "Width"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Both resets keep the cases independent: equal sizes keep the earlier positions and
        // toggles, and a number left in an editor can survive a new selection.
        INDEX = SliceSelection{};
        view.texts.clear();
        select(c.line);
        EXPECT_EQ(INDEX.rank, c.rank);
        EXPECT_EQ(INDEX.widthDim, c.width);
        EXPECT_EQ(INDEX.heightDim, c.height);
        EXPECT_EQ(INDEX.layerDim, c.layer);
        EXPECT_EQ(view.editors(c.rank), c.editors);
        // The six editors are not numbered in one run: dimensions 0 to 3 sit at FC_text16 + 0 to
        // 3, dimensions 4 and 5 at + 5 and + 6. Only those below the rank are mapped.
        for (int d = 0; d < 6; ++d) EXPECT_EQ(view.mapped[FC_text16 + (d < 4 ? d : d + 1)], d < c.rank);
        EXPECT_EQ(view.labels[FC_label34],
                  "Multidimensional SDS: layer selection (layer index, or * for all)");
        // Width and height each have six toggles in a row, with exactly one set per group. For the
        // one-dimensional line both groups have dimension 0 set.
        for (int d = 0; d < 6; ++d) {
            EXPECT_EQ(view.toggles[FC_toggleButton8 + d], d == c.width);
            EXPECT_EQ(view.toggles[FC_toggleButton14 + d], d == c.height);
        }
    }
}

TEST_F(SliceSelectionTest, OneDimensionClearsThePlotFlags) {
    // Both flags start at 1, so the zeros expected below can only come from the selection.
    PLOT_PARAM.xFromData = PLOT_PARAM.yFromData = 1;
    select(" 1: (    5) line");
    EXPECT_EQ(PLOT_PARAM.dataDim, 0);
    EXPECT_EQ(PLOT_PARAM.xIndex[0], 1);
    EXPECT_EQ(PLOT_PARAM.yIndex[0], 1);
    EXPECT_EQ(PLOT_PARAM.xFromData, 0);
    EXPECT_EQ(PLOT_PARAM.yFromData, 0);
}

TEST_F(SliceSelectionTest, TextWithoutParenthesesLeavesTheSelection) {
    select(" 1: (  200 x  300) image");
    const SliceSelection before = INDEX;
    select("no sizes here");
    select("open ( but never closed");
    // Comparing the bytes covers all fields at once: neither the line without parentheses nor the
    // one left open may change the 200 x 300 selection.
    EXPECT_EQ(0, std::memcmp(&before, &INDEX, sizeof INDEX));
}

TEST_F(SliceSelectionTest, SameSizesKeepTheUsersPositionsAndToggles) {
    select(" 2: (   16 x 2030 x 1354) cube");
    view.type(0, "7");
    set_togh(0);  // dimension 0 becomes the height: dimension 1 takes the layer
    EXPECT_EQ(INDEX.heightDim, 0);
    // The sizes equal those of the line before, so height 0 stays; with fresh defaults it would be
    // dimension 1. The typed 7 is gone, because editor 0 now names the height.
    select(" 3: (   16 x 2030 x 1354) other");
    EXPECT_EQ(INDEX.heightDim, 0);
    EXPECT_EQ(INDEX.widthDim, 2);
    EXPECT_EQ(view.editors(3), (std::vector<std::string>{"Height", "2030", "Width"}));
}

TEST_F(SliceSelectionTest, NumberTypedForAnEarlierDataSetIsKept) {
    select(" 1: (   16 x 2030 x 1354) cube");
    view.type(0, "5");
    // Other sizes bring the default dimensions back, but the text 5 stays in the layer editor. It
    // also fits the new size 12, so reading it gives position 5.
    select(" 2: (   12 x  400 x  500) another");
    EXPECT_EQ(view.editors(3), (std::vector<std::string>{"5", "Height", "Width"}));
    get_sizeeditors();
    EXPECT_EQ(INDEX.dimIndex[0], 5);
}

// Texts typed into the editors, the positions read from them, and the texts after a refresh. A
// positive position is a layer counted from 1, the negative size means all layers, and 0 stands
// for text that gives no position and is shown as "*".
struct ReadCase {
    std::vector<std::string> typed;
    std::vector<int> positions;
    int layer;
    int messages;
    std::vector<std::string> rewritten;
};

TEST_F(SliceSelectionTest, ReadingTheEditors) {
    const ReadCase cases[] = {
        {{"3", "Height", "Width"}, {3, 100, 150}, 0, 0, {"3", "Height", "Width"}},
        {{"*", "Height", "Width"}, {-4, 100, 150}, 0, 0, {"*", "Height", "Width"}},
        {{"99", "Height", "Width"}, {4, 100, 150}, 0, 0, {"4", "Height", "Width"}},
        {{"abc", "Height", "Width"}, {0, 100, 150}, 0, 0, {"*", "Height", "Width"}},
        {{"-2", "Height", "Width"}, {0, 100, 150}, 0, 0, {"*", "Height", "Width"}},
        {{"  2 trailing", "Height", "Width"}, {2, 100, 150}, 0, 0, {"2", "Height", "Width"}},
        // "*" typed in two editors: one message, the second takes position 1.
        {{"*", "*", "Width"}, {-4, 100, 150}, 0, 1, {"*", "Height", "Width"}},
    };
    for (const auto &c : cases) {
        select(" 1: (    4 x  100 x  150) cube");
        // All three editors are typed anew, since selecting the same sizes again keeps what the
        // previous case left.
        for (size_t d = 0; d < c.typed.size(); ++d) view.type(int(d), c.typed[d]);
        testing::internal::CaptureStdout();
        get_sizeeditors();
        refresh_sizeeditors();
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(c.typed[0] + "|" + c.typed[1] + " out=" + out);
        for (size_t d = 0; d < c.positions.size(); ++d) EXPECT_EQ(INDEX.dimIndex[d], c.positions[d]);
        EXPECT_EQ(INDEX.layerDim, c.layer);
        // Counts the message in the captured output; the search resumes one character after each
        // find, so a repeated message would be counted too.
        size_t count = 0;
        for (size_t p = out.find("Only one (*) index is allowed!"); p != std::string::npos;
             p = out.find("Only one (*) index is allowed!", p + 1))
            ++count;
        EXPECT_EQ(int(count), c.messages);
        EXPECT_EQ(view.editors(3), c.rewritten);
    }
}

TEST_F(SliceSelectionTest, HeightToggleOnTheWidthDimensionShowsWrong) {
    select(" 1: (    4 x  100 x  150) cube");
    // Dimension 2 is already the default width as the largest size, 150, so width and height now
    // share it.
    set_togh(2);
    EXPECT_EQ(INDEX.widthDim, 2);
    EXPECT_EQ(INDEX.heightDim, 2);
    // The former height dimension shows its size; the shared one "Wrong".
    EXPECT_EQ(view.editors(3), (std::vector<std::string>{"4", "100", "Wrong"}));
    EXPECT_TRUE(view.toggles[FC_toggleButton16]);
    EXPECT_FALSE(view.toggles[FC_toggleButton15]);
}

TEST_F(SliceSelectionTest, PositionAboveTheSizeIsLowered) {
    select(" 1: (    1 x  100 x  150) one layer");
    // The layer dimension has size 1, so a typed 2 is lowered to 1, the highest valid position.
    view.type(0, "2");
    get_sizeeditors();
    EXPECT_EQ(INDEX.dimIndex[0], 1);
}

TEST_F(SliceSelectionTest, HiddenWindowLeavesTheSelectionAlone) {
    select(" 1: (    4 x  100 x  150) cube");
    view.type(0, "2");
    view.isShown = false;
    const SliceSelection before = INDEX;
    // With the window hidden the call returns 1 and the typed 2 never reaches INDEX.
    EXPECT_EQ(get_sizeeditors(), 1);
    EXPECT_EQ(0, std::memcmp(&before, &INDEX, sizeof INDEX));
}

TEST_F(SliceSelectionTest, ChangeTestSeesEveryFieldAndRecordsTheNewSelection) {
    select(" 1: (    4 x  100 x  150) cube");
    get_sizeeditors();
    // SAVEINDEX starts empty, so the first test reports a change. It also records the selection,
    // which is why the same call right after it returns 0.
    EXPECT_EQ(testlastindex(), 1);
    EXPECT_EQ(testlastindex(), 0);
    view.type(0, "2");
    get_sizeeditors();
    EXPECT_EQ(testlastindex(), 1);
    EXPECT_EQ(testlastindex(), 0);
    // Moves the width from dimension 2 to 1; this must count as a change without the editors being
    // read again.
    set_togw(1);
    EXPECT_EQ(testlastindex(), 1);
}

// Uses no fixture and no view: the texts come from INDEX alone, which is filled by hand here.
TEST(SliceEditorTexts, TextsAfterAChangeAndAfterARead) {
    INDEX = SliceSelection{};
    INDEX.rank = 4;
    INDEX.widthDim = 3;
    INDEX.heightDim = 2;
    INDEX.layerDim = 0;
    const int sizes[4] = {7, 9, 100, 200};
    for (int d = 0; d < 4; ++d) INDEX.dimSize[d] = sizes[d];
    // The two functions differ only for position 0: set_indextex gives the size, such as 7, and
    // set_indextexuser gives "*". A negative position reads "*" in both, a positive one its
    // number.
    struct Case {
        int pos0, pos1;
        const char *tex0, *tex1, *user0, *user1;
    } cases[] = {
        {0, 0, "7", "9", "*", "*"},
        {-7, 3, "*", "3", "*", "3"},
        {5, 0, "5", "9", "5", "*"},
    };
    for (const auto &c : cases) {
        INDEX.dimIndex[0] = c.pos0;
        INDEX.dimIndex[1] = c.pos1;
        EXPECT_STREQ(set_indextex(0), c.tex0);
        EXPECT_STREQ(set_indextex(1), c.tex1);
        EXPECT_STREQ(set_indextexuser(0), c.user0);
        EXPECT_STREQ(set_indextexuser(1), c.user1);
    }
    EXPECT_STREQ(set_indextex(3), "Width");
    EXPECT_STREQ(set_indextexuser(2), "Height");
    // Rank 2 or less: every other dimension reads "1".
    INDEX.rank = 2;
    // Position 5 from the last case is still stored for dimension 0, yet the rank takes
    // precedence.
    EXPECT_STREQ(set_indextex(0), "1");
}

}  // namespace
