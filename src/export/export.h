// Services of the export writers and printing subsystem that other subsystems call.
#pragma once

// Default spooler commands, PostScript and logo file names.
void STR_HDF_print_Code();
// Default export output names.
void STR_HDF_export_Code();
// Clears the GeoTIFF description record.
void STR_geotiffWrite();
