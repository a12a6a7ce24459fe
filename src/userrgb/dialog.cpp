// Rules of the user RGB composition dialog that the builders share.
#include <strings.h>

#include <cstring>

#include "hdf/hdf.h"
#include "userrgb/userrgb.h"

namespace {

// The part of a list line after the first ")" and its blanks; the whole line when nothing
// follows a ")" or there is none.
const char *name_part(const char *line) {
    const char *p = std::strchr(line, ')');
    if (!p) return line;
    p++;
    while (*p == ' ') p++;
    return *p ? p : line;
}

}  // namespace

int CHECKSTR(const char *stored, const char *current) {
    if (!stored || !current) return 1;
    const char *b = name_part(current);
    return strncasecmp(name_part(stored), b, std::strlen(b)) == 0 ? 0 : 1;
}

int check_SDS_integrity() {
    if (URGBWIND < 0 || URGBWIND >= 10) return 0;
    const UserRgbRecord &s = UserRGB[URGBWIND];
    for (int c = 0; c < 3; c++) {
        const int32_t line = s.list_line[c];
        if (!s.sds_text[c] || line < 0 || line >= CONTENT_SLOTS || !HDFFILE.line[line]) return 0;
        if (CHECKSTR(s.sds_text[c], HDFFILE.line[line]) != 0) return 0;
    }
    return 1;
}
