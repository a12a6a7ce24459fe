// The AIRS viewer's state record and its start values.
#include "app/airs_records.h"

AirsRecord airs_record_start() {
    AirsRecord r{};
    r.plot_kind = -1;
    r.channel = -1;
    r.cell_row = -1;
    return r;
}

AirsRecord AIRS = airs_record_start();
