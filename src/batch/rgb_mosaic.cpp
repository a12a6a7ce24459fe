// RGB mosaic commands: every input granule added to one mosaic of plane files or one HDF
// file, and the JPEG and GeoTIFF pictures of the finished mosaic made by the last command
// that writes it.
#include <fcntl.h>
#include <hdf/mfhdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/numeric.h"
#include "app/staged_update.h"
#include "batch/batch.h"
#include "export/export.h"
#include "hdf/attributes.h"
#include "hdf/hdf.h"
#include "hdf/whole_file.h"
#include "hdf/sd_calls.h"
#include "modis/export_rebuild.h"
#include "modis/modis.h"
#include "modis/mosaic.h"
#include "proj/proj.h"

// Builds an RGB mosaic by sending the granules of the input list one after another through
// mosaic_granule, then reads the finished planes back to make pictures of them. Each granule
// parses the same command line again, is tested against the map box and, when the mosaic is kept
// in files, is written through staged copies that are committed only once it is complete. The
// granules' results decide whether ClearFile= still applies to the next one and whether pictures
// are made. The current file, options and projection are globals, so the order of the steps
// matters and two granules cannot be processed at once.
ExtraBandsLocal EXTRABANDSLOCAL;

namespace {

// Option values are held as floating point. The helper is used because a plain cast is undefined
// for a value that int cannot hold.
int word(const char *key) { return gryvane::float_to_int<int>(Get_Word(key)); }

const char *const kNoRgb = "Gryvane do'nt know, how to create a rgb image!!\n";

// An unset slot and an empty string give the same result, so callers need only test for empty.
std::string option_text(const StringSlot &slot) { return slot ? *slot : ""; }

// The same label names the data sets when they are written and when read_hdf_planes looks for
// them, so both must get it from here.
std::string hdf_label() {
    const std::string label = option_text(STRINGS.OUTPUTSDSname);
    return label.empty() ? "Image_plane" : label;
}

// Prints the command back, with the filler and picture options only when one of them is set. It
// takes those from MISC_OPTIONS, which mosaic_granule has to fill first.
void echo_granule(bool hdf, const std::string &fileName, int clear) {
    const int filler = MISC_OPTIONS.bottom_pixel_filler;
    const bool extras = filler != 0 || MISC_OPTIONS.createJpeg != 0 || MISC_OPTIONS.createGeotiff != 0;
    const char *jpeg = get_TF(MISC_OPTIONS.createJpeg), *tiff = get_TF(MISC_OPTIONS.createGeotiff);
    const char *clearText = get_TF(clear);
    if (hdf) {
        const std::string label = hdf_label();
        if (extras)
            std::printf("create_MODIS_RGB_HDF_Mosaic    Filename=\"%s\"  OUTPUTSDSname=\"%s\"   "
                        "ClearFile=%s BottomPixelFiller=%d CreateJPEG=%s CreateGEOTIFF=%s \n",
                        fileName.c_str(), label.c_str(), clearText, filler, jpeg, tiff);
        else
            std::printf("create_MODIS_RGB_HDF_Mosaic    Filename=\"%s\"  OUTPUTSDSname=\"%s\"   "
                        "ClearFile=%s\n",
                        fileName.c_str(), label.c_str(), clearText);
        return;
    }
    const int plane = word("Plane=");
    if (extras && plane < 1)
        std::printf("create_MODIS_RGB_Mosaic    Filename=\"%s\"     ClearFile=%s   "
                    "BottomPixelFiller=%d   CreateJPEG=%s CreateGEOTIFF=%s \n",
                    fileName.c_str(), clearText, filler, jpeg, tiff);
    else if (extras)
        std::printf("create_MODIS_RGB_Mosaic    Plane=%d X=%d Y=%d   ClearFile=%s  "
                    "BottomPixelFiller=%d   CreateJPEG=%s CreateGEOTIFF=%s \n",
                    plane, word("X="), word("Y="), clearText, filler, jpeg, tiff);
    else if (plane < 1)
        std::printf("create_MODIS_RGB_Mosaic    Filename=\"%s\"     ClearFile=%s\n",
                    fileName.c_str(), clearText);
    else
        std::printf("create_MODIS_RGB_Mosaic    Plane=%d X=%d Y=%d   ClearFile=%s\n", plane,
                    word("X="), word("Y="), clearText);
}

// Polar mode: false when the granule's data lies wholly outside the box's longitudes.
bool polar_granule_in_box() {
    int32_t w = 0, h = 0;
    float *lat = nullptr, *lon = nullptr;
    set_geometry_arrays(&w, &h, &lat, &lon);
    double low = 0, high = 0;
    if (lat && lon) latitude_longitude_cutsize(&low, &high, lat, lon, w, h);
    const UserGeometry &u = USERGEOMETRY;
    // Equal bounds, as they stay when there are no geolocation arrays, mean that no range is
    // known; the test is then skipped and the GEOMETRY range below decides alone.
    if (low != high && (high < u.lonMin || low > u.lonMax)) return false;
    // Two ranges miss each other when one ends before the other begins: a granule from 10 to 20
    // and a box from 25 to 40 fail on 20 < 25. Ranges that only touch still count as inside.
    if (GEOMETRY.lonMax < u.lonMin || GEOMETRY.lonMin > u.lonMax) return false;
    std::printf("POLARALGO=======================   COMPUTE "
                "============================================\n");
    return true;
}

// The granule's update goes into copies of the mosaic's files, put in place together once
// the granule is added whole: a refusal, a failure or a stop halfway leaves every file as
// it was. The user RGB builder keeps an HDF mosaic under base + ".R".
bool stage_mosaic_files(gryvane::StagedGroup &stages, bool hdf, const std::string &base) {
    // The .met file is staged with the three planes, so that the description changes together with
    // the data.
    std::vector<std::string> files = {base + ".R", base + ".G", base + ".B", base + ".met"};
    if (hdf && MAINUSERWINDOW[0] != 0) files = {base + ".R"};
    else if (hdf) files = {base};
    // Stops at the first file that cannot be staged, which is before the build has written
    // anything.
    for (const std::string &file : files)
        if (!stages.add(file)) return false;
    return true;
}

// Every staged HDF file that was written must read whole before it is put in place.
bool staged_hdf_whole(const gryvane::StagedGroup &stages) {
    for (size_t i = 0; i < stages.size(); i++) {
        const gryvane::StagedUpdate &f = stages.file(i);
        struct stat st {};
        if (stat(f.name().c_str(), &st) != 0 || st.st_size == 0) continue;  // not made
        if (!gryvane::hdf_file_whole(f.name().c_str())) {
            // The staged copy is what was examined, but the message names the target, which is the
            // file the user asked for.
            gryvane::report_output_failure(f.target(),
                                           "the file was not written whole (is the disk full?)");
            return false;
        }
    }
    return true;
}

// One granule (HDFFileName) added to the mosaic.
// 1 when the granule was added, -1 when it was refused or failed, 0 when it was passed by.
int mosaic_granule(bool hdf, char *rest, int first) {
    // The line is parsed anew for each granule, so these words must be back at 0 first; otherwise
    // a value changed for the previous granule would remain. WidthTo= and HeightTo= are not among
    // them.
    for (const char *key : {"Width=", "Height=", "LatitudeMin=", "LatitudeMax=", "LongitudeMin=",
                            "LongitudeMax=", "ClearFile=", "Enhance=", "minR=", "minG=", "minB=",
                            "maxR=", "maxG=", "maxB=", "Short=", "X=", "Y="})
        Set_Word(key, 0);
    Set_Word("Plane=", -1);
    Ftr_anallineoptions(rest);
    Ftr_analstrings(rest);
    gryvane::refuse_large_size_options();
    // A mosaic is made at the projection's size: the memory for it is there, or nothing starts.
    gryvane::refuse_without_memory(Get_Word("WidthTo="), Get_Word("HeightTo="));
    set_last_dravost_geometry(0, 0);
    const std::string fileName = option_text(STRINGS.FileName);
    // A granule needs an input file and a place to go, either a file name or a workspace plane of
    // 1 or more.
    if (HDFFileName[0] == '\0' || (fileName.empty() && word("Plane=") <= 0)) {
        std::printf("%s", hdf ? "create_MODIS_RGB_HDF_image(1) filename error !!\n"
                              : "create_MODIS_RGB_image(1) filename error !!\n");
        HDF_exitquitNetERR();
    }
    MODIS_file_set(HDFFileName);
    const int product = ATMCOR.productType;
    if (product == 4 || product == 6 || product == 7) SDS_SELECTION();
    SET_ENHANCE_VALUE();
    // Copied out of the word table because echo_granule and, after the last granule,
    // write_pictures read these options from MISC_OPTIONS.
    MISC_OPTIONS.bottom_pixel_filler = word("BottomPixelFiller=");
    MISC_OPTIONS.createJpeg = word("CreateJPEG=");
    MISC_OPTIONS.createGeotiff = word("CreateGEOTIFF=");
    // A granule without an RGB image is passed by with 0 and not refused with -1, so it does not
    // keep the pictures from being made.
    if (!is_rgb_image()) {
        std::printf("%s", kNoRgb);
        return 0;
    }
    // Echoed before ClearFile= is zeroed below, so later granules also show the value given on the
    // line.
    if (HDFVERBOSE) echo_granule(hdf, fileName, word("ClearFile="));
    get_extra_global_parameters(HDFFileName);
    // The HDF form takes a requested size straight into the globals, and only when both sides are
    // given; the plane form hands its size to compute_image_dimension_set_towomod further down.
    if (hdf && word("WidthTo=") != 0 && word("HeightTo=") != 0) {
        TOWOMOD.requestedWidth = USERGEOMETRY.width = word("WidthTo=");
        TOWOMOD.requestedHeight = USERGEOMETRY.height = word("HeightTo=");
    }
    if (EJECT_FLAG_TEST()) return 0;
    build_1km_latlon_resolution(HDFFileName, 1, -1);
    if (companion_refused()) return -1;
    compute_ideal_size_and_shift(&paramsTO);
    set_user_geometry();
    move_earthicon();
    // Parsing the line again has brought ClearFile= back, so it is zeroed for every granule but
    // the first; otherwise each one would start the mosaic over.
    if (!first) Set_Word("ClearFile=", 0);
    // Tested before anything is staged, so a granule outside the box does not touch the mosaic
    // files.
    if (!gryvane::mosaic_granule_in_box()) return 0;
    if (!hdf && EXTRABANDS.polarMode && !polar_granule_in_box()) return 0;
    if (!hdf && !compute_image_dimension_set_towomod(1, HDFFileName, word("WidthTo="),
                                                     word("HeightTo="), nullptr, nullptr))
        return 0;
    if (!hdf) gryvane::refuse_large_grid();
    const std::string path = OUTPUTDIRECT + fileName;
    const std::string label = hdf_label();
    // The window type is switched for the build only and has to be put back on both ways out,
    // after a failed staging and after the build.
    MAINWINDOWTYPE = set_switch_window_type();
    gryvane::StagedGroup stages;
    // Workspace planes are not files, so nothing is staged or committed for them.
    if (word("Plane=") < 1 && !stage_mosaic_files(stages, hdf, path)) {
        MAINWINDOWTYPE = SAVEMAINWINDOWTYPE;
        return -1;
    }
    // The Short= option is passed inverted: 1 when it is 0 or absent, 0 when it is set. The path
    // given is the mosaic's own, not the name of a staged copy.
    const int added = build_modis_RGBSPECFORMATONFILE(
        HDFFileName, path.c_str(), word("ClearFile="), word("Short=") == 0 ? 1 : 0,
        word("Plane="), word("X="), word("Y="), hdf ? 1 : 0, hdf ? label.c_str() : nullptr);
    MAINWINDOWTYPE = SAVEMAINWINDOWTYPE;
    if (!added) {
        gryvane::report_output_failure(word("Plane=") >= 1 ? "the workspace planes" : path,
                                       "the granule could not be added to the mosaic");
        return -1;
    }
    // The whole-file test stands before the commit in the condition, so an HDF copy that fails it
    // is not put in place. Plane files go straight to the commit.
    if (word("Plane=") < 1 && ((hdf && !staged_hdf_whole(stages)) || !stages.commit()))
        return -1;
    // Reached only after the commit, so the swath output and status file are set for granules that
    // really went in.
    gryvane::set_swath_output(fileName);
    set_status_file(HDFFileName);
    return 1;
}

// Whole plane file of width x height bytes into byte `channel` of each pixel triple.
bool read_plane_file(const std::string &path, int channel, std::vector<unsigned char> &rgb,
                     int width, int height) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    // Computed in 64 bits, as large mosaics pass the range of int: 50000 x 50000 is 2,500,000,000
    // bytes.
    const long long expected = (long long)width * height;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    // A shorter file is refused; of a longer one only the first width x height bytes are used.
    if (ok && (long long)st.st_size < expected) {
        std::printf("Error:  in writing image bad dimensions: file %s size %lld must be %lld\n",
                    path.c_str(), (long long)st.st_size, expected);
        ok = false;
    }
    // After a failure the buffer stays empty and the read is skipped, while the descriptor is
    // still closed below.
    std::vector<unsigned char> plane(ok ? size_t(expected) : 0);
    ok = ok && gryvane::read_fully(fd, plane.data(), plane.size());
    close(fd);
    if (!ok) return false;
    // Planes are interleaved: pixel 2 of channel 1 goes to byte 2 * 3 + 1 = 7. The caller must
    // have sized rgb for three bytes a pixel.
    for (size_t p = 0; p < plane.size(); p++) rgb[p * 3 + size_t(channel)] = plane[p];
    return true;
}

