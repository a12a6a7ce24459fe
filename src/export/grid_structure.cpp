// The groups through which HDF-EOS readers find a grid's fields in an exported file.
#include <hdf/mfhdf.h>

#include <cstring>
#include <string>

#include "app/staged_update.h"
#include "export/export.h"

namespace {

// Reference of the group named `name` of class `kind` among `parent`'s entries (the file's
// groups when parent is FAIL); 0 when none.
int32 find_group(int32 file, int32 parent, const char *name, const char *kind) {
    auto matches = [&](int32 ref) {
        const int32 vg = Vattach(file, ref, "r");
        if (vg == FAIL) return false;
        char n[VGNAMELENMAX + 1] = "", c[VGNAMELENMAX + 1] = "";
        const bool same = Vgetname(vg, n) != FAIL && Vgetclass(vg, c) != FAIL &&
                          std::strcmp(n, name) == 0 && std::strcmp(c, kind) == 0;
        Vdetach(vg);
        return same;
    };
    if (parent == FAIL) {
        for (int32 ref = Vgetid(file, -1); ref != FAIL; ref = Vgetid(file, ref))
            if (matches(ref)) return ref;
        return 0;
    }
    const int32 n = Vntagrefs(parent);
    for (int32 i = 0; i < n; i++) {
        int32 tag = 0, ref = 0;
        if (Vgettagref(parent, i, &tag, &ref) != FAIL && tag == DFTAG_VG && matches(ref))
            return ref;
    }
    return 0;
}

// Attaches for writing the group `name` of class `kind`, made (and put in `parent`, when
// given) when missing.
int32 group_for_writing(int32 file, int32 parent, const char *name, const char *kind) {
    const int32 ref = find_group(file, parent, name, kind);
    const int32 vg = Vattach(file, ref ? ref : -1, "w");
    if (vg == FAIL || ref) return vg;
    if (Vsetname(vg, name) == FAIL || Vsetclass(vg, kind) == FAIL ||
        (parent != FAIL && Vinsert(parent, vg) == FAIL)) {
        Vdetach(vg);
        return FAIL;
    }
    return vg;
}

void name_dimension(int32 sds, int index, const std::string &name) {
    if (name.empty()) return;
    const int32 dim = SDgetdimid(sds, index);
    // A name already given to a dimension of another size stays with that one.
    if (dim != FAIL) SDsetdimname(dim, name.c_str());
}

}  // namespace

bool attach_grid_field(const std::string &path, int32_t sds, const std::string &grid,
                       const std::string &rowDimension, const std::string &columnDimension) {
    const int32 ref = SDidtoref(sds);
    if (ref == FAIL || grid.empty()) return false;
    name_dimension(sds, 0, rowDimension);
    name_dimension(sds, 1, columnDimension);
    const int32 file = Hopen(gryvane::staged_name(path).c_str(), DFACC_RDWR, 0);
    if (file == FAIL) return false;
    bool ok = false;
    if (Vstart(file) != FAIL) {
        const int32 top = group_for_writing(file, FAIL, grid.c_str(), "GRID");
        if (top != FAIL) {
            const int32 fields = group_for_writing(file, top, "Data Fields", "GRID Vgroup");
            const int32 attributes =
                group_for_writing(file, top, "Grid Attributes", "GRID Vgroup");
            ok = fields != FAIL && attributes != FAIL &&
                 Vaddtagref(fields, DFTAG_NDG, ref) != FAIL;
            if (fields != FAIL) Vdetach(fields);
            if (attributes != FAIL) Vdetach(attributes);
            Vdetach(top);
        }
        Vend(file);
    }
    return Hclose(file) != FAIL && ok;
}
