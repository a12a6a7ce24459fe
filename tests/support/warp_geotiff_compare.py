#!/usr/bin/python3
"""Judges GeoTIFF exports of a grid against gdalwarp -et 0 -r near on the grid each declares.

Usage: warp_geotiff_compare.py SOURCE SRS GOT.tif[,GOT2.tif...]

SOURCE is the input grid as GDAL opens it; SRS, when not "-", replaces its declared
definition (PROJ text). Each GOT.tif is warped onto from SOURCE (nearest cell, exact
transforms, NoData 65535) over the bounds, size and definition it declares. Prints one line
per GeoTIFF, over the cells the warp fills: cells=N equal=F empty=F extra=F (extra: cells
the export filled where the warp has none, over all its cells).
"""
import sys

import numpy as np
from osgeo import gdal


def values(ds):
    band = ds.GetRasterBand(1)
    v = np.frombuffer(band.ReadRaster(buf_type=gdal.GDT_Float64), "<f8").reshape(ds.RasterYSize, ds.RasterXSize)
    nodata = band.GetNoDataValue()
    return v, nodata


def main():
    source, srs, gots = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
    src = gdal.Open(source)
    if srs != "-":
        src = gdal.Translate("", src, format="VRT", outputSRS=srs)
    for got in gots:
        ds = gdal.Open(got)
        gt = ds.GetGeoTransform()
        w, h = ds.RasterXSize, ds.RasterYSize
        bounds = (gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3])
        out = gdal.Warp("", src, format="MEM", outputBounds=bounds, width=w, height=h,
                        dstSRS=ds.GetProjection(), resampleAlg="near", dstNodata=65535,
                        srcNodata=None, errorThreshold=0, outputType=gdal.GDT_Float64)
        want, _ = values(out)
        have, nodata = values(ds)
        filled = want != 65535
        empty_have = (have == 0) if nodata is None else ((have == nodata) | (have == 0))
        n = int(filled.sum())
        if n == 0:
            print("cells=0 equal=0 empty=1 extra=%.4f" % ((~empty_have).sum() / max(w * h, 1)))
            continue
        equal = filled & (have == want)
        print("cells=%d equal=%.4f empty=%.4f extra=%.4f" % (
            n, equal.sum() / n, (filled & empty_have).sum() / n,
            (~filled & ~empty_have).sum() / (w * h)))


main()
