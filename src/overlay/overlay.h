// Services of the image overlays, legends and text subsystem that other subsystems call.
#pragma once
