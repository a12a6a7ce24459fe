// MODIS-like granules written from orbit geometry: a sun-synchronous orbit of 705 km at
// 98.2 degrees on a sphere of 6371 km, scanned +-55 degrees across track in scans of 10
// detectors (1354 samples x 203 scans of 1 km at nadir for a 5 minute granule), with the
// bow tie and the overlap of neighbouring scans toward the edges. A reduced granule keeps
// the same footprint with `reduce` times fewer samples and scans (detectors, scan
// periods and sample angles `reduce` times larger), for tests that need only the
// geometry.
//
//   OrbitGranule g = orbit_granule(90, 0);                 // over the North Pole
//   OrbitGranule e = orbit_granule(0, 180, true);          // across 180 on the equator
//   std::vector<OrbitGranule> pass = pass_granules(e, -1, 3);  // three in a row
//   OrbitSwathFiles f = write_orbit_swath(dir, "np", g);   // Latitude, Longitude, Column, Row
#pragma once

#include <string>
#include <vector>

#include "support/modis_fixtures.h"

namespace gryvane_test {

struct OrbitGranule {
    // Nadir of the middle of the granule at time 0 of the pass; `ascending` picks the
    // northbound or southbound half of the orbit (latitudes beyond 81.8 take the turning
    // point).
    double latitude = 0, longitude = 0;
    bool ascending = false;
    double start = -150;  // seconds from time 0 to the first scan
    int reduce = 10;      // 1: full size; n: 1354 / n samples, 203 / n scans
    // Every position turned this many degrees east about the polar axis, into -180..180;
    // a longitude within a nanodegree of the date line becomes exactly `seam` (180 or
    // -180), for granules whose edge lies on it.
    double turn = 0, seam = 180;
    int scanCount = 0;    // not 0: this many scans (a shorter granule of the same scans)
    // Not 0: only the samples firstSample .. firstSample + sampleCount - 1 of each scan (a
    // narrow granule cut from the same scans, its column 0 the sample firstSample).
    int firstSample = 0, sampleCount = 0;
    int scans() const;
    int samples() const;
    int rows() const { return 10 * scans(); }  // 1 km lines
    int columns() const { return sampleCount > 0 ? sampleCount : samples(); }
    // Position of 1 km line `row`, sample `column` (fractions allowed: 500 m and 250 m
    // centres lie between them; line (m + 0.5) / a - 0.5 for fine line m of a per 1 km).
    void at(double row, double column, double *latitude, double *longitude) const;
    // Every pixel centre at `a` pixels per 1 km pixel, row-major (fine columns at x / a).
    void fill(std::vector<float> *latitude, std::vector<float> *longitude, int a = 1) const;
};

// The granule whose middle scan's nadir lies at (latitude, longitude); latitude +-90 (or
// beyond +-81.8) gives the granule over that pole; `scans` not 0: that many scans.
OrbitGranule orbit_granule(double latitude, double longitude, bool ascending = false, int reduce = 10,
                           int scans = 0);
// `count` consecutive granules of the same pass, the first `first` granules after `g`
// (negative: before it).
std::vector<OrbitGranule> pass_granules(const OrbitGranule &g, int first, int count);

// A level-2-like swath file: float32 "Latitude" and "Longitude" (_FillValue -999) and
// int16 "Column" and "Row" holding each pixel's column + 1 and firstRow + row + 1 (rows
// counted along a pass), at the 1 km lattice; `fillRows` first rows of the left quarter
// carry fill geolocation (a granule starting mid-scan). Also writes the raw centres that
// nearest_reference.py reads.
struct OrbitSwathFiles {
    std::string hdf, latRaw, lonRaw;
    int columns = 0, rows = 0;
};
OrbitSwathFiles write_orbit_swath(const std::string &dir, const std::string &name, const OrbitGranule &g,
                                  int fillRows = 0, int firstRow = 0);

// Level-1B options for write_lattice_granule placing the granule on the orbit: its bands
// at 500 m and 250 m hold each fine pixel's column + 1 (band 1) and row + 1 (band 2).
// `name` is the acquisition part of the file names ("A2003001.1200.005").
LatticeGranuleOptions orbit_level1b_options(const OrbitGranule &g, const std::string &name = "A2003001.1200.005");

// Arguments of the grid writer for an EASE-Grid (Lambert azimuthal equal-area, sphere of
// 6371228 m, 25067.525 m cells scaled by `cellScale`) over the North or South Pole, `cells`
// square, one uint16 field "column_f" (its column) and "row_f" (its row).
std::vector<std::string> ease_grid_args(const std::string &path, bool south, int cells, double cellScale = 1);

}  // namespace gryvane_test
