// Per-user plot parameters.
#include "content/content.h"

// Keeps the built-in parameters: none are stored yet.
void load_plot_parameters() {}
