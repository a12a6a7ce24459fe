// Copies of input attributes onto written HDF files and data sets, the user's own
// attributes, and the rewriting of extent metadata for an exported box.
#include <hdf/mfhdf.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "batch/batch.h"
#include "export/export.h"
#include "hdf/hdf.h"

ExportGeolocation EXPORT_GEOLOCATION;
std::string LASTGLOBAL_SDS_ATTR;

namespace {

// Largest attribute copied; larger ones (or corrupt sizes) are left out.
constexpr long kMaxAttributeBytes = 64L << 20;

const char kBanner[] =
    "THE ATTRIBUTES OF THE ORIGINAL SDS THAT ARE USED IN THE CONVERSION "
    "(RESAMPLING/GEOPHYSICAL)";

bool starts_with_nocase(const char *s, const char *prefix) {
    return strncasecmp(s, prefix, std::strlen(prefix)) == 0;
}

// Position of `key` (any case) at or after `from`; npos when absent.
size_t find_nocase(const std::string &text, const char *key, size_t from) {
    const size_t n = std::strlen(key);
    for (size_t i = from; i + n <= text.size(); i++)
        if (strncasecmp(text.c_str() + i, key, n) == 0) return i;
    return std::string::npos;
}

bool own_info_attribute(const char *name) {
    static const char *const kOwn[] = {"GryvaneInfoA", "GryvaneInfoB", "GryvaneInfoC",
                                       "GryvaneInfoD", "GryvaneInfoE", "GryvaneInfoF"};
    for (const char *own : kOwn)
        if (strncasecmp(name, own, 12) == 0) return true;
    return false;
}

void rewrite_text(std::vector<unsigned char> &values, int32 *count) {
    std::string t(values.begin(), values.begin() + *count);
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    ChangeUpperLeftPointMtrs(t);
    ChangeBoundParameters(t, "EASTBOUNDINGCOORDINATE", g.lonMax);
    ChangeBoundParameters(t, "WESTBOUNDINGCOORDINATE", g.lonMin);
    ChangeBoundParameters(t, "NORTHBOUNDINGCOORDINATE", g.latMax);
    ChangeBoundParameters(t, "SOUTHBOUNDINGCOORDINATE", g.latMin);
    values.assign(t.begin(), t.end());
    *count = int32(t.size());
}

// Copies attribute i of `from` onto `to`, rewritten for the exported box when asked.
void copy_attribute(int32_t from, int32 i, int32_t to, bool skipOwn, bool rewrite) {
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 type = 0, n = 0;
    if (SDattrinfo(from, i, name, &type, &n) == FAIL) return;
    if (skipOwn && own_info_attribute(name)) return;
    const int32 size = DFKNTsize(type);
    if (size <= 0) return;
    if (n <= 0) {
        // Kept as the source declares it, with no values.
        unsigned char none[8] = {};
        SDsetattr(to, name, type, n, none);
        return;
    }
    if (long(n) * size > kMaxAttributeBytes) return;
    std::vector<unsigned char> values(size_t(n) * size_t(size));
    if (SDreadattr(from, i, values.data()) == FAIL) return;
    if (rewrite) {
        if (type == DFNT_CHAR8 || type == DFNT_UCHAR8) {
            rewrite_text(values, &n);
            if (n <= 0) return;
        } else if (type == DFNT_FLOAT32 || type == DFNT_UINT32) {
            ChangeMostParameters(name, type, values.data());
            ChangeLneColumnParameters(name, type, values.data());
        }
    }
    SDsetattr(to, name, type, n, values.data());
}

void copy_all(int32_t from, int32_t count, int32_t to, bool skipOwn, bool rewrite) {
    for (int32 i = 0; i < count; i++) copy_attribute(from, i, to, skipOwn, rewrite);
}

void copy_local(int32_t sds, const char *inputFile, int32_t sdsIndex, bool skipOwn) {
    const int32_t sd = SDSTART(inputFile, DFACC_READ);
    if (sd == -1 || sds == -1) return;
    const int32 in = SDselect(sd, sdsIndex);
    if (in == FAIL) return;
    char name[H4_MAX_NC_NAME + 1] = "";
    int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
    if (SDgetinfo(in, name, &rank, dims, &type, &attributes) != FAIL) {
        std::snprintf(text, sizeof text, "%s", name);
        CopyUsersGlobalLocalAttr(sds, 1, nullptr);
        SDsetattr(sds, "GryvaneCopy", DFNT_CHAR8, int32(sizeof kBanner - 1), kBanner);
        copy_all(in, attributes, sds, skipOwn, false);
    }
    SDendaccess(in);
}

void copy_global(int32_t id, const char *inputFile, const char *outputFile, bool rewrite) {
    const int32_t sd = SDSTART(inputFile, DFACC_READ);
    if (sd == -1 || id == -1) return;
    int32 datasets = 0, globals = 0;
    if (SDfileinfo(sd, &datasets, &globals) == FAIL) return;
    CopyUsersGlobalLocalAttr(id, 0, outputFile);
    copy_all(sd, globals, id, false, rewrite);
}

}  // namespace

