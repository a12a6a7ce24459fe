// The export dialog.
#include "export/export.h"

#include "app/journal.h"

ExportRequest OUTFILE;
int FORCETONOPROJ = 0;
ExportSelection EXPORT_SELECT;

// The default names are static.
void STR_HDF_export_Code() {}

// Stand-ins: the export dialog is not built; nothing is shown, requests are recorded.
void SetExport_text2(const char *) {}
void set_up_export_calib_togles() {}

void HDF_readfiledumpvalues1() { gryvane::note_call("HDF_readfiledumpvalues1"); }
void HDF_readfiledumpvalues1HDF() { gryvane::note_call("HDF_readfiledumpvalues1HDF"); }
void HDF_readfileSDSjpegRAW() { gryvane::note_call("HDF_readfileSDSjpegRAW"); }
void HDF_readfileSDSHDFjpegRAW() { gryvane::note_call("HDF_readfileSDSHDFjpegRAW"); }
void HDF_readfileSDSjpeg() { gryvane::note_call("HDF_readfileSDSjpeg"); }
void HDF_readfileSDSHDFjpeg() { gryvane::note_call("HDF_readfileSDSHDFjpeg"); }
void HDF_readfileSDSGEOTIFF() { gryvane::note_call("HDF_readfileSDSGEOTIFF"); }
void HDF_readfiledumpjpeg(int w) { gryvane::note_call("HDF_readfiledumpjpeg", std::to_string(w)); }
void HDF_readfiledumpjpegHDF(int w) {
    gryvane::note_call("HDF_readfiledumpjpegHDF", std::to_string(w));
}
void HDF_readfiledumpGEOTIFF(int w) {
    gryvane::note_call("HDF_readfiledumpGEOTIFF", std::to_string(w));
}
void HDF_filedumpRGBMOSAIC(int w) { gryvane::note_call("HDF_filedumpRGBMOSAIC", std::to_string(w)); }
void HDF_readfiledumpvaluesPRO() { gryvane::note_call("HDF_readfiledumpvaluesPRO"); }
void HDF_readfiledumpvaluesPROHDF() { gryvane::note_call("HDF_readfiledumpvaluesPROHDF"); }
void HDF_readfiledumpvaluesGEOTIFF() { gryvane::note_call("HDF_readfiledumpvaluesGEOTIFF"); }
void HDF_dumpvaluesPROMOSAIC() { gryvane::note_call("HDF_dumpvaluesPROMOSAIC"); }
