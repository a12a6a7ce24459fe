// Services of the map projections and reprojection settings subsystem that other subsystems call.
#pragma once
