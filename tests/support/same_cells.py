#!/usr/bin/python3
"""Compares two exports of the same area written two ways (a box shifted by a turn, or a
whole turn started elsewhere), cell by cell at the same place on the Earth.

Usage: same_cells.py A.tif B.tif [A2.tif B2.tif ...]
Prints one line per pair: cells=N differ=N (differ=-1: the two grids are not one grid)

Both grids must have the same size, cell size and coordinate system. On a geographic
grid the origins may differ by a whole number of cells modulo 360 degrees; a grid of a
whole turn is then compared after turning one of them round.
"""
import sys

import numpy as np
from osgeo import gdal, osr


def read(path):
    ds = gdal.Open(path)
    band = ds.GetRasterBand(1)
    types = {gdal.GDT_Int16: "<i2", gdal.GDT_UInt16: "<u2", gdal.GDT_Int32: "<i4",
             gdal.GDT_UInt32: "<u4", gdal.GDT_Float32: "<f4", gdal.GDT_Byte: "u1"}
    v = np.frombuffer(band.ReadRaster(), types[band.DataType]).reshape(ds.RasterYSize, ds.RasterXSize)
    return ds, v


def turn_of(srs):
    """A whole turn in the grid's x units, on a geographic or equidistant cylindrical grid."""
    if srs.IsGeographic():
        return 360.0
    if "equi" not in (srs.GetAttrValue("PROJECTION") or "").lower():
        return None
    srs.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    geo = srs.CloneGeogCS()
    geo.SetAxisMappingStrategy(osr.OAMS_TRADITIONAL_GIS_ORDER)
    to = osr.CoordinateTransformation(geo, srs)
    return 4 * (to.TransformPoint(90, 0)[0] - to.TransformPoint(0, 0)[0])


def compare(a_path, b_path):
    a, va = read(a_path)
    b, vb = read(b_path)
    ga, gb = a.GetGeoTransform(), b.GetGeoTransform()
    sa, sb = osr.SpatialReference(a.GetProjection()), osr.SpatialReference(b.GetProjection())
    if va.shape != vb.shape or not sa.IsSame(sb) or any(abs(ga[i] - gb[i]) > 1e-9 * max(1, abs(ga[i]))
                                                       for i in (1, 2, 3, 4, 5)):
        return va.size, -1
    shift, turn = 0, turn_of(sa)
    d = gb[0] - ga[0]
    if turn is not None:
        d = np.remainder(d + turn / 2, turn) - turn / 2
        # A grid of a whole turn started elsewhere: turned round by whole cells.
        if abs(va.shape[1] * ga[1] - turn) < 1e-6 * turn:
            cells = np.remainder(gb[0] - ga[0], turn) / ga[1]
            if abs(cells - round(cells)) > 1e-6:
                return va.size, -1
            shift, d = int(round(cells)) % va.shape[1], 0
    if abs(d) > 1e-6 * max(1, abs(ga[1])):
        return va.size, -1
    vb = np.roll(vb, shift, axis=1)
    return va.size, int((va != vb).sum())


def main():
    paths = sys.argv[1:]
    for i in range(0, len(paths) - 1, 2):
        cells, differ = compare(paths[i], paths[i + 1])
        print("cells=%d differ=%d" % (cells, differ))


main()
