// Writes the vector map files (coastlines, rivers, national borders) from the binned
// GSHHG files that Debian ships (netCDF-4), into one maps directory.
//
//   gryvane_make_maps GSHHG_DIR RESOLUTION OUT_DIR
//
// RESOLUTION is one of GSHHG's letters (c, l, i, h, f). The binned files keep every point
// as an unsigned 16-bit offset from the south-west corner of its bin, so one integer
// divisor per axis holds every point exactly.
//
// Which lines go where:
//   KVWORLD_MAP           shorelines: ocean coasts (level 1) and lake shores (level 2)
//   KVRIVERS_MAP_RANK1    river classes 0 (double-lined rivers) and 1 (permanent major)
//   KVRIVERS_MAP_RANK2    class 2 (additional major rivers)
//   KVRIVERS_MAP_RANK3    class 3 (additional rivers)
//   KVRIVERS_MAP_RANK4    class 4 (minor rivers)
//   KVRIVERS_MAP_RANK567  classes 5, 6, 7 (intermittent rivers)
//   KVRIVERS_MAP_RANK8    classes 8, 9, 10 (canals)
//   KVBOUNDARIES_MAP      border level 1 (national borders)
#include <netcdf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPenLift = -8421;

struct NcFile {
  int id = -1;
  std::string path;
  explicit NcFile(const std::string& p) : path(p) {
    if (nc_open(p.c_str(), NC_NOWRITE, &id) != NC_NOERR)
      throw std::runtime_error("cannot open " + p);
  }
  ~NcFile() { if (id >= 0) nc_close(id); }
  NcFile(const NcFile&) = delete;
  NcFile& operator=(const NcFile&) = delete;

  int varid(const char* name) const {
    int v = -1;
    if (nc_inq_varid(id, name, &v) != NC_NOERR)
      throw std::runtime_error(path + ": no variable " + name);
    return v;
  }
  size_t length(const char* name) const {
    int v = varid(name), ndims = 0, dim = 0;
    if (nc_inq_varndims(id, v, &ndims) != NC_NOERR || ndims != 1 ||
        nc_inq_vardimid(id, v, &dim) != NC_NOERR)
      throw std::runtime_error(path + ": " + name + " is not one-dimensional");
    size_t n = 0;
    nc_inq_dimlen(id, dim, &n);
    return n;
  }
  std::vector<int32_t> ints(const char* name) const {
    std::vector<int32_t> out(length(name));
    if (!out.empty() && nc_get_var_int(id, varid(name), out.data()) != NC_NOERR)
      throw std::runtime_error(path + ": cannot read " + name);
    return out;
  }
  int32_t scalar(const char* name) const {
    std::vector<int32_t> v = ints(name);
    if (v.empty()) throw std::runtime_error(path + ": " + name + " is empty");
    return v[0];
  }
};

// One polyline of a bin with the class it belongs to.
struct Segment {
  int level;
  std::vector<int32_t> lon, lat;  // already multiplied by the divisor
};

struct Binned {
  int32_t divisor = 1;
  std::vector<Segment> segments;
};

