/*
 * Defines the single shared hook table, whose entries are null until assigned.
 */
#include "export/hooks.h"

gryvane::ExportHooks gryvane::EXPORT_HOOKS;
