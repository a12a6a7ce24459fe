#!/usr/bin/python3
"""Judges a reprojected swath against the nearest source pixel.

Usage: nearest_reference.py LAT.raw LON.raw WIDTH HEIGHT LAT.tif LON.tif SCALE [index]

LAT.tif and LON.tif may each be a comma-separated list of the same length: one line of
figures per pair, the source's search tree built once.

LAT.raw and LON.raw hold the source pixel centres (float32, row by row, -999 missing);
LAT.tif and LON.tif are the source's own Latitude and Longitude exported as integers
times SCALE (0 or the declared NoData value where the output stayed empty). Each output pixel centre is placed by the
GeoTIFF's own georeferencing through GDAL/PROJ, and its nearest source pixels are found
by great-circle distance. Prints one line of figures over the pixels inside the swath
(their nearest source pixel and its eight neighbours are valid, and the centre lies
within the local pixel spacing of it):
inside=N nearest=F four=F empty=F ratio=F within=F far=F held=F

With "index", the two images hold instead the column + 1 and the row + 1 of the source
pixel each output pixel took (0 where empty), and a pixel holds a source only when both
indices are exactly its own. `within` is the share whose source lies at most one row and
one column from the nearest. `far` is the share of all filled pixels whose centre lies
farther from every source pixel than that pixel's own spacing (one-sided at the edges);
`held`, with "index", the share whose centre lies farther from the source pixel it holds
than that pixel's step to its farthest neighbour, diagonals included (0 without "index").
A cell beyond the map's own edge, where the inverse wraps round to a place that the map
shows elsewhere, is never inside; filled, it is held wrongly unless it straddles the edge.
"""
import sys

import numpy as np
from osgeo import gdal, osr
from scipy.spatial import cKDTree


def unit(lat, lon):
    phi, lam = np.radians(lat), np.radians(lon)
    return np.column_stack((np.cos(phi) * np.cos(lam), np.cos(phi) * np.sin(lam), np.sin(phi)))


def values(ds):
    # Read through the plain buffer interface: the array helpers of some GDAL builds crash.
    band = ds.GetRasterBand(1)
    types = {gdal.GDT_Int16: "<i2", gdal.GDT_UInt16: "<u2", gdal.GDT_Int32: "<i4",
             gdal.GDT_UInt32: "<u4", gdal.GDT_Float32: "<f4", gdal.GDT_Byte: "u1"}
    return np.frombuffer(band.ReadRaster(), types[band.DataType]).astype(np.float64)


def main():
    lat_raw, lon_raw, width, height, lat_tif, lon_tif, scale = sys.argv[1:8]
    by_index = sys.argv[8:9] == ["index"]
    w, h, scale = int(width), int(height), float(scale)
    lat = np.fromfile(lat_raw, "<f4").reshape(h, w).astype(np.float64)
    lon = np.fromfile(lon_raw, "<f4").reshape(h, w).astype(np.float64)
    valid = (lat != -999) & (lon != -999)
    padded = np.pad(valid, 1, constant_values=False)
    interior = valid.copy()
    for dr in (-1, 0, 1):
        for dc in (-1, 0, 1):
            interior &= padded[1 + dr:1 + dr + h, 1 + dc:1 + dc + w]
    flat = np.flatnonzero(valid)
    tree = cKDTree(unit(lat.ravel()[flat], lon.ravel()[flat]))

    # Local spacing of each interior source pixel: its longer step to a neighbour.
    vec = unit(lat.ravel(), lon.ravel()).reshape(h, w, 3)
    step = np.zeros((h, w))
    step[1:-1, 1:-1] = np.maximum(
        np.linalg.norm(vec[2:, 1:-1] - vec[:-2, 1:-1], axis=2),
        np.linalg.norm(vec[1:-1, 2:] - vec[1:-1, :-2], axis=2)) / 2

    # The longest step between valid neighbours bounds every spacing the judgement compares
    # with: a cell farther than twice that from every source pixel is outside and far
    # whatever its exact nearest, and the tree's search for it (slow for cells far from a
    # narrow swath) is cut there.
    longest = 0.0
    for a, b in ((np.s_[1:, :], np.s_[:-1, :]), (np.s_[:, 1:], np.s_[:, :-1])):
        both = valid[a] & valid[b]
        if both.any():
            longest = max(longest, float(np.linalg.norm(vec[a] - vec[b], axis=2)[both].max()))
    bound = 2 * longest if longest > 0 else np.inf

    for one_lat, one_lon in zip(lat_tif.split(","), lon_tif.split(",")):
        judge(one_lat, one_lon, lat, lon, valid, interior, flat, tree, vec, step, w, h, scale, by_index, bound)


