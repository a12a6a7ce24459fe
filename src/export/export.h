// Services of the export writers and printing subsystem that other subsystems call.
#pragma once

// Default spooler commands, PostScript and logo file names.
void STR_HDF_print_Code();
// Default export output names.
void STR_HDF_export_Code();
// Refreshes the export panel's output size line when the panel is open.
void set_output_files();
// Clears the GeoTIFF description record.
void STR_geotiffWrite();

// Print dialog for the image of a window kind (0 the generic image window).
void HDF_print_image(int which);
// Takes the selected entry's name from its list line when the export dialog is shown.
void SetExport_text2(const char *line);
// The export dialog's own calibration toggles for the selected entry.
void set_up_export_calib_togles();

// Actions of the file-content window's export menu.
void HDF_readfiledumpvalues1();
void HDF_readfiledumpvalues1HDF();
void HDF_readfileSDSjpegRAW();
void HDF_readfileSDSHDFjpegRAW();
void HDF_readfileSDSjpeg();
void HDF_readfileSDSHDFjpeg();
void HDF_readfileSDSGEOTIFF();
void HDF_readfiledumpjpeg(int which);
void HDF_readfiledumpjpegHDF(int which);
void HDF_readfiledumpGEOTIFF(int which);
void HDF_filedumpRGBMOSAIC(int which);
void HDF_readfiledumpvaluesPRO();
void HDF_readfiledumpvaluesPROHDF();
void HDF_readfiledumpvaluesGEOTIFF();
void HDF_dumpvaluesPROMOSAIC();