// The three colour data sets of an HDF mosaic; only height x width uint8 sets fit.
bool read_hdf_planes(const std::string &path, std::vector<unsigned char> &rgb, int width,
                     int height) {
    const int32 sd = SDstart(path.c_str(), DFACC_READ);
    if (sd == -1) return false;
    const std::string label = hdf_label();
    bool ok = true;
    // One buffer serves all three colours in turn, each being spread into rgb before the next is
    // read.
    std::vector<unsigned char> plane(size_t(width) * size_t(height));
    for (int c = 0; ok && c < 3; c++) {
        char name[256];
        set_sds_outputlabel(name, label.c_str(), c);
        const int index = check_is_sds_there(sd, name);
        // A missing colour fails the whole read without a message here; write_pictures reports it.
        if (index < 0) {
            ok = false;
            break;
        }
        const int32 sds = hdf_sd::select_values(sd, index);
        char found[H4_MAX_NC_NAME + 1] = "";
        int32 rank = 0, type = 0, attributes = 0, dims[H4_MAX_VAR_DIMS] = {0};
        if (sds == -1 || SDgetinfo(sds, found, &rank, dims, &type, &attributes) == -1) {
            std::printf("Error:  in selecting sds %d\n", index);
            ok = false;
        } else if (rank != 2 || dims[0] != height || dims[1] != width || type != DFNT_UINT8) {
            std::printf("Error:  in writing image bad dimensions: sds sizes %d,%d must be %d,%d\n",
                        int(dims[0]), int(dims[1]), height, width);
            ok = false;
        } else {
            // HDF puts the slowest dimension first, so height comes before width. The checks above
            // make the read exactly as large as the buffer, one byte for each pixel.
            int32 start[2] = {0, 0}, edges[2] = {height, width};
            ok = SDreaddata(sds, start, nullptr, edges, plane.data()) != -1;
            for (size_t p = 0; ok && p < plane.size(); p++) rgb[p * 3 + size_t(c)] = plane[p];
        }
        // The handle may be good even though its description failed or its sizes did not fit, so
        // access is ended in those cases too.
        if (sds != -1) SDendaccess(sds);
    }
    SDend(sd);
    return ok;
}

