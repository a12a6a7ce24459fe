/*
 * Hands out one lasting record per target; std::map keeps earlier references valid when new
 * targets are added.
 */
#include "app/column_filler.h"

#include <map>

namespace gryvane {

FillerCells &filler_cells(const std::string &target, long W, long H, bool fresh) {
    static std::map<std::string, FillerCells> mosaics;
    FillerCells &cells = mosaics[target];
    if (fresh || !cells.sized(W, H)) cells.reset(W, H);
    return cells;
}

}  // namespace gryvane
