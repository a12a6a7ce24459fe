#!/usr/bin/python3
"""Writes a raw mosaic plane as a GeoTIFF placed where a picture of it says it is.

Usage: raw_to_geotiff.py RAW WIDTH HEIGHT TYPE BACKGROUND PICTURE.tif OUT.tif SCALE

RAW holds WIDTH x HEIGHT values of numpy TYPE (e.g. <f4), its southern row first. OUT.tif
takes PICTURE.tif's georeferencing and holds each value times SCALE rounded as int32, 0
where the value is BACKGROUND.
"""
import sys

import numpy as np
from osgeo import gdal


def main():
    raw, width, height, dtype, background, picture, out, scale = sys.argv[1:9]
    w, h = int(width), int(height)
    v = np.fromfile(raw, dtype).reshape(h, w)[::-1].astype(np.float64)
    empty = v == float(background)
    v = np.rint(v * float(scale)).astype("<i4")
    v[empty] = 0
    src = gdal.Open(picture)
    ds = gdal.GetDriverByName("GTiff").Create(out, w, h, 1, gdal.GDT_Int32)
    ds.SetGeoTransform(src.GetGeoTransform())
    ds.SetProjection(src.GetProjection())
    ds.GetRasterBand(1).WriteRaster(0, 0, w, h, v.tobytes())
    ds = None


main()