// Reads every segment of a binned file. Shoreline files pack point count and level into
// one word per segment; river and border files keep them in two variables.
Binned read_binned(const std::string& path, bool shoreline) {
  NcFile f(path);
  const int32_t minutes = f.scalar("Bin_size_in_minutes");
  const int32_t nx = f.scalar("N_bins_in_360_longitude_range");
  const int32_t ny = f.scalar("N_bins_in_180_degree_latitude_range");
  if (minutes <= 0 || nx <= 0 || ny <= 0 || int64_t(nx) * minutes != 360 * 60 ||
      int64_t(ny) * minutes != 180 * 60)
    throw std::runtime_error(path + ": unexpected bin layout");

  // lon = corner + offset * minutes / (60 * 65535) degrees: the smallest divisor that
  // makes every such value an integer.
  const int64_t full = 60LL * 65535;
  const int64_t g = std::gcd<int64_t, int64_t>(minutes, full);
  Binned out;
  out.divisor = int32_t(full / g);
  const int64_t step = minutes / g;                 // one offset unit, in divisor units
  const int64_t bin = int64_t(minutes) * out.divisor / 60;  // one bin, in divisor units
  if (360LL * out.divisor > INT32_MAX)
    throw std::runtime_error(path + ": divisor too large for 32-bit values");

  const std::vector<int32_t> first_seg = f.ints("Id_of_first_segment_in_a_bin");
  const std::vector<int32_t> nseg = f.ints("N_segments_in_a_bin");
  const std::vector<int32_t> first_pt = f.ints("Id_of_first_point_in_a_segment");
  const std::vector<int32_t> dx = f.ints("Relative_longitude_from_SW_corner_of_bin");
  const std::vector<int32_t> dy = f.ints("Relative_latitude_from_SW_corner_of_bin");
  std::vector<int32_t> npts, level, info;
  if (shoreline) {
    info = f.ints("Embedded_npts_levels_exit_entry_for_a_segment");
  } else {
    npts = f.ints("N_points_for_a_segment");
    level = f.ints("Hierarchial_level_of_a_segment");
  }
  const size_t nsegs = first_pt.size();
  if (first_seg.size() != size_t(nx) * ny || nseg.size() != first_seg.size() ||
      dx.size() != dy.size() || (shoreline ? info.size() : npts.size()) != nsegs ||
      (!shoreline && level.size() != nsegs))
    throw std::runtime_error(path + ": inconsistent sizes");

  for (size_t b = 0; b < first_seg.size(); ++b) {
    // Bins run west to east from longitude 0, rows north to south. Bins east of 180
    // are moved to the western hemisphere: no segment crosses a bin edge, so each stays
    // in one piece.
    const int64_t col = int64_t(b) % nx, row = int64_t(b) / nx;
    int64_t lon0 = col * bin;
    if (col * minutes >= 180 * 60) lon0 -= 360LL * out.divisor;
    const int64_t lat0 = 90LL * out.divisor - (row + 1) * bin;
    for (int32_t s = 0; s < nseg[b]; ++s) {
      const int64_t si = int64_t(first_seg[b]) + s;
      if (si < 0 || size_t(si) >= nsegs) throw std::runtime_error(path + ": bad segment index");
      Segment seg;
      int64_t n;
      if (shoreline) {
        const uint32_t w = uint32_t(info[si]);
        n = w >> 9;
        seg.level = int((w >> 6) & 7);
      } else {
        n = npts[si];
        seg.level = level[si];
      }
      const int64_t p0 = first_pt[si];
      if (n < 0 || p0 < 0 || size_t(p0 + n) > dx.size())
        throw std::runtime_error(path + ": bad point range");
      for (int64_t p = p0; p < p0 + n; ++p) {
        int64_t x = lon0 + int64_t(uint16_t(dx[p])) * step;
        const int64_t y = lat0 + int64_t(uint16_t(dy[p])) * step;
        // A longitude that happens to equal the pen-lift mark moves by one unit.
        if (x == kPenLift) x += 1;
        seg.lon.push_back(int32_t(x));
        seg.lat.push_back(int32_t(y));
      }
      if (seg.lon.size() >= 2) out.segments.push_back(std::move(seg));
    }
  }
  return out;
}

// GSHHG keeps straight borders (a meridian or a parallel, such as 141 W or 49 N) as two
// far-apart points, and the map drawing leaves out a jump longer than a fifth of the image
// or 2 degrees. Points are inserted along every longer step, on the straight line in
// longitude and latitude that such a border follows, so that every border draws.
constexpr double kLongestStepDegrees = 0.05;

