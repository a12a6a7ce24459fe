#!/usr/bin/python3
"""Judges GeoTIFF exports of a grid against gdalwarp -et 0 -r near on the grid each declares.

Usage: warp_geotiff_compare.py SOURCE SRS GOT.tif[,GOT2.tif...]
       warp_geotiff_compare.py - < LINES   (each line: SOURCE<tab>SRS<tab>GOT.tif)

SOURCE is the input grid as GDAL opens it; SRS, when not "-", replaces its declared
definition (PROJ text). Each GOT.tif is warped onto from SOURCE (nearest cell, exact
transforms, NoData 65535) over the bounds, size and definition it declares. Prints one line
per GeoTIFF, over the cells the warp fills: cells=N equal=F empty=F extra=F (extra: cells
the export filled where the warp has none, over all its cells).

Read from standard input, the cells without a position are left out of every figure: a
centre off the output's map, or one in a source cell whose own centre lies off the source's
map (PROJ wraps such points to a longitude of its choosing; a tile's cells beyond the
sinusoidal map's side hold no place on the Earth), and a cell centred on a map's date line
counts as extra nowhere (either side of the line holds it).
"""
import sys

import numpy as np
from osgeo import gdal, osr


def values(ds):
    band = ds.GetRasterBand(1)
    v = np.frombuffer(band.ReadRaster(buf_type=gdal.GDT_Float64), "<f8").reshape(ds.RasterYSize, ds.RasterXSize)
    nodata = band.GetNoDataValue()
    return v, nodata


def main():
    if sys.argv[1:] == ["-"]:
        for line in sys.stdin:
            if line.strip():
                source, srs, got = line.rstrip("\n").split("\t")
                judge(source, srs, [got], True)
        return
    judge(sys.argv[1], sys.argv[2], sys.argv[3].split(","))


def system(wkt):
    s = osr.SpatialReference(wkt=wkt)
    s.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    return s


def turn_of(srs, geo):
    """Units of x round the Earth at the equator: a Mercator map's scale may be true at another
    latitude than the equator's."""
    if srs.IsProjected() and "mercator" in (srs.GetAttrValue("PROJECTION") or "").lower():
        lon0 = srs.GetProjParm(osr.SRS_PP_CENTRAL_MERIDIAN, 0.0)
        xy = osr.CoordinateTransformation(geo, srs).TransformPoints([(lon0 - 90, 0), (lon0 + 90, 0)])
        return 2 * abs(xy[1][0] - xy[0][0])
    return 2 * np.pi * srs.GetSemiMajor()


def round_trip(srs, x, y, tolerance, turn):
    """Whether the points x, y come back to themselves through srs's geographic system: on the
    output x may come back a whole turn round (a LINEAR box written past 180), on the source
    no longitude may lie past 180 (a point beyond the map's side, whatever PROJ makes of it)."""
    geo = srs.CloneGeogCS()
    geo.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    ll = np.array(osr.CoordinateTransformation(srs, geo).TransformPoints(np.c_[x, y]))
    back = np.array(osr.CoordinateTransformation(geo, srs).TransformPoints(ll[:, :2]))
    with np.errstate(invalid="ignore"):
        dx = back[:, 0] - x
        if turn:
            period = turn_of(srs, geo)
            dx = dx - period * np.round(dx / period)
        else:
            dx = np.where(np.abs(ll[:, 0]) <= 180 + 1e-9, dx, np.inf)
        return (np.abs(dx) <= tolerance) & (np.abs(back[:, 1] - y) <= tolerance), ll


def placed(ds, src):
    """Cells of ds whose centre lies on its map in a source cell whose centre lies on its."""
    gt, w, h = ds.GetGeoTransform(), ds.RasterXSize, ds.RasterYSize
    x, y = np.meshgrid(gt[0] + (np.arange(w) + 0.5) * gt[1], gt[3] + (np.arange(h) + 0.5) * gt[5])
    dst = system(ds.GetProjection())
    ok, ll = round_trip(dst, x.ravel(), y.ravel(), 1e-3 * abs(gt[1]), True)
    sgt, sdst = src.GetGeoTransform(), system(src.GetProjection())
    geo = dst.CloneGeogCS()
    geo.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    sxy = np.array(osr.CoordinateTransformation(geo, sdst).TransformPoints(ll[:, :2]))
    with np.errstate(invalid="ignore"):
        cx = sgt[0] + (np.floor((sxy[:, 0] - sgt[0]) / sgt[1]) + 0.5) * sgt[1]
        cy = sgt[3] + (np.floor((sxy[:, 1] - sgt[3]) / sgt[5]) + 0.5) * sgt[5]
    finite = np.isfinite(cx) & np.isfinite(cy)
    cx, cy = np.where(finite, cx, 0), np.where(finite, cy, 0)
    sok, _ = round_trip(sdst, cx, cy, 1e-3 * abs(sgt[1]), False)
    # On a map a centre on the date line is 180 E and 180 W at once, and PROJ takes the one
    # the rounding of its longitude gives: a grid with cells on one side only may hold it
    # where the warp does not.
    on_date_line = np.zeros(w * h, bool)
    if dst.IsProjected():
        with np.errstate(invalid="ignore"):
            on_date_line = np.abs(np.abs(ll[:, 0]) - 180) < 1e-7
    # A point beyond the source grid is no source cell's: the warp leaves it empty anyway.
    return (ok & (sok | ~finite)).reshape(h, w), on_date_line.reshape(h, w)


def judge(source, srs, gots, positioned=False):
    src = gdal.Open(source)
    if srs != "-":
        src = gdal.Translate("", src, format="VRT", outputSRS=srs)
    for got in gots:
        ds = gdal.Open(got)
        gt = ds.GetGeoTransform()
        w, h = ds.RasterXSize, ds.RasterYSize
        bounds = (gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3])
        # The source window from every output cell: the window GDAL finds from the output's
        # edges misses cells of a tile whose corners lie off the map.
        out = gdal.Warp("", src, format="MEM", outputBounds=bounds, width=w, height=h,
                        dstSRS=ds.GetProjection(), resampleAlg="near", dstNodata=65535,
                        srcNodata=None, errorThreshold=0, outputType=gdal.GDT_Float64,
                        warpOptions=["SAMPLE_GRID=YES", "SAMPLE_STEPS=%d" % (max(w, h) + 1)])
        want, _ = values(out)
        have, nodata = values(ds)
        judged, either = placed(ds, src) if positioned else (np.ones(want.shape, bool), np.zeros(want.shape, bool))
        filled = (want != 65535) & judged
        empty_have = ((have == 0) if nodata is None else ((have == nodata) | (have == 0))) | ~judged
        n = int(filled.sum())
        if n == 0:
            print("cells=0 equal=0 empty=1 extra=%.4f" % ((~empty_have & ~either).sum() / max(w * h, 1)))
            continue
        equal = filled & (have == want)
        print("cells=%d equal=%.4f empty=%.4f extra=%.4f" % (
            n, equal.sum() / n, (filled & empty_have).sum() / n,
            (~filled & ~empty_have & ~either).sum() / (w * h)))


main()
