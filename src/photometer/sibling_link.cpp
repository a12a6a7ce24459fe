// The colour link of the sibling image-processing program: its colour cells and tables
// arrive over the frame protocol and are installed in the display's colour state; its stop
// frame ends the program. Nothing in the program opens the link.
#include "photometer/sibling_link.h"

#include "photometer/connection.h"
#include "photometer/frame.h"

#include "app/display.h"
#include "app/display_logic.h"
#include "app/forms.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Carries a sibling program's colours into the display by two routes, both reading frames from
// main_socket, which to_server_connection sets. With an Xt context, an input callback reads frames
// as they arrive and writes a frame 18 straight into COLORMAP and graphic_colors, while a frame
// 102 ends the program. The other route is explicit: Get_mainwindow_Qimo_colors reads a frame 11
// and then a frame 18 into NET_COLORS, and Set_mainwindow_colorsnet copies them to the display, so
// they must run in that order.
NetColors NET_COLORS = {};
XtInputId main_sock_id = 0;

namespace {

// Gives the number of elements that may be copied: 0 for a wrong type, missing data or negative
// count, otherwise the count cut to the room at the destination. An item of 300 cells with
// capacity 256 yields 256.
int count_of(const TrameItem &item, int type, int capacity) {
    if (item.type != type || !item.data || item.count < 0) return 0;
    return std::min(item.count, capacity);
}

XColor x_colour(const TrameColor &c) {
    XColor x{};
    x.pixel = c.pixel;
    x.red = c.red;
    x.green = c.green;
    x.blue = c.blue;
    x.flags = c.flags;
    return x;
}

// The four colour tables ride as items 3 to 6 of a frame 18, all of 256 16-bit values.
bool has_tables(const TrameRecord &f) {
    // Item 6 is the last table, so at least seven items are needed. A frame of four to six items
    // therefore counts as short, while one of three or fewer simply carries no tables.
    if (f.count < 7) return false;
    for (int k = 3; k < 7; ++k)
        if (f.items[k].type != 3 || !f.items[k].data || f.items[k].count < 256) return false;
    return true;
}

// Tables announced but short: the whole frame is left alone.
bool short_tables(const TrameRecord &f) { return f.count > 3 && !has_tables(f); }

// Stores all 256 base colours, including those the last frame did not touch. Only a writable
// colormap accepts XStoreColors, hence the conditions.
void store_private_cells() {
    if (IsDefaultPseudo() && SCREEN_DEF.workColormap && display)
        XStoreColors(display, SCREEN_DEF.workColormap, COLORMAP.baseColors, 256);
}

// Each item is optional, and whatever a frame leaves out keeps its earlier value in NET_COLORS.
void read_colour_state(const TrameRecord &f) {
    NetColors &n = NET_COLORS;
    if (f.count > 0 && count_of(f.items[0], 1, 1)) n.cells_in_use = static_cast<const int32_t *>(f.items[0].data)[0];
    if (f.count > 1) {
        n.allocated_count = count_of(f.items[1], 1, 256);
        std::memcpy(n.allocated, f.items[1].data, sizeof(int32_t) * size_t(n.allocated_count));
    }
    if (f.count > 2) {
        // A map shorter than 256 bytes replaces only the start of pixel_map; the rest stays as it
        // was.
        const int bytes = count_of(f.items[2], 0, 256);
        std::memcpy(n.pixel_map, f.items[2].data, size_t(bytes));
    }
}

void read_colour_cells(const TrameRecord &f) {
    NetColors &n = NET_COLORS;
    if (f.count > 1) {
        n.cell_count = count_of(f.items[1], 4, 256);
        std::memcpy(n.cells, f.items[1].data, sizeof(TrameColor) * size_t(n.cell_count));
    }
    if (f.count > 2) {
        n.graphic_count = count_of(f.items[2], 4, 16);
        std::memcpy(n.graphic, f.items[2].data, sizeof(TrameColor) * size_t(n.graphic_count));
        for (int k = 0; k < n.graphic_count; ++k) n.graphic_pixels[k] = n.graphic[k].pixel;
    }
    // Set anew by each frame read here, so that tables from an earlier frame are not applied along
    // with newer cells.
    n.tables_present = has_tables(f) ? 1 : 0;
    if (n.tables_present) {
        // has_tables guarantees at least 256 values, so this comes out as 255, the last index.
        n.table_top = std::min(f.items[3].count, 256) - 1;
        for (int t = 0; t < 4; ++t) std::memcpy(n.tables[t], f.items[3 + t].data, sizeof n.tables[t]);
    }
}

[[noreturn]] void unexpected() {
    std::printf("Qimo Unexpected datatype !!\n");
    std::fflush(stdout);
    close_socket(main_socket);
    main_socket = -1;
    std::exit(-1);
}

}  // namespace