def shown_here(srs, geo, pts, x, y, dx, dy, margin=0.0):
    """Whether the map shows each place at its cell: its forward projection comes back
    within half a cell (less `margin` of a cell: a place half a cell from two cells, such as
    a pole on the line between them, is shown at either). Beyond a map's own edge (past a sinusoid's side, or above it close
    to a pole) the inverse wraps the longitude round to a place that the map shows
    elsewhere, and near a pole, where one cell spans many turns, to whichever longitude
    the rounding gives: such a cell shows no place, and leaving it empty is right. Where
    the meridians are parallel lines (Mercator) x repeats every turn: a cell past the
    map's side shows the place a turn away."""
    to_map = osr.CoordinateTransformation(geo, srs)
    shown = np.zeros(len(pts), dtype=bool)
    ok = np.isfinite(pts[:, :2]).all(axis=1)
    if not ok.any():
        return shown
    back = np.array(to_map.TransformPoints(pts[ok, :2]))
    miss_x, miss_y = back[:, 0] - x[ok], back[:, 1] - y[ok]
    lon0 = srs.GetProjParm(osr.SRS_PP_CENTRAL_MERIDIAN, 0.0)
    east = np.array(to_map.TransformPoints([(lon0 + 90, 0.0), (lon0 + 90, 60.0), (lon0 - 90, 0.0)]))
    turn = 2 * (east[0, 0] - east[2, 0])
    if np.isfinite(east[:, :2]).all() and abs(east[0, 0] - east[1, 0]) <= 1e-6 * abs(turn) and turn > 0:
        miss_x = miss_x - turn * np.round(miss_x / turn)
    with np.errstate(invalid="ignore"):
        shown[ok] = (np.abs(miss_x) <= dx * (0.5 - margin)) & (np.abs(miss_y) <= dy * (0.5 - margin))
    return shown


