// Attribute texts of the open file and of the selected entry.
#include <hdf/mfhdf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hdf/hdf.h"

AttributeTexts ANCIL = {nullptr, nullptr};

void add_data_type_to_buf(char *destination, int32_t numberType) {
    static const struct {
        int32_t code;
        const char *name;
    } names[] = {
        {3, "8-bit unsigned character"}, {4, "8-bit character"},
        {5, "32-bit floating point"},    {6, "64-bit floating point"},
        {20, "8-bit integer"},           {21, "8-bit unsigned integer"},
        {22, "16-bit integer"},          {23, "16-bit unsigned integer"},
        {24, "32-bit integer"},          {25, "32-bit unsigned integer"},
        {26, "64-bit integer"},          {27, "64-bit unsigned integer"},
    };
    for (const auto &n : names)
        if (n.code == numberType) {
            std::strcpy(destination, n.name);
            return;
        }
}

// Builds no attribute text yet.
int READ_ANCILIARY(const char *, int32_t, int32_t) { return 0; }

// Reads no compact storage yet: every data set is read as stored.
int getimagecompacformat(int32_t, const char *) { return 0; }

MetadataKeyPosition ANCILPARA[13] = {
    {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"},
    {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"}, {-1, "*"},
};
int UNSETATTRIB = 0;

// Notes no key positions.
void clear_ANCILPARA() {}
void check_ANCILPARA(int32_t, const char *) {}

// Only the header of the global text: the count of global attributes.
int READ_GLOBALS(const char *fileName) {
    std::free(ANCIL.sds_text);
    std::free(ANCIL.global_text);
    ANCIL.sds_text = ANCIL.global_text = nullptr;
    clear_ANCILPARA();
    if (UNSETATTRIB) return 1;
    int32_t sd = SDSTART(fileName, DFACC_READ);
    int32_t datasets = 0, globals = 0;
    if (sd == -1 || SDfileinfo(sd, &datasets, &globals) == FAIL) globals = 0;
    SDEND(sd);
    char header[64];
    std::snprintf(header, sizeof header, "\n\nGlobal attributes: %d \n", (int)globals);
    ANCIL.global_text = strdup(header);
    return ANCIL.global_text ? 1 : 0;
}

// Reads nothing from the text yet.
void decode_compacformat(const char *) {}
