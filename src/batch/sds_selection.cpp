// Data-set selection and attribute print.
#include "batch/batch.h"

#include "app/app.h"
#include "app/numeric.h"
#include "hdf/hdf.h"
#include "hdf/sd_calls.h"
#include "modis/modis.h"

#include <hdf/mfhdf.h>

#include <cstring>
#include <strings.h>

namespace gryvane {
namespace {

// Surface-reflectance swaths, whose resolution comes from the data set chosen.
bool surface_reflectance_swath() {
    return ATMCOR.productType == 4 || ATMCOR.productType == 6 || ATMCOR.productType == 7;
}

void pick_reflectance_resolution(int32_t sd) {
    if (!surface_reflectance_swath()) return;
    int resolution = 0;
    set_1km500mMOD09(sd, &resolution);
}

int32_t open_input_or_end() {
    const int32_t sd = SDSTART(HDFFileName, DFACC_READ);
    if (sd == -1) {
        printf("select_sds_name  error unable to read input file!! (%s)\n", HDFFileName);
        HDF_exitquitNetERR();
    }
    return sd;
}

// The data sets of the file that are no coordinate variables, numbered from 0 as the
// content list numbers them.
std::vector<std::string> data_set_names(int32_t sd) {
    std::vector<std::string> names;
    const int32 count = hdf_sd::dataset_count(sd);
    for (int32 j = 0; j < count; ++j) {
        hdf_sd::Description d;
        const int32 sds = hdf_sd::describe(sd, j, &d);
        if (sds == FAIL) {
            printf("HDF read error %d:%s\n", int(j), HDFFileName);
            hdf_message("HDF read error!!");
            HDF_exitquitNetERR();
        }
        const bool coordinate = SDiscoordvar(sds);
        hdf_sd::calls.endaccess(sds);
        if (!coordinate) names.emplace_back(d.name);
    }
    return names;
}

// Content-list line of data set k (from 0): the list's k-th data-set line, CONTENT_LINES
// when it holds none. Not counted from the rasters: a damaged raster record can be counted
// without being listed, and the line after the data set's would be taken for it.
int32_t data_set_line(int32_t k) {
    for (int32_t i = 0, seen = 0; i < CONTENT_LINES && HDFFILE.line[i]; i++)
        if (HDFFILE.kind[i] == KIND_SDS && seen++ == k) return i;
    return CONTENT_LINES;
}

void select_by_name(const std::string &wanted) {
    const int32_t sd = open_input_or_end();
    const std::vector<std::string> names = data_set_names(sd);
    int32_t chosen = -1;
    for (size_t k = 0; k < names.size() && chosen < 0; ++k)
        if (strcasecmp(names[k].c_str(), wanted.c_str()) == 0) chosen = int32_t(k);
    for (size_t k = 0; k < names.size() && chosen < 0; ++k)
        if (strncasecmp(names[k].c_str(), wanted.c_str(), wanted.size()) == 0) chosen = int32_t(k);
    // A data set the content list could not hold is as good as missing.
    if (chosen < 0 || data_set_line(chosen) >= CONTENT_LINES) {
        printf("ERROR: Unable to find this SDSname name!! %s\n", wanted.c_str());
        HDF_exitquitNetERR();
    }
    HDFFILE.current = data_set_line(chosen);
    READ_ANCILIARY(HDFFileName, HDFFILE.current, 1);
    pick_reflectance_resolution(sd);
}

void select_by_number() {
    const int n = float_to_int<int>(Get_Word("SDSno="));
    const int count = HDFFILE.sdsCount;
    if (n < 1 || n > count || count == 0 || data_set_line(n - 1) >= CONTENT_LINES)
        end_on_data_set_number(n, count);
    HDFFILE.current = data_set_line(n - 1);
    READ_ANCILIARY(HDFFileName, HDFFILE.current, 1);
    if (surface_reflectance_swath()) pick_reflectance_resolution(open_input_or_end());
}

}  // namespace

void end_on_data_set_number(int number, int count) {
    if (count == 0) {
        if (Hishdf(HDFFileName) <= 0)
            printf("The input is not an HDF file: %s\n", HDFFileName);
        else
            printf("The input holds no data set: %s\n", HDFFileName);
    }
    printf("select_sds_no error !! %d (from 1 to %d)\n", number, count);
    HDF_exitquitNetERR();
}

}  // namespace gryvane

void Ftrdec_set_sds_name(char *rest) {
    gryvane::end_setting_lives(gryvane::SettingLife::Selection);
    Set_Word("SDSno=", -1);
    if (STRINGS.SDSName) STRINGS.SDSName->clear();
    if (!STRINGS.Index) STRINGS.Index.emplace();
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
    if (!HDFVERBOSE) return;
    const char *name = STRINGS.SDSName ? STRINGS.SDSName->c_str() : "";
    if (STRINGS.Index->empty())
        printf("select_sds      SDSName=\"%s\" \n", name);
    else
        printf("select_sds      SDSName=\"%s\" Index=%s\n", name, STRINGS.Index->c_str());
}

void SDS_SELECTION() {
    gryvane::end_setting_lives(gryvane::SettingLife::Selection);
    get_one_file();
    // A one-letter name is a name too: the listing shows such data sets.
    if (STRINGS.SDSName && !STRINGS.SDSName->empty())
        gryvane::select_by_name(*STRINGS.SDSName);
    else
        gryvane::select_by_number();
}

void Ftrdec_anciliary_print(char *) {
    READ_ANCILIARY(HDFFileName, HDFFILE.current, 1);
    if (ANCIL.sds_text) printf("\n\n%s\n\n", ANCIL.sds_text);
    if (ANCIL.global_text) printf("\n\n%s\n\n", ANCIL.global_text);
}

void get_one_file() {
    if (HDFFILENAME.empty() || strlen(HDFFileName) >= 2) return;
    const std::string *last = nullptr;
    for (const std::string &slot : LDIRITEMSBK)
        if (!slot.empty()) last = &slot;
    if (!last) return;
    const std::string path = HDFFILENAME + "/" + *last;
    if (path.size() >= sizeof HDFFileName) return;
    snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
    // Named, the listed file is the input: its own content list and global attributes, not
    // those of the file opened before the pattern.
    if (Zel_readfilecheckHDF(HDFFileName)) READ_GLOBALS(HDFFileName);
}
