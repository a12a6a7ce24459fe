// Services of the HDF file access and metadata subsystem that other subsystems call.
#pragma once
