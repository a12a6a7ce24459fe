// The hand-over hooks: each leaves the caller's buffers as they were, makes no file and
// prints nothing; those that return give back their first argument; a tap sees copies.
#include "workspace_fixture.h"

#include <map>

using namespace gryvane_test;
using workspace_test::WorkspaceTest;

namespace {

// Calls the hand-over hooks through one shared function and checks them from two sides. One test
// compares the canary buffers, two directories and standard output before and after the calls. The
// other installs a recorder in the global workspace::hook_tap, then overwrites two buffers to see
// what the recorder kept. The recorder's checks pick calls by position, so they depend on the
// order in which call_every_hook makes them.
class WorkspaceHooks : public WorkspaceTest {};

// Every hook called once on canary buffers.
struct Canaries {
    unsigned char values[64];
    char name[16] = "plane name";
    unsigned short red[256];
    int r = 77, g = 78, b = 79;
    double edges[4][3], parameters[16];
    int ranks[8], colours[8];
    float xs[4] = {1, 2, 3, 4}, ys[4] = {5, 6, 7, 8};
    float *px = xs, *py = ys;
    int count = 4;
    Canaries() {
        for (int i = 0; i < 64; ++i) values[i] = uint8_t(0xA0 + i);
        // Multiplying by 257 puts the index in both bytes: 1 gives 0x0101 and 255 gives 65535, the
        // largest value that fits.
        for (int i = 0; i < 256; ++i) red[i] = uint16_t(i * 257);
        // The flat index splits into row i / 3 and column i % 3, so i = 5 puts 5.25 in
        // edges[1][2].
        for (int i = 0; i < 12; ++i) edges[i / 3][i % 3] = i + 0.25;
        for (int i = 0; i < 16; ++i) parameters[i] = -i;
        for (int i = 0; i < 8; ++i) ranks[i] = i, colours[i] = 15 - i;
    }
    // Joins the fields one at a time, so padding between them stays out of the comparison. The
    // pointers px and py are left out too, and the test compares px with xs by itself. A new
    // buffer is watched once it is added here.
    std::string bytes() const {
        std::string all;
        auto add = [&all](const void *p, size_t n) {
            all.append(static_cast<const char *>(p), n);
        };
        add(values, sizeof values), add(name, sizeof name), add(red, sizeof red);
        add(&r, sizeof r), add(&g, sizeof g), add(&b, sizeof b);
        add(edges, sizeof edges), add(parameters, sizeof parameters);
        add(ranks, sizeof ranks), add(colours, sizeof colours);
        add(xs, sizeof xs), add(ys, sizeof ys), add(&count, sizeof count);
        return all;
    }
};

// Makes 14 calls, and the tap test finds them by index: 0 and 1 are the two drops, 5 the
// projection, 7 the new project. Adding or moving a call means changing those numbers as well.
void call_every_hook(Canaries &c, std::map<std::string, std::string> *returns) {
    // 4 x 8 elements of the two-byte type 22 take 64 bytes, exactly the size of values.
    DROP_DATA_TO_ZELMAR(2, 5, 1, 22, 10, 20, 4, 8, 4, 8, c.values, c.name);
    drop_image_to_zelmar(-1, 0, 0, 8, 8, c.values, 1, c.red);
    get_dravost_view_planes(&c.r, &c.g, &c.b);
    send_enhance(1, 0, 0, 100, 100, 0, 0, 0, 0, 255);
    send_clear_area(0, 0, 0, 100, 100, 3);
    set_projection_from_geometry(0, 0, 100, 100, 1, c.edges[0], c.edges[1], c.edges[2],
                                 c.edges[3], c.parameters);
    send_world_map2(0, 1, 1, c.ranks, 2, 3, c.colours);
    send_new_project(c.name, 1, 2, 0, 0, 0, 0);
    Zel_geteditorboxfromzelmar();
    (*returns)["send_ack_dravost_block"] = std::to_string(send_ack_dravost_block(-4));
    (*returns)["Plot_set_domain"] = std::to_string(Plot_set_domain(3));
    (*returns)["draw_MODIS_spot2"] = std::to_string(draw_MODIS_spot2(12));
    // The address of the canaries serves as a picture pointer. It points to no real XImage, so the
    // test relies on the hook handing it back without using its fields.
    XImage *picture = reinterpret_cast<XImage *>(&c);
    (*returns)["Draw_histo_set_stretch"] = Draw_histo_set_stretch(picture) == picture ? "same" : "other";
    (*returns)["Contour_smooth_curves"] =
        Contour_smooth_curves(&c.px, &c.py, &c.count) == &c.px ? "same" : "other";
}

struct Recorder : workspace::HookTap {
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    void called(const std::string &hook, const std::vector<std::string> &args) override {
        calls.push_back({hook, args});
    }
};

TEST_F(WorkspaceHooks, HooksTouchNothingAndReturnTheirFirstArgument) {
    Canaries c;
    const std::string before = c.bytes();
    const std::vector<std::string> rootBefore = list_directory(test_root());
    const std::vector<std::string> workBefore = list_directory(work_dir());
    StdoutCapture out;
    std::map<std::string, std::string> returns;
    call_every_hook(c, &returns);
    EXPECT_EQ(out.finish(), "");
    EXPECT_EQ(c.bytes(), before);
    EXPECT_EQ(c.px, c.xs);
    EXPECT_EQ(c.r, 77) << "the view-plane query writes nothing";
    EXPECT_EQ(list_directory(test_root()), rootBefore);
    EXPECT_EQ(list_directory(work_dir()), workBefore);
    EXPECT_EQ(returns, (std::map<std::string, std::string>{{"send_ack_dravost_block", "-4"},
                                                           {"Plot_set_domain", "3"},
                                                           {"draw_MODIS_spot2", "12"},
                                                           {"Draw_histo_set_stretch", "same"},
                                                           {"Contour_smooth_curves", "same"}}));
}

TEST_F(WorkspaceHooks, TheTapGetsCopiesOfEveryCall) {
    Recorder tap;
    // The global now points at a local object, so it has to be cleared before this test returns.
    workspace::hook_tap = &tap;
    Canaries c;
    std::map<std::string, std::string> returns;
    call_every_hook(c, &returns);
    // The caller frees its buffers right after a call: the tap kept its own copies.
    std::memset(c.values, 0, sizeof c.values);
    std::strcpy(c.name, "gone");
    // Cleared ahead of the first ASSERT, which returns at once on failure and would otherwise
    // leave the global pointing at a dead recorder.
    workspace::hook_tap = nullptr;
    ASSERT_EQ(tap.calls.size(), 14u);
    EXPECT_EQ(tap.calls[0].first, "DROP_DATA_TO_ZELMAR");
    const std::string values = tap.calls[0].second.at(10);
    ASSERT_EQ(values.size(), 64u);
    // A plain char may be signed, so the byte goes through uint8_t before it is compared with 223.
    EXPECT_EQ(uint8_t(values[63]), 0xA0 + 63);
    EXPECT_EQ(tap.calls[0].second.at(11), "plane name");
    // All 256 red entries of two bytes arrive, 512 in total, so the zero bytes of red[0] did not
    // end the copy.
    EXPECT_EQ(tap.calls[1].second.at(7).size(), 512u);
    EXPECT_EQ(tap.calls[7].first, "send_new_project");
    EXPECT_EQ(tap.calls[7].second.at(0), "plane name");
    EXPECT_EQ(tap.calls[5].second.at(9).size(), 16 * sizeof(double));
}

}  // namespace
