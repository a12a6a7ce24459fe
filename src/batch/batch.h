// Services of the command-file language subsystem that other subsystems call.
#pragma once

// Stretch minimum and maximum set by command files, as raw values.
void get_minmax2(float *min, float *max);
