// Options of the SET_MISC_OPTIONS family that other subsystems read.
#include "batch/batch.h"

// Stand-in: no stretch range is set by command files yet; returns equal ends.
void get_minmax2(float *min, float *max) {
    *min = 0.0f;
    *max = 0.0f;
}
