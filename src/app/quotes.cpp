// Double quotes of texts typed by the user: command-file words and plot label formats.
#include "app/quotes.h"

void Ftr_flitG(char *text) {
    if (!text) return;
    char *to = text;
    for (const char *from = text; *from; ++from)
        if (*from != '"') *to++ = *from;
    *to = '\0';
}
