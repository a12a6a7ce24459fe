// Services of the MODIS granule model, reprojection engine, MODIS window, composites and derived products subsystem that other subsystems call.
#pragma once
