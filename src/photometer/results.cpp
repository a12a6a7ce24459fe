// Result text, result file and the dispatch of measurement texts.
#include "photometer/browser.h"

#include "app/journal.h"

// Stand-ins: the result area and the dispatch are not built; the calls are recorded.
void dump_text(const char *text) { gryvane::note_call("dump_text", text); }
void dump_file(const char *text) { gryvane::note_call("dump_file", text); }
void QIMO_KurvexOutputsDo(const char *text) { gryvane::note_call("QIMO_KurvexOutputsDo", text); }