// Joins the three planes into pixel triples, draws the additions and the frame into one buffer,
// and writes the JPEG and the GeoTIFF from it. Planes that cannot be read end it before any
// picture file is touched.
void write_pictures(bool hdf, const std::string &base, int width, int height) {
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3, 0);
    bool read = true;
    if (hdf) {
        read = read_hdf_planes(base, rgb, width, height);
    } else {
        static const char *const suffix[3] = {".R", ".G", ".B"};
        for (int c = 0; read && c < 3; c++)
            read = read_plane_file(base + suffix[c], c, rgb, width, height);
    }
    if (!read) {
        gryvane::report_output_failure(base, "the mosaic planes could not be read for its picture");
        return;
    }
    set_toscaxtoscay(width, height);
    // A malloc buffer and not the vector, because the calls below receive the pointer's address
    // and may exchange the block; whatever it points to at the end goes to std::free.
    unsigned char *buffer = static_cast<unsigned char *>(std::malloc(rgb.size()));
    if (!buffer) return;
    std::memcpy(buffer, rgb.data(), rgb.size());
    insert_all_addings(&buffer, nullptr, nullptr, width, height);
    // mosaic_granule sets this only for a granule that was added, so it is set again for a command
    // whose granules were all passed by.
    gryvane::set_swath_output(option_text(STRINGS.FileName));
    insert_granules_swath(buffer, width, height);
    const int gridWidth = width, gridHeight = height;  // the mosaic's grid, before any frame
    // Width and height are passed by address, so from here on they are the sizes of the framed
    // picture, and both picture files use them.
    add_frame_to_file24b(&width, &height, &buffer);
    const char *rule = "==========================================================\n";
    const int code = paramsTO.code;
    // The code is checked against the table's range before it is used as an index; outside it the
    // name is left empty.
    const char *projection = code >= 0 && code < 34 ? PROJNAME[code] : "";
    if (MISC_OPTIONS.createJpeg) {
        const std::string jpg = base + ".jpg", met = jpg + ".met";
        if (!write_JPEG_file(jpg.c_str(), 96, height, width, 3, 0, buffer)) {
            gryvane::report_output_failure(jpg, "the JPEG file could not be written");
        } else {
            double latMin = 0, latMax = 0, lonMin = 0, lonMax = 0;
            get_image_geometry(&latMin, &latMax, &lonMin, &lonMax);
            if (FILE *f = std::fopen(met.c_str(), "w")) {
                std::fprintf(f, "%s Create jpeg file:%s\n Sizes width: %d %s: %d\n Latitudes: %f %f \n"
                                " Longitudes: %f %f\n Projection: %s\n%s",
                             rule, met.c_str(), width, hdf ? "height" : "imageh", height, latMin,
                             latMax, lonMin, lonMax, projection, rule);
                add_print_info(f, paramsTO);
                std::fclose(f);
            }
        }
    }
    if (MISC_OPTIONS.createGeotiff) {
        const std::string tif = base + ".tif", met = tif + ".met";
        // The grid is handed over at its size without the frame, while the pixels are written at
        // the framed size.
        gryvane::with_mosaic_grid(gridWidth, gridHeight,
                                  [&] { write_GEOTIFF_file(tif.c_str(), height, width, 3, buffer, 1); });
        // Success is judged by the presence of the file, and the .met text is written only when it
        // is there.
        if (access(tif.c_str(), F_OK) != 0) {
            gryvane::report_output_failure(tif, "the GeoTIFF file could not be written");
        } else if (FILE *f = std::fopen(met.c_str(), "w")) {
            if (hdf)
                std::fprintf(f, "%s Create geotiff file:%s\n Sizes width: %d\n%s", rule,
                             met.c_str(), width, rule);
            else
                std::fprintf(f, "%s Create geotiff file:%s\n Sizes width: %d imageh: %d\n%s",
                             rule, met.c_str(), width, height, rule);
            add_GeoTiff_info(f, 3, 1);
            std::fclose(f);
        }
    }
    std::free(buffer);
}

