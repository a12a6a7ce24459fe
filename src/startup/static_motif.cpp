// Linked into the program only when it takes Motif from its archive. Motif's shells
// answer the editres protocol through libXmu, which has no archive; this handler keeps
// that code out, and with it a way for any client on the display to read and change the
// program's widgets. Editres requests go unanswered.
#include <X11/Intrinsic.h>

extern "C" void _XmEditResCheckMessages(Widget, XtPointer, XEvent *, Boolean *) {}
