// Start-up: the fixed order in which the shared state, the X connection and every
// subsystem are set up, the option pass that reaches them, and the batch hand-off.
#pragma once

int gryvane_main(int argc, char **argv);
void SET_BUFFER(int argc, char **argv);
void INIT_LOCALES();
void INIT_GCC4STRGRYVANE();
void main_init();
void init_plot_routines();
void tmp_message();

// ---- options (options.cpp)
void get_hdf_param(int argc, char **argv);