// The run's retry list of granules that ran out of memory in polar mode.
std::string retry_list_name() {
    // Without a temporary directory the name is empty, which makes run_mosaic_command skip the
    // retry pass.
    const char *dir = gryvane::run_tmp_dir();
    if (!dir) return "";
    // The process number in the name keeps runs that share a directory from reading each other's
    // lists.
    return std::string(dir) + "/BADIMAGESLIST" + std::to_string(int(getpid()));
}

// Raises the flag of every granule-index value that starts one of the part file's even
// rows (first non-zero byte among its first 100); false when the file cannot be opened.
bool scan_part_file(ExtraBandsLocal &part) {
    // Cleared before the file is opened, so that a failure leaves no flags of an earlier scan.
    std::memset(part.flags, 0, sizeof part.flags);
    FILE *f = part.file ? std::fopen(part.file, "rb") : nullptr;
    if (!f) return false;
    // A negative width becomes 0, for which the loop below does not run.
    const size_t width = size_t(std::max(part.width, 0));
    std::vector<unsigned char> row(width);
    for (int r = 0; r < part.height && width > 0; r += 2) {
        if (std::fread(row.data(), 1, width, f) != width) break;
        // Only the first non-zero byte of the row counts: a row starting 0 0 17 17 23 raises flag
        // 17 and leaves 23 alone.
        for (size_t j = 0; j < width && j < 100; j++)
            if (row[j] != 0) {
                part.flags[row[j]] = 1;
                break;
            }
        // The odd row is read only to move on to the next even one; a short read ends the scan
        // with the flags found so far.
        if (std::fread(row.data(), 1, width, f) != width) break;
    }
    std::fclose(f);
    std::printf("IMAGE TEST: %d %d : %s\n", part.width, part.height, part.file);
    for (int v = 0; v < 256; v++)
        if (part.flags[v]) std::printf("%3d: %d\n", v, 1);
    return true;
}

