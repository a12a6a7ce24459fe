// Hand-over hooks toward the sibling programs. Nothing listens on this side: each hook
// reads and writes nothing and returns at once (those of a caller that expects a value give
// back their first argument). A test may watch them through hook_tap, which gets copies.
#include "workspace/workspace.h"

#include <cstdio>
#include <cstring>

namespace workspace {
// While this is null a hook does not even format its arguments, so the cost of a call is one test.
HookTap *hook_tap = nullptr;
}  // namespace workspace

using workspace::hook_tap;

namespace {

// Seventeen significant digits are enough to read back the same double, and ints print as plain
// digits: 512 gives "512", while 0.1 gives "0.10000000000000001".
std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
// Zero bytes inside the block are kept, because the length is given. A null pointer yields the
// same empty string as a length of 0, so a tap cannot tell the two apart.
std::string bytes(const void *p, size_t n) {
    return p ? std::string(static_cast<const char *>(p), n) : std::string();
}
// A null string and an empty one look alike to the tap.
std::string text(const char *s) { return s ? std::string(s) : std::string(); }

}  // namespace

void DROP_DATA_TO_ZELMAR(int bytesPerValue, int plane, int fit, int numberType, int x, int y,
                         int width, int height, int targetWidth, int targetHeight,
                         const void *values, const char *planeName) {
    if (!hook_tap) return;
    // A size or element width below 1 gives length 0, so nothing is read through the pointer.
    // Otherwise the cast comes first and the product is formed in size_t: 4 bytes by 100 by 50
    // copies 20000 bytes, which the caller's array must hold.
    const size_t n = bytesPerValue > 0 && width > 0 && height > 0
                         ? size_t(bytesPerValue) * width * height
                         : 0;
    // The strings follow the order of the parameters, so a tap finds a value by its position:
    // width is at index 6, the raw values at index 10.
    hook_tap->called("DROP_DATA_TO_ZELMAR",
                     {number(bytesPerValue), number(plane), number(fit), number(numberType),
                      number(x), number(y), number(width), number(height), number(targetWidth),
                      number(targetHeight), bytes(values, n), text(planeName)});
}

void drop_image_to_zelmar(int plane, int x, int y, int width, int height,
                          const unsigned char *pixels, int withPalette,
                          const unsigned short *red) {
    if (!hook_tap) return;
    // One byte per pixel is assumed here.
    const size_t n = width > 0 && height > 0 ? size_t(width) * height : 0;
    // The pointer decides whether the palette is copied, not withPalette. A non-null red must hold
    // 256 entries, which is 512 bytes with a 2-byte short.
    hook_tap->called("drop_image_to_zelmar",
                     {number(plane), number(x), number(y), number(width), number(height),
                      bytes(pixels, n), number(withPalette),
                      bytes(red, red ? 256 * sizeof *red : 0)});
}

// The three pointers are not written through, so a caller must give its variables usable values
// before the call.
void get_dravost_view_planes(int *, int *, int *) {
    if (hook_tap) hook_tap->called("get_dravost_view_planes", {});
}

void send_enhance(int colourPlane, int x, int y, int width, int height, int a, int b, int c,
                  double low, double high) {
    if (hook_tap)
        hook_tap->called("send_enhance", {number(colourPlane), number(x), number(y),
                                          number(width), number(height), number(a), number(b),
                                          number(c), number(low), number(high)});
}

void send_clear_area(int zero, int x, int y, int width, int height, int three) {
    if (hook_tap)
        hook_tap->called("send_clear_area", {number(zero), number(x), number(y), number(width),
                                             number(height), number(three)});
}

void set_projection_from_geometry(int x, int y, int width, int height, int projection,
                                  const double *latitudeFrom, const double *latitudeTo,
                                  const double *longitudeFrom, const double *longitudeTo,
                                  const double *parameters) {
    if (!hook_tap) return;
    // Each latitude and longitude pointer is read as three doubles, 24 bytes, and parameters as
    // sixteen, 128 bytes. Null is accepted and arrives as an empty string, but a shorter array
    // would be read past its end.
    const size_t triple = 3 * sizeof(double);
    hook_tap->called("set_projection_from_geometry",
                     {number(x), number(y), number(width), number(height), number(projection),
                      bytes(latitudeFrom, triple), bytes(latitudeTo, triple),
                      bytes(longitudeFrom, triple), bytes(longitudeTo, triple),
                      bytes(parameters, 16 * sizeof(double))});
}

// Both river arrays must hold eight ints when they are not null.
void send_world_map2(int zero, int coastlines, int boundaries, const int *riverRanks,
                     int coastlineColor, int boundaryColor, const int *riverColors) {
    if (hook_tap)
        hook_tap->called("send_world_map2",
                         {number(zero), number(coastlines), number(boundaries),
                          bytes(riverRanks, 8 * sizeof(int)), number(coastlineColor),
                          number(boundaryColor), bytes(riverColors, 8 * sizeof(int))});
}

void send_new_project(const char *projectName, int a, int b, int c, int d, int e, int f) {
    if (hook_tap)
        hook_tap->called("send_new_project", {text(projectName), number(a), number(b), number(c),
                                              number(d), number(e), number(f)});
}

// The status comes back unchanged with or without a tap, so watching a call does not alter what
// the caller does next.
int send_ack_dravost_block(int status) {
    if (hook_tap) hook_tap->called("send_ack_dravost_block", {number(status)});
    return status;
}

void Zel_geteditorboxfromzelmar() {
    if (hook_tap) hook_tap->called("Zel_geteditorboxfromzelmar", {});
}

// The tap gets the addresses as numbers, not the curve points. A double holds whole numbers
// exactly up to 2^53, so larger addresses may be rounded. The curves and count stay as they were,
// since x itself is handed back.
float **Contour_smooth_curves(float **x, float **y, int *count) {
    if (hook_tap)
        hook_tap->called("Contour_smooth_curves",
                         {number(double(reinterpret_cast<uintptr_t>(x))),
                          number(double(reinterpret_cast<uintptr_t>(y))),
                          number(double(reinterpret_cast<uintptr_t>(count)))});
    return x;
}

int Plot_set_domain(int value) {
    if (hook_tap) hook_tap->called("Plot_set_domain", {number(value)});
    return value;
}

// The result is the caller's own pointer, not a new image, so it must not be freed a second time.
XImage *Draw_histo_set_stretch(XImage *savedMap) {
    if (hook_tap)
        hook_tap->called("Draw_histo_set_stretch",
                         {number(double(reinterpret_cast<uintptr_t>(savedMap)))});
    return savedMap;
}

int draw_MODIS_spot2(int value) {
    if (hook_tap) hook_tap->called("draw_MODIS_spot2", {number(value)});
    return value;
}

// Only the point count of the input is reported, with -1 standing for a null record. The output
// record is not filled, so a caller reads back what it put there.
void triangulate(const char *switches, TriangulationRecord *in, TriangulationRecord *out,
                 TriangulationRecord *) {
    if (hook_tap)
        hook_tap->called("triangulate",
                         {text(switches), number(in ? in->point_count : -1)});
    (void)out;
}
