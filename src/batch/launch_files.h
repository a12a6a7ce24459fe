// Command files of the reprojection settings window.
#pragma once

#include <string>

// Writes "DATA_COM" and "LAUNCH.com" into the working directory.
void Zel_createbuildfile();
// English month names, January first.
extern const char *const MONTH[12];
namespace gryvane {
// The texts of "DATA_COM" and "LAUNCH.com" for the current settings; false, with the name
// in `refused`, when the granule's base name or an associated directory cannot be written
// into a command file.
bool build_command_files(std::string *dataCom, std::string *launchCom, std::string *refused);
}  // namespace gryvane
