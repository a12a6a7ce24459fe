// User RGB records that the geolocation, the enhancement panel and the exports read as
// well as the user RGB windows: the composite slots and the current and frozen slot.
#pragma once

#include <cstdint>

typedef struct _WidgetRec *Widget;

// One user RGB composite slot. Per-channel fields are red, green, blue; the pairs of one
// channel come before the next channel's.
struct UserRgbRecord {
    int32_t linear;           // 1 linear stretch, 0 logarithmic
    int32_t slice[3];         // 0-based slice along the layer dimension
    int32_t complement[3];    // non-zero: 255 minus the stretched byte
    double used[3][2];        // range of the last build (automatic ranges only)
    double user[3][2];        // user range; equal bounds mean automatic
    int32_t histo_width;      // histogram drawing size, the same in every slot
    int32_t histo_height;
    int32_t histo_bins;
    int32_t number_type;      // HDF number type of the red slice of the last build
    unsigned long histo_pixmap[3];  // X pixmaps, 0 when none
    char *sds_text[3];        // owned copy of the channel's content-list line, null: none
    int32_t list_line[3];     // content-list line of each channel's data set
    int32_t width_dim[3];
    int32_t height_dim[3];
    int32_t layer_dim[3];     // -1: no layer dimension
    int32_t layer_count[3];
    int32_t sds_number[3];
    int32_t maps_width;       // slice size of the last index maps of this slot's build
    int32_t maps_height;
    Widget shell;             // the slot's image window, null when none
    Widget drawing;
    char *slice_text[3];      // owned: slice text as last typed, null: none
    int32_t dim_index[3][6];
    int32_t histogram[3][256];
};
extern UserRgbRecord UserRGB[10];

extern int32_t URGBWIND;  // current slot
// Slot current when a user RGB export entry opened the panel; its Apply exports this one.
extern int32_t FREEZEURGBWIND;
