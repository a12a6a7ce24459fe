// The search of the attribute window: a case-insensitive walk through the occurrences of
// a text that starts again at the beginning after the last one.
#include "hdf/hdf.h"

#include <cstring>
#include <strings.h>

int32_t ancilpointer = 0;

namespace {

// First start i in [from, end) where `search` occurs, or -1.
long find_from(const char *search, size_t length, const char *text, long from, long end) {
    for (long i = from; i < end; i++)
        if (strncasecmp(text + i, search, length) == 0) return i;
    return -1;
}

}  // namespace

bool set_ancil_widget2(const char *search, const char *text, int32_t *top, int32_t *match) {
    if (!search || !text) return false;
    const size_t length = std::strlen(search);
    // A match that would end exactly at the end of the text is not found.
    const long end = (long)std::strlen(text) - (long)length;
    long p = find_from(search, length, text, ancilpointer < 0 ? 0 : ancilpointer, end);
    if (p < 0) {
        if (ancilpointer == 0) return false;
        ancilpointer = 0;
        p = find_from(search, length, text, 0, end);
        if (p < 0) return false;
    }
    *top = *match = (int32_t)p;
    ancilpointer = p + (long)length <= end ? (int32_t)(p + (long)length) : 0;
    return true;
}

size_t ancil_text_length() {
    return (ANCIL.sds_text ? std::strlen(ANCIL.sds_text) : 0) +
           (ANCIL.global_text ? std::strlen(ANCIL.global_text) : 0);
}