def judge(lat_tif, lon_tif, lat, lon, valid, interior, flat, tree, vec, step, w, h, scale, by_index, bound):
    ds = gdal.Open(lat_tif)
    gt = ds.GetGeoTransform()
    srs = ds.GetSpatialRef()
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    geo = srs.CloneGeogCS()
    geo.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    to_geo = osr.CoordinateTransformation(srs, geo)
    cols, rows = np.meshgrid(np.arange(ds.RasterXSize) + 0.5, np.arange(ds.RasterYSize) + 0.5)
    x = gt[0] + cols * gt[1] + rows * gt[2]
    y = gt[3] + cols * gt[4] + rows * gt[5]
    pts = np.array(to_geo.TransformPoints(np.column_stack((x.ravel(), y.ravel()))))
    # Cells off the projection's domain (corners of a whole-globe map) lie nowhere: outside
    # the swath, and far when filled.
    on_earth = np.isfinite(pts[:, :2]).all(axis=1) & (np.abs(pts[:, 1]) <= 90 + 1e-9)
    dx, dy = abs(gt[1]), abs(gt[5])
    on_map = on_earth & shown_here(srs, geo, pts, x.ravel(), y.ravel(), dx, dy)
    # A cell that straddles the map's edge (a corner of it on the map) may hold what its
    # centre's place wraps round to, just across the edge; one wholly beyond holds nothing.
    straddles = on_map.copy()
    beyond = np.flatnonzero(on_earth & ~on_map)
    gdal.PushErrorHandler("CPLQuietErrorHandler")  # corners past a pole have no place
    for sx, sy in ((-0.5, -0.5), (0.5, -0.5), (-0.5, 0.5), (0.5, 0.5)):
        if len(beyond):
            cx, cy = x.ravel()[beyond] + sx * dx, y.ravel()[beyond] + sy * dy
            corner = np.array(to_geo.TransformPoints(np.column_stack((cx, cy))))
            straddles[beyond] |= shown_here(srs, geo, corner, cx, cy, dx, dy)
    gdal.PopErrorHandler()
    # A row of cells centred on a pole comes back a last bit beyond it.
    pts[:, 1] = np.clip(pts[:, 1], -90, 90)
    dist = np.full((len(pts), 4), np.inf)
    idx = np.zeros((len(pts), 4), dtype=np.int64)
    if on_earth.any():
        dist[on_earth], idx[on_earth] = tree.query(unit(pts[on_earth, 1], pts[on_earth, 0]), k=4,
                                                   distance_upper_bound=bound)
        # Beyond the bound the tree names no pixel (its count): the distance stays infinite.
        idx[idx >= len(flat)] = 0
    source = flat[idx]

    vlat = values(ds)
    lon_ds = gdal.Open(lon_tif)
    vlon = values(lon_ds)
    filled = (vlat != 0) | (vlon != 0)
    # Pixels holding the declared NoData value stayed empty too.
    for v, d in ((vlat, ds), (vlon, lon_ds)):
        nodata = d.GetRasterBand(1).GetNoDataValue()
        if nodata is not None:
            filled &= v != nodata
    near = source[:, 0]
    inside = interior.ravel()[near] & (dist[:, 0] <= step.ravel()[near]) & on_map

    tol = 1.5 / scale
    if by_index:
        same = (source % w == vlat[:, None] / scale - 1) & (source // w == vlon[:, None] / scale - 1)
        taken_r, taken_c = vlon / scale - 1, vlat / scale - 1
    else:
        slat, slon = lat.ravel()[source], lon.ravel()[source]
        same = (np.abs(slat - vlat[:, None] / scale) <= tol) & \
               (np.abs(np.remainder(slon - vlon[:, None] / scale + 180, 360) - 180) <= tol)
        taken_r = taken_c = None
    # Sources as near as the nearest count as the nearest.
    tie = dist <= dist[:, :1] * (1 + 1e-9) + 1e-12
    nearest = (same & tie).any(axis=1)
    four = same.any(axis=1)

    # Distance of the chosen source, where it is one of the four, over the nearest one.
    chosen = np.where(same.any(axis=1), np.argmax(same, axis=1), 0)
    with np.errstate(invalid="ignore"):  # cells beyond the bound: inf / inf, never inside
        ratio = dist[np.arange(len(chosen)), chosen] / np.maximum(dist[:, 0], 1e-15)
    if taken_r is None:
        within = four
    else:
        within = filled & (np.abs(taken_r - near // w) <= 1) & (np.abs(taken_c - near % w) <= 1)
    # Spacing of every valid source pixel, one-sided at the edges and beside fill.
    spacing = np.zeros((h, w))
    for axis in (0, 1):
        v = np.where(valid[..., None], vec, np.nan)
        fwd = np.full((h, w), np.nan)
        bwd = np.full((h, w), np.nan)
        if axis == 0:
            d = np.linalg.norm(v[1:] - v[:-1], axis=2)
            fwd[:-1], bwd[1:] = d, d
        else:
            d = np.linalg.norm(v[:, 1:] - v[:, :-1], axis=2)
            fwd[:, :-1], bwd[:, 1:] = d, d
        spacing = np.fmax(spacing, np.fmax(fwd, bwd))
    far = filled & (dist[:, 0] > np.nan_to_num(spacing.ravel()[near]) * (1 + 1e-6))
    far_share = far.sum() / max(int(filled.sum()), 1)
    # With indices: the filled pixels whose centre lies farther from the source pixel they
    # hold than that pixel's spacing (or hold no source pixel at all).
    held_share = 0
    if taken_r is not None and filled.any():
        # A pixel's reach: its step to the farthest of its eight neighbours, as a cell
        # inside its quadrilateral may lie up to a diagonal step from its centre.
        reach = spacing.copy()
        v = np.where(valid[..., None], vec, np.nan)
        d = np.linalg.norm(v[1:, 1:] - v[:-1, :-1], axis=2)
        e = np.linalg.norm(v[1:, :-1] - v[:-1, 1:], axis=2)
        for part, a, b in ((d, (slice(1, None), slice(1, None)), (slice(None, -1), slice(None, -1))),
                           (e, (slice(1, None), slice(None, -1)), (slice(None, -1), slice(1, None)))):
            reach[a] = np.fmax(reach[a], part)
            reach[b] = np.fmax(reach[b], part)
        tr, tc = taken_r.astype(np.int64), taken_c.astype(np.int64)
        real = filled & (tr >= 0) & (tr < h) & (tc >= 0) & (tc < w)
        held = np.where(real, np.clip(tr, 0, h - 1) * w + np.clip(tc, 0, w - 1), 0)
        cell = unit(pts[:, 1], pts[:, 0])
        gap = np.linalg.norm(cell - vec.reshape(-1, 3)[held], axis=1)
        bad = filled & (~real | ~valid.ravel()[held] | ~on_earth | ~straddles |
                        ~(gap <= np.nan_to_num(reach.ravel()[held]) * (1 + 1e-6)))
        held_share = bad.sum() / int(filled.sum())
    n = int(inside.sum())
    if n == 0:
        print("inside=0 nearest=0 four=0 empty=1 ratio=0 within=0 far=%.4f held=%.4f" % (far_share, held_share))
        return
    print("inside=%d nearest=%.4f four=%.4f empty=%.4f ratio=%.3f within=%.4f far=%.4f held=%.4f" % (
        n, (inside & nearest).sum() / n, (inside & four).sum() / n,
        (inside & ~filled).sum() / n, np.median(ratio[inside & four]) if (inside & four).any() else 0,
        (inside & within).sum() / n, far_share, held_share))


if __name__ == "__main__":
    main()
