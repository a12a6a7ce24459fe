// Services of the user RGB composition subsystem that other subsystems call.
#pragma once

// Start-up initialisation of the 10 user RGB composite slots.
void init_user_rgb_structures();
