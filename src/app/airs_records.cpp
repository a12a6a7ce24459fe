// The AIRS viewer's state record and its start values, and the recognition of AIRS files
// by name.
#include "app/airs_records.h"

#include <cstring>
#include <strings.h>

AirsRecord airs_record_start() {
    AirsRecord r{};
    r.plot_kind = -1;
    r.channel = -1;
    r.cell_row = -1;
    return r;
}

AirsRecord AIRS = airs_record_start();

int is_AIRS_file(const char *name) {
    AIRS.is_airs = 0;
    const char *slash = name ? std::strrchr(name, '/') : nullptr;
    if (!slash || strncasecmp(slash + 1, "AIRS", 4) != 0) return 0;
    AIRS.is_airs = 1;
    return 1;
}
