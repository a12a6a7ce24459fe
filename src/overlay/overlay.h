// Services of the image overlays, legends and text subsystem that other subsystems call.
#pragma once

// Resets the ten colour-scale legend records.
void init_colorscale_structure();
// Reads the per-user overlay settings (Addings).
void load_user_addings();
