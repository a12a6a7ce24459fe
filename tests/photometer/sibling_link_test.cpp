// The sibling's colour link against a fake sibling of the test's own on 127.0.0.1: the colour
// state of frames 11 and 18 with their capacities, a short frame 18, and the stop frame.
#include <gtest/gtest.h>

#include "photometer_support.h"
#include "photometer/frame.h"
#include "photometer/sibling_link.h"

#include "app/display.h"
#include "support/child.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace photometer_test;

namespace {

// The type goes with the buffer: in these frames 0 is used for bytes, 1 for int32_t, 3 for int16_t
// and 4 for TrameColor. Only the pointer is stored, so the buffer must outlive the item.
TrameItem item(int type, int count, void *data) {
    TrameItem i{};
    i.type = int8_t(type);
    i.count = count;
    i.data = data;
    return i;
}

// Listens on 127.0.0.1 and, once the link connects, sends the given frames.
class FakeSibling {
  public:
    // The socket already listens when the constructor returns, so a client may connect at once,
    // even before the thread reaches accept().
    explicit FakeSibling(std::vector<TrameRecord> frames) : frames_(std::move(frames)) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one and getsockname() reads it back.
        // Parallel runs don't collide on a fixed number.
        bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listen_, 1);
        socklen_t n = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n);
        port_ = ntohs(a.sin_port);
        // The thread starts last because it uses listen_ and frames_, which must be set by then.
        thread_ = std::thread([this] {
            const int s = accept(listen_, nullptr, nullptr);
            for (TrameRecord &f : frames_) send_trame(s, &f);
            // The connection stays open a little after the last frame, so the reader isn't met by
            // a closed socket while it is still at work.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            close(s);
        });
    }
    // The join waits until the thread has served one client, so a test has to connect to the
    // endpoint. The listening socket is closed only after that, as accept() uses it.
    ~FakeSibling() {
        thread_.join();
        close(listen_);
    }
    SiblingEndpoint endpoint() const {
        SiblingEndpoint e{};
        std::snprintf(e.port, sizeof e.port, "%d", port_);
        std::snprintf(e.host, sizeof e.host, "127.0.0.1");
        return e;
    }

  private:
    std::vector<TrameRecord> frames_;
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

using SiblingLink = BrowserTest;

}  // namespace

TEST_F(SiblingLink, ColourStateOfFramesElevenAndEighteen) {
    reset_browser_state();
    int32_t inUse = 200;
    // The values run from 1 to 300, so entry 255 holds 256, the last one that fits.
    std::vector<int32_t> allocated(300);
    for (int k = 0; k < 300; ++k) allocated[size_t(k)] = k + 1;
    std::vector<char> pixelMap(256, 7);
    std::vector<TrameColor> cells(300), graphics(20);
    for (int k = 0; k < 300; ++k) cells[size_t(k)] = TrameColor{uint32_t(k), uint16_t(k), 0, 0, 7, 0};
    // Pixel values start at 100, so the last of the 16 kept entries, number 15, must be 115.
    for (int k = 0; k < 20; ++k) graphics[size_t(k)] = TrameColor{uint32_t(100 + k), 0, uint16_t(k), 0, 7, 0};
    std::vector<int16_t> tables[4];
    for (int t = 0; t < 4; ++t) tables[t].assign(256, int16_t(t * 10));
    TrameRecord eleven;
    init_trame(&eleven);
    eleven.command = 11;
    eleven.count = 3;
    eleven.items[0] = item(1, 1, &inUse);
    eleven.items[1] = item(1, 300, allocated.data());
    eleven.items[2] = item(0, 256, pixelMap.data());
    TrameRecord eighteen;
    init_trame(&eighteen);
    eighteen.command = 18;
    eighteen.count = 7;
    eighteen.items[0] = item(1, 1, &inUse);
    eighteen.items[1] = item(4, 300, cells.data());
    eighteen.items[2] = item(4, 20, graphics.data());
    // The four tables take items 3 to 6, after the count, the cells and the graphics, which makes
    // the 7 items. Table t is filled with t * 10, hence 30 in table 3.
    for (int t = 0; t < 4; ++t) eighteen.items[3 + t] = item(3, 256, tables[t].data());

    // Declared after the buffers, the sibling is destroyed before them, so its thread has ended
    // when they are freed.
    FakeSibling sibling({eleven, eighteen});
    const SiblingEndpoint e = sibling.endpoint();
    ASSERT_EQ(to_server_connection(nullptr, &e), 1);
    Get_mainwindow_Qimo_colors();
    EXPECT_EQ(NET_COLORS.cells_in_use, 200);
    EXPECT_EQ(NET_COLORS.allocated_count, 256) << "at most 256 allocated cells";
    EXPECT_EQ(NET_COLORS.allocated[255], 256);
    EXPECT_EQ(NET_COLORS.pixel_map[10], 7);
    EXPECT_EQ(NET_COLORS.cell_count, 256) << "300 cells: 256 installed";
    EXPECT_EQ(NET_COLORS.cells[255].red, 255);
    EXPECT_EQ(NET_COLORS.graphic_count, 16);
    EXPECT_EQ(NET_COLORS.graphic_pixels[15], 115u);
    EXPECT_EQ(NET_COLORS.tables_present, 1);
    // The tables have 256 entries, so the top is the last index, 255.
    EXPECT_EQ(NET_COLORS.table_top, 255);
    EXPECT_EQ(NET_COLORS.tables[3][0], 30);
    close(main_socket);
    // The descriptor is global, and its number may be reused after the close, so it is marked as
    // unused.
    main_socket = -1;
}

TEST_F(SiblingLink, ShortTablesAreIgnoredAndTheStopFrameEndsTheProgram) {
    reset_browser_state();
    const uint16_t before = COLORMAP.lutRed[3];
    std::vector<TrameColor> cells(4, TrameColor{1, 2, 3, 4, 7, 0});
    std::vector<int16_t> shortTable(10, 99);
    int32_t zero = 0;
    TrameRecord f;
    init_trame(&f);
    f.command = 18;
    f.count = 5;
    f.items[0] = item(1, 1, &zero);
    f.items[1] = item(4, 4, cells.data());
    f.items[2] = item(4, 0, nullptr);
    // Only 10 entries, against the 256 of a full table. The cells in the same frame are well
    // formed, so the checks below show that the whole frame is dropped and not just its tables.
    f.items[3] = item(3, 10, shortTable.data());
    f.items[4] = item(3, 10, shortTable.data());
    const XColor kept = COLORMAP.baseColors[0];
    QIMOanal_network_stream(&f);
    EXPECT_EQ(COLORMAP.baseColors[0].red, kept.red) << "the frame with short tables changes nothing";
    EXPECT_EQ(COLORMAP.lutRed[3], before);

    // The stop frame ends the process, so it runs in a child. A call that came back would end with
    // 0 instead of 255.
    const gryvane_test::ChildResult stop = gryvane_test::run_function([] {
        TrameRecord s;
        init_trame(&s);
        s.command = 102;
        QIMOanal_network_stream(&s);
        return 0;
    });
    EXPECT_EQ(stop.exitStatus, 255);
}
