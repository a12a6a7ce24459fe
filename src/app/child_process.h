// What a forked helper child of the program sets up before it works.
#pragma once

namespace gryvane {

// The routed signals back to their default action, so that a fault or a stop ends the
// child alone and never runs the stop of the run it was forked from.
void default_signals_in_child();

// The child the input probe waits for (0 when none): a stop of the run kills it.
void note_probe_child(int pid);

}  // namespace gryvane
