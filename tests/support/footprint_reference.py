#!/usr/bin/python3
"""Judges reprojected swath cells by the granules' footprints.

Usage: footprint_reference.py [--edge F] [--outside G] COLUMN.tif ROW.tif SCANROWS GRANULE [GRANULE ...]

COLUMN.tif and ROW.tif may each be a comma-separated list of the same length: one line of
figures per pair, the granules' footprints built once.

GRANULE is LAT.raw:LON.raw:WIDTH:HEIGHT:FIRSTROW, the granules of a mosaic in the order
they were written (one for a single export). The raw planes hold each granule's pixel
centres (float32, row by row, -999 missing). COLUMN.tif and ROW.tif hold, per cell, the
column + 1 and the row + 1 of the pixel it took (rows counted along the pass: FIRSTROW + row
+ 1), 0 or the declared NoData value where the cell stayed empty; each cell centre is placed
by the GeoTIFF's own georeferencing through GDAL/PROJ.

A pixel's footprint reaches half the step to each of its neighbours within its scan
(SCANROWS rows) and, where it has none (a granule's or a scan's edge), half the step inward:
the quadrilateral whose corners are the means of the four centres round them, the centres
continued by one step beyond the edges. A granule's footprint is the union of its pixels'.
A cell lies in a footprint when it is inside it by more than F (default 0.02) of the
pixel's half diagonal, and outside it when it lies beyond it by as much; between, on the
edge, either counts (the rounding of positions; a finer field's positions densified by
splines lie a few hundredths of a pixel off the true ones). A filled cell counts as outside
its granule's footprint when it lies beyond it by more than G (default F) of the half
diagonal.

Prints, per pair: cells=N filled=N outside=F earlier=F inside=N empty=F holes=N
  outside: share of the filled cells that lie outside the footprint of the granule whose
           pixel they hold;
  earlier: share of the filled cells that hold a later granule's pixel inside an earlier
           granule's footprint (a mosaic cell belongs to the first granule that holds it);
  inside:  cells in some granule's footprint, on the map;
  empty:   share of those that stayed empty;
  holes:   those of them whose four neighbouring cells are filled.
"""
import os
import sys

import numpy as np
from osgeo import gdal, osr
from scipy.spatial import cKDTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from nearest_reference import shown_here  # noqa: E402

EDGE = 0.02


def unit(lat, lon):
    phi, lam = np.radians(lat), np.radians(lon)
    return np.stack((np.cos(phi) * np.cos(lam), np.cos(phi) * np.sin(lam), np.sin(phi)), axis=-1)


def normalised(v):
    return v / np.linalg.norm(v, axis=-1, keepdims=True)