void CopyUsersGlobalLocalAttr(int32_t id, int scope, const char *outputFile) {
    if (scope == 0) {
        const std::string name = outputFile ? outputFile : "";
        if (!name.empty() && LASTGLOBAL_SDS_ATTR == name) return;
        LASTGLOBAL_SDS_ATTR = name;
    }
    if (GLOBAL_SDS_ATTR[0].scope == 8421) return;
    for (const UserAttributeEntry &a : GLOBAL_SDS_ATTR) {
        if (a.scope != scope || a.name.empty()) continue;
        std::vector<char> name(a.name.begin(), a.name.end());
        name.push_back('\0');
        switch (a.numberType) {
            case DFNT_CHAR8:
                if (!a.textValue.empty())
                    SDsetattr(id, name.data(), DFNT_CHAR8, int32(a.textValue.size()),
                              a.textValue.data());
                break;
            case DFNT_FLOAT32: {
                const float v = float(a.value);
                SDsetattr(id, name.data(), DFNT_FLOAT32, 1, &v);
                break;
            }
            case DFNT_FLOAT64:
                SDsetattr(id, name.data(), DFNT_FLOAT64, 1, &a.value);
                break;
            case DFNT_INT16: {
                const int16_t v =
                    int16_t(uint16_t(uint64_t(gryvane::float_to_int<int64_t>(a.value))));
                SDsetattr(id, name.data(), DFNT_INT16, 1, &v);
                break;
            }
            case DFNT_INT32: {
                const int32_t v = gryvane::float_to_int<int32_t>(a.value);
                SDsetattr(id, name.data(), DFNT_INT32, 1, &v);
                break;
            }
            default: break;
        }
    }
}

void CopyLocalAttr(int32_t, int32_t sds, const char *inputFile, int32_t sdsIndex) {
    copy_local(sds, inputFile, sdsIndex, false);
}

void CopyLocalAttrNotAll(int32_t, int32_t sds, const char *inputFile, int32_t sdsIndex) {
    copy_local(sds, inputFile, sdsIndex, true);
}

void CopyGlobalAttr(int32_t id, const char *inputFile, const char *outputFile) {
    copy_global(id, inputFile, outputFile, false);
}

void CopyGlobalAttrChange(int32_t id, const char *inputFile, const char *outputFile) {
    copy_global(id, inputFile, outputFile, true);
}

void encode_packedDMS(double degrees, double *packed) {
    const double sign = degrees < 0 ? -1 : 1;
    const double a = std::fabs(degrees);
    const double d = std::floor(a);
    const double s = (a - d) * 3600;
    const double m = std::floor(s / 60);
    const double seconds = s - 60 * m;
    *packed = sign * (d * 1000000 + m * 1000 + seconds);
}

int ChangeUpperLeftPointMtrs(std::string &t) {
    const size_t at = find_nocase(t, "UpperLeftPointMtrs", 0);
    if (at == std::string::npos) return 0;
    // The key's own line and the lower-right line after it are replaced.
    const size_t end1 = t.find('\n', at);
    const size_t end2 = end1 == std::string::npos ? end1 : t.find('\n', end1 + 1);
    if (end2 == std::string::npos) return 0;
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    double ulx, uly, lrx, lry;
    encode_packedDMS(g.lonMin, &ulx);
    encode_packedDMS(g.latMax, &uly);
    encode_packedDMS(g.lonMax, &lrx);
    encode_packedDMS(g.latMin, &lry);
    char lines[256];
    std::snprintf(lines, sizeof lines,
                  "UpperLeftPointMtrs=(%17.6f,%17.6f)\n                LowerRightMtrs=(%17.6f,%17.6f)\n",
                  ulx, uly, lrx, lry);
    t = t.substr(0, at) + lines + t.substr(end2 + 1);
    return 1;
}

int ChangeBoundParameters(std::string &t, const char *key, double value) {
    const size_t keyLength = std::strlen(key);
    for (size_t at = find_nocase(t, key, 0); at != std::string::npos;
         at = find_nocase(t, key, at + 1)) {
        const size_t from = at + keyLength;
        size_t v = std::string::npos;
        for (size_t p = from; p < from + 200 && p + 5 <= t.size(); p++)
            if (strncasecmp(t.c_str() + p, "VALUE", 5) == 0) {
                v = p;
                break;
            }
        if (v == std::string::npos) continue;
        const size_t eq = t.find('=', v);
        if (eq == std::string::npos) continue;
        char number[64];
        std::snprintf(number, sizeof number, " %.6f", value);
        const size_t lineEnd = t.find('\n', eq);
        t = t.substr(0, eq + 1) + number +
            (lineEnd == std::string::npos ? std::string() : t.substr(lineEnd));
        return 1;
    }
    return 0;
}

namespace {

// The first value of a 32-bit float or unsigned attribute (saturated to its range).
int store_first(int32_t numberType, double v, void *values) {
    if (numberType == DFNT_FLOAT32) {
        const float f = float(v);
        std::memcpy(values, &f, sizeof f);
        return 1;
    }
    if (numberType == DFNT_UINT32) {
        const uint32_t u = gryvane::float_to_int<uint32_t>(v);
        std::memcpy(values, &u, sizeof u);
        return 1;
    }
    return 0;
}

}  // namespace

int ChangeMostParameters(const char *name, int32_t numberType, void *values) {
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    double v;
    if (starts_with_nocase(name, "NORTHERNMOST LATITUDE")) v = g.latMax;
    else if (starts_with_nocase(name, "SOUTHERNMOST LATITUDE")) v = g.latMin;
    else if (starts_with_nocase(name, "WESTERNMOST LONGITUDE")) v = g.lonMin;
    else if (starts_with_nocase(name, "EASTERNMOST LONGITUDE")) v = g.lonMax;
    else return 0;
    return store_first(numberType, double(float(v)), values);
}

int ChangeLneColumnParameters(const char *name, int32_t numberType, void *values) {
    const ExportGeolocation &g = EXPORT_GEOLOCATION;
    int32_t n;
    if (starts_with_nocase(name, "NUMBER OF COLUMNS")) n = g.outColumns;
    else if (starts_with_nocase(name, "NUMBER OF LINES")) n = g.outLines;
    else return 0;
    return store_first(numberType, double(n), values);
}