void densify(Binned& map) {
  const int64_t longest = std::max<int64_t>(1, int64_t(kLongestStepDegrees * map.divisor));
  for (Segment& seg : map.segments) {
    std::vector<int32_t> lon, lat;
    for (size_t i = 0; i < seg.lon.size(); ++i) {
      if (i > 0) {
        const int64_t x0 = seg.lon[i - 1], y0 = seg.lat[i - 1];
        const int64_t dx = int64_t(seg.lon[i]) - x0, dy = int64_t(seg.lat[i]) - y0;
        const int64_t steps = (std::max(std::llabs(dx), std::llabs(dy)) + longest - 1) / longest;
        for (int64_t k = 1; k < steps; ++k) {
          int64_t x = x0 + dx * k / steps;
          if (x == kPenLift) x += 1;
          lon.push_back(int32_t(x));
          lat.push_back(int32_t(y0 + dy * k / steps));
        }
      }
      lon.push_back(seg.lon[i]);
      lat.push_back(seg.lat[i]);
    }
    seg.lon.swap(lon);
    seg.lat.swap(lat);
  }
}

void put_le32(std::vector<unsigned char>& buf, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) buf.push_back((u >> (8 * i)) & 0xff);
}

// Writes a little-endian map file of two values per record, a pen lift between lines.
// Written under a temporary name and renamed, so a reader never sees half a file.
size_t write_map(const std::string& dir, const char* name, const Binned& src,
                 const std::vector<int>& levels) {
  std::vector<unsigned char> records;
  size_t m = 0;
  for (const Segment& seg : src.segments) {
    bool wanted = false;
    for (int l : levels) wanted = wanted || l == seg.level;
    if (!wanted) continue;
    if (m > 0) {
      put_le32(records, kPenLift);
      put_le32(records, 0);
      ++m;
    }
    for (size_t i = 0; i < seg.lon.size(); ++i) {
      put_le32(records, seg.lon[i]);
      put_le32(records, seg.lat[i]);
    }
    m += seg.lon.size();
  }
  if (m > size_t(INT32_MAX)) throw std::runtime_error(std::string(name) + ": too many points");
  std::vector<unsigned char> head = {'K', 'R', 'V', '0', 0, 1};
  put_le32(head, 2);
  put_le32(head, int32_t(m));
  put_le32(head, src.divisor);
  put_le32(head, src.divisor);

  const std::string path = dir + "/" + name, tmp = path + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + tmp);
  const bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
                  std::fwrite(records.data(), 1, records.size(), f) == records.size();
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    throw std::runtime_error("cannot write " + path);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s GSHHG_DIR RESOLUTION OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string src = argv[1], res = argv[2], out = argv[3];
  try {
    const Binned shore = read_binned(src + "/binned_GSHHS_" + res + ".nc", true);
    const Binned rivers = read_binned(src + "/binned_river_" + res + ".nc", false);
    Binned borders = read_binned(src + "/binned_border_" + res + ".nc", false);
    densify(borders);
    struct { const char* name; const Binned* src; std::vector<int> levels; } files[] = {
        {"KVWORLD_MAP", &shore, {1, 2}},
        {"KVRIVERS_MAP_RANK1", &rivers, {0, 1}},
        {"KVRIVERS_MAP_RANK2", &rivers, {2}},
        {"KVRIVERS_MAP_RANK3", &rivers, {3}},
        {"KVRIVERS_MAP_RANK4", &rivers, {4}},
        {"KVRIVERS_MAP_RANK567", &rivers, {5, 6, 7}},
        {"KVRIVERS_MAP_RANK8", &rivers, {8, 9, 10}},
        {"KVBOUNDARIES_MAP", &borders, {1}},
    };
    for (const auto& f : files) {
      const size_t m = write_map(out, f.name, *f.src, f.levels);
      if (m == 0) throw std::runtime_error(std::string(f.name) + ": no lines in the source");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gryvane_make_maps: %s\n", e.what());
    return 1;
  }
  return 0;
}
