// Services of the generic image window and data conversion subsystem that other subsystems call.
#pragma once
