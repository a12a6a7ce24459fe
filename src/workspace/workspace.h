// Services of the workspace-program link and project export subsystem that other subsystems call.
#pragma once
