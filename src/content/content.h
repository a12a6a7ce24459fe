// Services of the file-content window and data views subsystem that other subsystems call.
#pragma once

// 1 when the values shown are to be calibrated with the chosen scaling equation.
int DO_CALIBRATION();
