// Mosaic files: RGB plane files with their log, HDF RGB and data-set mosaics, and the
// overlap box of the brightness harmonisation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/column_filler.h"

// Where one granule update lies in the full area of a mosaic: full size W x H, update size
// w x h, its first column cx and its row offset ry, counted from the bottom edge when
// bottomUp is set (every projection but the POLDER grid) and from the top otherwise.
struct MosaicUpdate {
    int W, H;
    int w, h;
    int cx, ry;
    int bottomUp;
};
namespace gryvane {
// The earth icon raster (SMALLICON's size) with the granule outline drawn in, malloc'd;
// null when none could be had.
unsigned char *earth_icon_raster();
// Byte of an icon code in plane 0 (red), 1 (green) or 2 (blue); -1 keeps the pixel.
int earth_icon_colour(unsigned char code, int plane);
// Full-area row of update row i; -1 when it lies outside the full area.
int update_row(const MosaicUpdate &u, int i);
// Merges update row i (full-area row fullRow) into a full-area row: first granule wins,
// but a real pixel takes a cell that a filler made (`f`: the row's filler cells and the
// mosaic's marks); granule bytes on earlier data go to the blend buffer inside
// LIGHTNING's overlap box.
void merge_update_row(uint8_t *fileRow, const uint8_t *updateRow, int fullRow, uint8_t bg,
                      const MosaicUpdate &u, uint8_t *blend, const FillerRow &f = {});
// The overlap box from the rows of existing data under the update (readRow reads a
// full-area row into a W-byte buffer); sets LIGHTNING.found with the buffers made.
void find_overlap(const MosaicUpdate &u, uint8_t bg,
                  const std::function<bool(int, uint8_t *)> &readRow);
}  // namespace gryvane

// Writes one byte plane of an update into the plane file `path`, where the file still
// holds the background (with clear, every row is first set to the background); granule
// bytes that fall on earlier data go to `blend` when given, at their overlap-box place.
// The polar form steers the plane and its "VBP" twin by the selector file of the base
// name (the path cut at baseLength) + "_swir.P". `filled` flags the update's cells that the
// bottom-pixel filler made (null: none): a later granule's real pixel replaces them.
// 1 written, 0 failed (said).
int write_on_file(const char *path, const uint8_t *plane, int clear, int background,
                  const MosaicUpdate &u, uint8_t *blend, int baseLength,
                  const uint8_t *filled = nullptr);
int write_on_fileSTD(const char *path, const uint8_t *plane, int clear, int background,
                     const MosaicUpdate &u, uint8_t *blend, const uint8_t *filled = nullptr);
int write_on_filePOLAR(const char *path, const uint8_t *plane, int clear, int background,
                       const MosaicUpdate &u, int baseLength);
// The same for colour data set `channel` of an HDF RGB mosaic (created when missing).
int write_on_hdf_file(const char *path, int channel, const char *label, const uint8_t *plane,
                      int clear, int background, const MosaicUpdate &u);
int write_on_hdf_file2(const char *path, int channel, const char *label, const uint8_t *plane,
                       int clear, int background, const MosaicUpdate &u, uint8_t *blend,
                       const uint8_t *filled = nullptr);
// Overlap box of the harmonisation from the red plane file (or red data set) before the
// update; sets LIGHTNING.found and loads the "before" box when there is one.
void CHECK_OVERLAP(const char *redPath, int clear, int background, const MosaicUpdate &u);
void CHECK_OVERLAP_HDF(const char *path, const char *label, int clear, int background,
                       const MosaicUpdate &u);

// Name of colour data set `channel` (0 red, 1 green, 2 blue) of an HDF RGB mosaic:
// "(Red) label", or "(Red) Image plane" without a label, blanks turned into "_". Written
// into name (256 bytes), allocated with malloc when name is null; returns it.
char *set_sds_outputlabel(char *name, const char *label, int channel);
// Index of the first data set whose name begins with `name` (any case); -1 when none.
int check_is_sds_there(int32_t sd, const char *name);
// The "GryvaneInfoF" attribute of a data set as its indented "name: value" text; false
// when there is none (or it is 10 characters or fewer).
bool read_anciliary_GryvaneInfoF(int32_t sds, std::string &text);
// Earth locator icon with the granule outline drawn into the three colour data sets.
void insert_hearth_hdf_iconfile(const char *path, const char *label, int baseLength, int W,
                                int H);
// Text of the mosaic log block of one plane-file update (the swath-grid form without the
// input line when input is null), naming the output projection in use.
std::string mosaic_log_block(const char *input, const char *fileName, int W, int H, int w,
                             int h);
// Appends a log block to the mosaic's log, base + ".met" (its staged copy while the
// granule's update is staged).
void append_mosaic_log(const std::string &base, const std::string &block);
namespace gryvane {
// The update rectangle of the granule inside the full-area plane that the resamplers
// fill: the index-map grid at its static shift, clipped to the full area.
MosaicUpdate current_update();
// The update's rows of a full-area plane.
std::vector<uint8_t> crop_update(const uint8_t *full, const MosaicUpdate &u);
}  // namespace gryvane