// Runs all granules of one command and then makes the pictures. Between begin_mosaic_box and
// end_mosaic_box there is no return, so the two calls stay paired.
void run_mosaic_command(bool hdf, char *rest) {
    int first = 1, width = 0, height = 0;
    bool added = false, refused = false;
    gryvane::begin_mosaic_box();
    // Adds one granule's result to the running totals: added and refused stay true once set, while
    // a result of 0 changes neither.
    auto granule = [&]() {
        READ_GLOBALS(HDFFileName);
        const int result = mosaic_granule(hdf, rest, first);
        added = added || result > 0;
        refused = refused || result < 0;
        // The picture size is taken once, from the first granule that leaves a width, so later
        // ones cannot change it.
        if (width == 0) width = USERGEOMETRY.width, height = USERGEOMETRY.height;
        // ClearFile= starts the mosaic with the first granule added (not one passed by).
        if (added) first = 0;
    };
    auto listed = [&](int slot) {
        RGBMOSAICLOOP = slot;
        const std::string path = HDFFILENAME + "/" + LDIRITEMSBK[size_t(slot)];
        std::snprintf(HDFFileName, sizeof HDFFileName, "%s", path.c_str());
        if (HDFVERBOSE) {
            if (hdf) std::printf("%s\n", HDFFileName);
            else std::printf("%d: %s\n", slot, HDFFileName);
        }
        // A file that does not pass the HDF check is skipped and counts neither as added nor as
        // refused.
        if (Zel_readfilecheckHDF(HDFFileName)) granule();
    };
    // With no input directory, HDFFileName already holds the single granule, and first is still 1,
    // so ClearFile= applies to it.
    if (HDFFILENAME.empty()) {
        const int result = mosaic_granule(hdf, rest, first);
        added = result > 0, refused = result < 0;
    } else {
        // Polar part mode: the granules the part file names go first, and leave the list.
        if (!hdf && EXTRABANDSLOCAL.on && scan_part_file(EXTRABANDSLOCAL)) {
            // Flags hold the list slot plus one, so value 5 means slot 4, and 0 stands for no
            // granule.
            for (int v = 1; v < 256; v++) {
                if (!EXTRABANDSLOCAL.flags[v]) continue;
                SDEND_ALL();
                const size_t slot = size_t(v - 1);
                if (slot >= LDIRITEMSBK.size() || LDIRITEMSBK[slot].empty()) continue;
                listed(int(slot));
                // Emptied so that the loop over the whole list below does not add this granule a
                // second time.
                LDIRITEMSBK[slot].clear();
            }
        }
        for (int slot = 0; slot < kInputListSize && slot < int(LDIRITEMSBK.size()); slot++) {
            SDEND_ALL();
            if (!LDIRITEMSBK[size_t(slot)].empty()) listed(slot);
        }
        const std::string retry = hdf ? "" : retry_list_name();
        if (!retry.empty() && EXTRABANDS.polarMode && access(retry.c_str(), R_OK) == 0) {
            // Raised only around the retry loop and lowered again before the pictures are made.
            EXTRABANDS.retryPass = 1;
            std::vector<std::string> names;
            {
                std::ifstream list(retry);
                // All names are read and the list is closed before any granule runs again, and the
                // file is removed after the loop. Names are split at white space, so one
                // containing a blank would arrive in pieces.
                for (std::string name; list >> name;) names.push_back(name);
            }
            for (const std::string &name : names) {
                std::snprintf(HDFFileName, sizeof HDFFileName, "%s", name.c_str());
                if (!Zel_readfilecheckHDF(HDFFileName)) continue;
                std::printf("BADLOOP: %s\n", HDFFileName);
                granule();
            }
            unlink(retry.c_str());
            EXTRABANDS.retryPass = 0;
        }
    }
    gryvane::end_mosaic_box(added);
    if (HDFVERBOSE) print_dumprgbfilename();
    const std::string fileName = option_text(STRINGS.FileName);
    if (!check_dumprgbfilename(fileName.c_str())) return;
    // The single-granule branch does not go through the granule lambda, so its size is still 0 and
    // is taken here.
    if (width == 0) width = USERGEOMETRY.width, height = USERGEOMETRY.height;
    if (width <= 0 || height <= 0) return;
    // A command whose granules were all refused leaves the pictures as they were.
    if (refused && !added) return;
    write_pictures(hdf, OUTPUTDIRECT + fileName, width, height);
}

}  // namespace

// Adds a single granule and drops the result. The caller runs the loop and says through first
// whether ClearFile= may start the mosaic; no pictures are made here.
void Ftrdec_export_MODIS_RGB_mosaicloop(char *rest, int first) { mosaic_granule(false, rest, first); }

void Ftrdec_export_MODIS_RGB_HDF_mosaicloop(char *rest, int first) {
    mosaic_granule(true, rest, first);
}

// Unlike the mosaicloop entries, this runs the whole input list and finishes with the pictures.
void Ftrdec_export_MODIS_RGB_mosaic(char *rest) { run_mosaic_command(false, rest); }

void Ftrdec_export_MODIS_RGB_HDF_mosaic(char *rest) { run_mosaic_command(true, rest); }