class Granule:
    def __init__(self, spec, scan, cap=None):
        lat_raw, lon_raw, w, h, first = spec.split(":")
        self.w, self.rows, self.first, self.scan = int(w), int(h), int(first), scan
        lat = np.fromfile(lat_raw, "<f4").reshape(self.rows, self.w).astype(np.float64)
        lon = np.fromfile(lon_raw, "<f4").reshape(self.rows, self.w).astype(np.float64)
        valid = (lat != -999) & (lon != -999) & (np.abs(lat) <= 90)
        v = unit(np.where(valid, lat, 0), np.where(valid, lon, 0))
        # Only the scans with centres near the cells (`cap`: a centre and a chord round it)
        # are built: a box of a full granule holds a few of them.
        r0, r1 = 0, self.rows
        if cap is not None:
            near = ((np.linalg.norm(v - cap[0], axis=2) <= cap[1]) & valid).any(axis=1)
            rows = np.flatnonzero(near)
            r0, r1 = (rows[0] // scan * scan, min(self.rows, (rows[-1] // scan + 1) * scan)) if len(rows) else (0, 0)
        self.h = r1 - r0
        self.valid, v = valid[r0:r1], v[r0:r1]
        # Corners of every pixel, scan by scan: centres continued one step past each edge,
        # then the normalised mean of the four round each corner. Scan s has the corner rows
        # s0 + s .. s1 + s + 1 of `corners`.
        scans = (self.h + scan - 1) // scan
        self.corners = np.zeros((self.h + scans, self.w + 1, 3))
        self.ok = np.zeros((self.h, self.w), dtype=bool)
        for s0 in range(0, self.h, scan):
            s1 = min(s0 + scan, self.h)
            c = v[s0:s1]
            ok = self.valid[s0:s1]
            n = s1 - s0
            p = np.zeros((n + 2, self.w + 2, 3))
            q = np.zeros((n + 2, self.w + 2), dtype=bool)
            p[1:-1, 1:-1], q[1:-1, 1:-1] = c, ok
            if n > 1:
                p[0, 1:-1], p[-1, 1:-1] = 2 * c[0] - c[1], 2 * c[-1] - c[-2]
                q[0, 1:-1], q[-1, 1:-1] = ok[0] & ok[1], ok[-1] & ok[-2]
            p[:, 0], p[:, -1] = 2 * p[:, 1] - p[:, 2], 2 * p[:, -2] - p[:, -3]
            q[:, 0], q[:, -1] = q[:, 1] & q[:, 2], q[:, -2] & q[:, -3]
            k = normalised(p[:-1, :-1] + p[:-1, 1:] + p[1:, :-1] + p[1:, 1:])
            kv = q[:-1, :-1] & q[:-1, 1:] & q[1:, :-1] & q[1:, 1:]
            at = s0 + s0 // scan
            self.corners[at:at + n + 1] = k
            self.ok[s0:s1] = kv[:-1, :-1] & kv[:-1, 1:] & kv[1:, 1:] & kv[1:, :-1] & ok
        flat = np.flatnonzero(self.ok)
        self.flat = flat
        self.tree = cKDTree(v.reshape(-1, 3)[flat]) if len(flat) else None
        # The longest diagonal bounds the search: a cell farther than that from every
        # centre lies in no footprint.
        d = np.linalg.norm(self.corners[:-1, :-1] - self.corners[1:, 1:], axis=2)
        self.bound = 2 * float(d.max()) if len(flat) else np.inf

    def quads(self, pixels):
        """Corners (m, 4, 3) of the given pixels, in order round each."""
        r, c = pixels // self.w, pixels % self.w
        top = r + r // self.scan
        k = self.corners
        return np.stack((k[top, c], k[top, c + 1], k[top + 1, c + 1], k[top + 1, c]), axis=1)

    def depth(self, p, pixels):
        """How deep each point lies inside the given pixels' footprints, in pixel sizes
        (negative outside), and those sizes (half diagonals)."""
        q = self.quads(pixels)
        normals = np.cross(q, np.roll(q, -1, axis=1))
        middle = normalised(q.sum(axis=1))
        turn = np.sign(np.einsum("mkj,mj->m", normals, middle))
        turn[turn == 0] = 1
        n = normalised(normals * turn[:, None, None])
        size = np.linalg.norm(q[:, 0] - q[:, 2], axis=1) / 2 + 1e-300
        return np.einsum("mkj,mj->mk", n, p).min(axis=1) / size, size

    def deepest(self, p, k=8):
        """The depth of each point in the granule's footprint (in its deepest pixel, in pixel
        sizes, negative outside) and the size (half diagonal) of its nearest pixel."""
        out = np.full(len(p), -np.inf)
        size = np.zeros(len(p))
        if self.tree is None or not len(p):
            return out, size
        k = min(k, len(self.flat))
        dist, idx = self.tree.query(p, k=k, distance_upper_bound=self.bound)
        dist, idx = dist.reshape(len(p), k), idx.reshape(len(p), k)
        for j in range(k):
            found = idx[:, j] < len(self.flat)
            if not found.any():
                continue
            pix = self.flat[idx[found, j]]
            d, s = self.depth(p[found], pix)
            out[found] = np.maximum(out[found], d)
            if j == 0:
                size[found] = s
        return out, size

    def within(self, p, margin):
        """Whether each point lies in the footprint by more than `margin` pixel sizes: the
        points round it at that distance all lie in some pixel of it (a point beside the
        edge two pixels share lies in the one or the other)."""
        d, size = self.deepest(p)
        sure = d > 0
        near = np.flatnonzero(sure & (d <= margin))
        if len(near):
            q = p[near]
            a = normalised(np.cross(q, np.where(np.abs(q[:, 2:3]) < 0.9, [[0.0, 0.0, 1.0]], [[1.0, 0.0, 0.0]])))
            b = np.cross(q, a)
            ok = np.ones(len(near), dtype=bool)
            for t in np.arange(8) * np.pi / 4:
                o = normalised(q + (margin * size[near])[:, None] * (np.cos(t) * a + np.sin(t) * b))
                ok &= self.deepest(o)[0] >= 0
            sure[near] = ok
        return sure


def values(ds):
    band = ds.GetRasterBand(1)
    types = {gdal.GDT_Int16: "<i2", gdal.GDT_UInt16: "<u2", gdal.GDT_Int32: "<i4",
             gdal.GDT_UInt32: "<u4", gdal.GDT_Float32: "<f4", gdal.GDT_Byte: "u1"}
    v = np.frombuffer(band.ReadRaster(), types[band.DataType]).astype(np.float64)
    nodata = band.GetNoDataValue()
    return v, (v != 0) & ((v != nodata) if nodata is not None else True)


def main():
    global EDGE, OUTSIDE
    args = sys.argv[1:]
    if args[:1] == ["--edge"]:
        EDGE, args = float(args[1]), args[2:]
    OUTSIDE = EDGE
    if args[:1] == ["--outside"]:
        OUTSIDE, args = float(args[1]), args[2:]
    col_tifs, row_tifs, scan = args[0].split(","), args[1].split(","), int(args[2])
    cells = [cell_points(t) for t in col_tifs]
    every = np.concatenate([c[1][c[2]] for c in cells] + [np.zeros((0, 3))])
    cap = None
    if len(every):
        middle = normalised(every.sum(axis=0))
        cap = (middle, float(np.linalg.norm(every - middle, axis=1).max()) + 0.05)
    granules = [Granule(spec, scan, cap) for spec in args[3:]]
    for (ds, p, on_earth, shown, pts), row_tif in zip(cells, row_tifs):
        judge(ds, p, on_earth, shown, pts, row_tif, granules)


def cell_points(col_tif):
    """The GeoTIFF, its cells' centres as unit vectors, whether each lies on the earth and
    whether the map shows it there, and its longitude and latitude."""
    ds = gdal.Open(col_tif)
    gt = ds.GetGeoTransform()
    srs = ds.GetSpatialRef()
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    geo = srs.CloneGeogCS()
    geo.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    to_geo = osr.CoordinateTransformation(srs, geo)
    cols, rows = np.meshgrid(np.arange(ds.RasterXSize) + 0.5, np.arange(ds.RasterYSize) + 0.5)
    x = (gt[0] + cols * gt[1] + rows * gt[2]).ravel()
    y = (gt[3] + cols * gt[4] + rows * gt[5]).ravel()
    gdal.PushErrorHandler("CPLQuietErrorHandler")
    pts = np.array(to_geo.TransformPoints(np.column_stack((x, y))))
    on_earth = np.isfinite(pts[:, :2]).all(axis=1) & (np.abs(pts[:, 1]) <= 90 + 1e-9)
    # A cell the map shows elsewhere (beyond its own edge) holds no place of its own; one
    # whose place lies on the line between two cells may go either way.
    shown = shown_here(srs, geo, pts, x, y, abs(gt[1]), abs(gt[5]), 1e-6) & on_earth
    if srs.IsGeographic():
        shown = on_earth
    gdal.PopErrorHandler()
    pts[:, 1] = np.clip(pts[:, 1], -90, 90)
    p = unit(pts[:, 1], pts[:, 0])
    p[~on_earth] = 0
    return ds, p, on_earth, shown, pts


def judge(ds, p, on_earth, shown, pts, row_tif, granules):
    cv, cfilled = values(ds)
    rv, rfilled = values(gdal.Open(row_tif))
    filled = (cfilled | rfilled) & on_earth
    depth = np.full((len(granules), len(p)), -np.inf)
    sure = np.zeros((len(granules), len(p)), dtype=bool)
    for k, g in enumerate(granules):
        depth[k, on_earth] = g.deepest(p[on_earth])[0]
        sure[k, on_earth] = g.within(p[on_earth], EDGE)
    inside_any = sure.any(axis=0) & shown
    # The granule a filled cell's pixel belongs to, by its row along the pass.
    held = np.full(len(p), -1)
    row = rv - 1
    for k, g in enumerate(granules):
        held[filled & (row >= g.first) & (row < g.first + g.rows)] = k
    n_filled = int(filled.sum())
    outside = filled & ((held < 0) | (depth[np.maximum(held, 0), np.arange(len(p))] < -OUTSIDE))
    earlier = np.zeros(len(p), dtype=bool)
    for k in range(len(granules)):
        mine = filled & (held == k)
        for j in range(k):
            earlier |= mine & sure[j]
    if os.environ.get("FOOTPRINT_DETAIL"):
        for i in np.flatnonzero(outside)[:: max(1, int(outside.sum()) // 40)]:
            k = held[i]
            g = granules[k] if k >= 0 else None
            print("outside: cell %d granule %d row %d col %d depth %s lat %.5f lon %.5f" % (
                i, k, row[i] - (g.first if g else 0), cv[i] - 1, depth[:, i], pts[i, 1], pts[i, 0]), file=sys.stderr)
    if os.environ.get("FOOTPRINT_DETAIL"):
        for i in np.flatnonzero(inside_any & ~filled)[:40]:
            print("empty: cell %d depth %s lat %.5f lon %.5f" % (i, depth[:, i], pts[i, 1], pts[i, 0]), file=sys.stderr)
    if os.environ.get("FOOTPRINT_DETAIL"):
        for i in np.flatnonzero(earlier)[:40]:
            k = held[i]
            print("earlier: cell %d granule %d row %d col %d depth %s lat %.5f lon %.5f" % (
                i, k, row[i] - granules[k].first, cv[i] - 1, depth[:, i], pts[i, 1], pts[i, 0]), file=sys.stderr)
    n_inside = int(inside_any.sum())
    empty = inside_any & ~filled
    # A hole: an empty cell inside a footprint with its four neighbours filled. At a rim
    # an empty cell may be a rounding of the edge; a hole is not.
    f2 = filled.reshape(ds.RasterYSize, ds.RasterXSize)
    around = np.zeros_like(f2)
    around[1:-1, 1:-1] = f2[:-2, 1:-1] & f2[2:, 1:-1] & f2[1:-1, :-2] & f2[1:-1, 2:]
    holes = empty & around.ravel()
    if os.environ.get("FOOTPRINT_DETAIL"):
        for i in np.flatnonzero(holes)[:40]:
            print("hole: cell %d depth %s lat %.5f lon %.5f" % (i, depth[:, i], pts[i, 1], pts[i, 0]), file=sys.stderr)
    print("cells=%d filled=%d outside=%.6f earlier=%.6f inside=%d empty=%.6f holes=%d" % (
        len(p), n_filled, outside.sum() / max(n_filled, 1), earlier.sum() / max(n_filled, 1), n_inside,
        empty.sum() / max(n_inside, 1), int(holes.sum())))


main()
