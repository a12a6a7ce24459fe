#!/usr/bin/python3
"""Judges a mosaic of grid cells against gdalwarp -r near on the grid its picture declares.

Usage: warp_compare.py PICTURE.tif WIDTH HEIGHT ROWS.raw COLUMNS.raw ROWSRC,COLSRC ...

ROWS.raw and COLUMNS.raw are the mosaic's planes (uint16, southern row first) of fields that
hold each cell's row and column; each ROWSRC,COLSRC pair names the same fields of one input
granule as GDAL subdatasets. The granules are warped, nearest cell, onto the grid that
PICTURE.tif declares. Prints, over the cells the warp fills: cells=N equal=F empty=F
"""
import sys

import numpy as np
from osgeo import gdal


def warp(sources, picture, w, h):
    ds = gdal.Open(picture)
    gt = ds.GetGeoTransform()
    bounds = (gt[0], gt[3] + h * gt[5], gt[0] + w * gt[1], gt[3])
    out = gdal.Warp("", sources, format="MEM", outputBounds=bounds, width=w, height=h,
                    dstSRS=ds.GetProjection(), resampleAlg="near", dstNodata=65535,
                    errorThreshold=0)
    return np.frombuffer(out.GetRasterBand(1).ReadRaster(), "<u2").reshape(h, w)


def main():
    picture, width, height, rows_raw, cols_raw = sys.argv[1:6]
    pairs = [p.split(",") for p in sys.argv[6:]]
    w, h = int(width), int(height)
    rows = np.fromfile(rows_raw, "<u2").reshape(h, w)[::-1]
    cols = np.fromfile(cols_raw, "<u2").reshape(h, w)[::-1]
    want_rows = warp([p[0] for p in pairs], picture, w, h)
    want_cols = warp([p[1] for p in pairs], picture, w, h)
    filled = want_rows != 65535
    n = int(filled.sum())
    if n == 0:
        print("cells=0 equal=0 empty=1")
        return
    equal = filled & (rows == want_rows) & (cols == want_cols)
    empty = filled & (rows == 65535)
    print("cells=%d equal=%.4f empty=%.4f" % (n, equal.sum() / n, empty.sum() / n))


main()
