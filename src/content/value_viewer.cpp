// Value viewer of the selected data set.
#include "content/content.h"

// No value page is shown yet.
void show_dump_values() {}
