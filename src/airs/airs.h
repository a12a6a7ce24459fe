// Services of the AIRS viewer subsystem that other subsystems call.
#pragma once
