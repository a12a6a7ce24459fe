// Services of the plotting engine, plot windows, curve analysis and contours subsystem that other subsystems call.
#pragma once

// Bit n of a byte array, most significant bit first.
int bitread(long n, const unsigned char *bytes);
// Sets bit n; a negative n is ignored.
void bitset(long n, unsigned char *bytes);

// Start-up defaults of the plotting engine.
void xplotsets();
// Loads the plotting engine's X fonts.
void Plot_load_fonts();
// Start-up reset of the plot front end.
void vexa_init_plot_stack();
