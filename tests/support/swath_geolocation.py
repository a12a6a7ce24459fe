#!/usr/bin/python3
"""Writes a swath's own Latitude and Longitude, read with GDAL, as the raw planes that
nearest_reference.py reads (float32 row by row, -999 where the file holds fill).

Usage: swath_geolocation.py LATITUDE_SUBDATASET LONGITUDE_SUBDATASET LAT.raw LON.raw
Prints: WIDTH HEIGHT
"""
import sys

import numpy as np
from osgeo import gdal


def plane(name):
    ds = gdal.Open(name)
    band = ds.GetRasterBand(1)
    v = np.frombuffer(band.ReadRaster(buf_type=gdal.GDT_Float64), "<f8").reshape(ds.RasterYSize, ds.RasterXSize)
    bad = ~np.isfinite(v) | (np.abs(v) > 360)
    nodata = band.GetNoDataValue()
    if nodata is not None:
        bad |= v == nodata
    return v, bad


def main():
    lat, bad_lat = plane(sys.argv[1])
    lon, bad_lon = plane(sys.argv[2])
    bad = bad_lat | bad_lon | (np.abs(lat) > 90)
    lat, lon = np.where(bad, -999, lat), np.where(bad, -999, lon)
    lat.astype("<f4").tofile(sys.argv[3])
    lon.astype("<f4").tofile(sys.argv[4])
    print(lat.shape[1], lat.shape[0])


main()
