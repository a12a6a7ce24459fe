// The colour link of the sibling image-processing program (nothing in the program opens it).
#pragma once

#include "photometer/frame.h"

#include <X11/Intrinsic.h>

#include <cstdint>

// The colour state received from the sibling.
struct NetColors {
    int32_t cells_in_use;
    int32_t allocated_count;
    int32_t allocated[256];
    uint8_t pixel_map[256];
    int32_t cell_count;
    TrameColor cells[256];
    int32_t graphic_count;
    TrameColor graphic[16];
    unsigned long graphic_pixels[16];
    int32_t tables_present;
    int32_t table_top;
    uint16_t tables[4][256];
};
extern NetColors NET_COLORS;
extern XtInputId main_sock_id;

// The sibling's address: a decimal port text and a host name.
struct SiblingEndpoint {
    char port[16];
    char host[256];
};

// Connects `main_socket` to the sibling and listens to it; 1 when connected.
int to_server_connection(void *ignored, const SiblingEndpoint *endpoint);
void QIMOread_network_stream(XtPointer client, int *source, XtInputId *id);
void QIMOanal_network_stream(TrameRecord *frame);
void Get_mainwindow_Qimo_colors();
void Set_mainwindow_colorsnet();
int Local_Read_client_socket_accept(XtPointer client, int *source, XtInputId *id);
int Local_listen_server_socket_accept();
