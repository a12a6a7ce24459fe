/*
 * Defines the single shared hook table; its slots start out null.
 */
#include "plot/hooks.h"

gryvane::PlotHooks gryvane::PLOT_HOOKS;