// The port passes through htons, but the result of get_ip is stored unchanged, so it has to be in
// network byte order already. A failed connect closes the socket and puts main_socket back to -1.
int to_server_connection(void *, const SiblingEndpoint *endpoint) {
    test_my_computer_data_type_foreign();
    const uint16_t port = htons(uint16_t(std::atoi(endpoint->port)));
    const int32_t address = get_ip(endpoint->host);
    main_socket = socket(AF_INET, SOCK_STREAM, 0);
    if (main_socket < 0) {
        std::printf("Server socket error\n");
        std::fflush(stdout);
        return 0;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = port;
    peer.sin_addr.s_addr = uint32_t(address);
    if (connect(main_socket, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        std::printf("Bind connect error\n");
        std::fflush(stdout);
        close(main_socket);
        main_socket = -1;
        return 0;
    }
    // Without an application context no callback is registered; the function still returns 1, and
    // frames must then be read by explicit calls.
    if (UxAppContext)
        main_sock_id = XtAppAddInput(UxAppContext, main_socket, reinterpret_cast<XtPointer>(XtInputReadMask),
                                     QIMOread_network_stream, nullptr);
    return 1;
}

// Handles one frame per call. The frame is freed whether or not the read succeeded, which is why
// it is initialised first.
void QIMOread_network_stream(XtPointer, int *, XtInputId *) {
    TrameRecord frame;
    init_trame(&frame);
    if (read_trame(main_socket, &frame)) QIMOanal_network_stream(&frame);
    free_trame(&frame);
}

void QIMOanal_network_stream(TrameRecord *frame) {
    if (frame->command == 18) {
        // Leaving before anything is written keeps the cells and tables on display from coming
        // from different frames.
        if (short_tables(*frame)) return;
        const int cells = frame->count > 1 ? count_of(frame->items[1], 4, 256) : 0;
        const auto *c = cells ? static_cast<const TrameColor *>(frame->items[1].data) : nullptr;
        for (int k = 0; k < cells; ++k) COLORMAP.tableColors[k] = COLORMAP.baseColors[k] = x_colour(c[k]);
        const int graphics = frame->count > 2 ? count_of(frame->items[2], 4, 16) : 0;
        const auto *g = graphics ? static_cast<const TrameColor *>(frame->items[2].data) : nullptr;
        for (int k = 0; k < graphics; ++k) graphic_colors[k] = x_colour(g[k]);
        store_private_cells();
        // Item 3 has to be present and complete but is not installed; items 4, 5 and 6 become the
        // red, green and blue tables.
        if (has_tables(*frame)) {
            std::memcpy(COLORMAP.lutRed, frame->items[4].data, sizeof COLORMAP.lutRed);
            std::memcpy(COLORMAP.lutGreen, frame->items[5].data, sizeof COLORMAP.lutGreen);
            std::memcpy(COLORMAP.lutBlue, frame->items[6].data, sizeof COLORMAP.lutBlue);
            load_lut_on_window(COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue);
        }
    } else if (frame->command == 102) {
        // The callback is removed before the socket closes, otherwise Xt would go on watching a
        // dead descriptor.
        if (main_sock_id) XtRemoveInput(main_sock_id);
        main_sock_id = 0;
        close_socket(main_socket);
        main_socket = -1;
        Send_killuserserver();
        std::exit(-1);
    }
}

// Reads two frames in a row. If the first is absent or not a frame 11, it returns with NET_COLORS
// untouched; once a frame 11 is accepted, anything but a frame 18 next ends the program.
void Get_mainwindow_Qimo_colors() {
    TrameRecord frame;
    init_trame(&frame);
    if (!read_trame(main_socket, &frame)) return;
    if (frame.command != 11) {
        free_trame(&frame);
        return;
    }
    read_colour_state(frame);
    free_trame(&frame);
    init_trame(&frame);
    if (!read_trame(main_socket, &frame) || frame.command != 18) {
        free_trame(&frame);
        unexpected();
    }
    if (!short_tables(frame)) read_colour_cells(frame);
    free_trame(&frame);
}

// The counts in NET_COLORS were clamped when read, so the loops stay within its arrays. The cells
// are copied before store_private_cells, which sends baseColors to the server.
void Set_mainwindow_colorsnet() {
    const NetColors &n = NET_COLORS;
    INITC.privateCells = 0;
    INITC.mainColorsSet = 1;
    COLORMAP.cellsInUse = n.cells_in_use;
    WINDOW_STACK_COLOR.ownedCellCount = n.cells_in_use;
    for (int k = 0; k < n.allocated_count; ++k) COLORMAP.cellList[k] = n.allocated[k];
    for (int k = 0; k < 256; ++k) COLORMAP.pixelMap[k] = n.pixel_map[k];
    for (int k = 0; k < n.cell_count; ++k) COLORMAP.baseColors[k] = x_colour(n.cells[k]);
    for (int k = 0; k < n.graphic_count; ++k) graphic_colors[k] = x_colour(n.graphic[k]);
    if (n.tables_present) {
        // tables[0] is frame item 3, so red, green and blue start at index 1.
        std::memcpy(COLORMAP.lutRed, n.tables[1], sizeof COLORMAP.lutRed);
        std::memcpy(COLORMAP.lutGreen, n.tables[2], sizeof COLORMAP.lutGreen);
        std::memcpy(COLORMAP.lutBlue, n.tables[3], sizeof COLORMAP.lutBlue);
    }
    store_private_cells();
    for (int k = 0; k < n.graphic_count; ++k) RGB[k].pixel = n.graphic_pixels[k];
    if (n.tables_present) load_lut_on_window(COLORMAP.lutRed, COLORMAP.lutGreen, COLORMAP.lutBlue);
}

// Takes one frame off the socket and discards it; the result is 1 in every case.
int Local_Read_client_socket_accept(XtPointer, int *source, XtInputId *) {
    TrameRecord frame;
    init_trame(&frame);
    if (source && read_trame(*source, &frame)) free_trame(&frame);
    return 1;
}

int Local_listen_server_socket_accept() { return 1; }
