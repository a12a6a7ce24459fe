// The photometer browser's message dialog.
#include "photometer/browser.h"

#include <cstdio>

// Stand-in: the dialog is not built; the text goes to standard output.
void QIMO_message(const char *text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}
