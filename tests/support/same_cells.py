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
    shift, turn, period = 0, turn_of(sa), va.shape[1]
    d = gb[0] - ga[0]
    if turn is not None:
        d = np.remainder(d + turn / 2, turn) - turn / 2
        # A grid of a whole turn started elsewhere: turned round by whole cells. Its turn
        # holds every column, or every column but the last, which lies on the first's
        # meridian when the cells' centres lie on both edges of the box.
        for columns in (va.shape[1], va.shape[1] - 1):
            if columns > 0 and abs(columns * ga[1] - turn) < 1e-6 * turn:
                cells = np.remainder(gb[0] - ga[0], turn) / ga[1]
                if abs(cells - round(cells)) > 1e-6 * columns:
                    return va.size, -1
                period, shift, d = columns, int(round(cells)) % columns, 0
                break
    if abs(d) > 1e-6 * max(1, abs(ga[1])):
        return va.size, -1
    # Column k of A lies on the meridian of the columns j of B with k = j + shift (modulo
    # the turn): every such pair is compared.
    k = np.arange(va.shape[1])
    first = np.remainder(k - shift, period)
    pairs = [(k, first)]
    if period < va.shape[1]:
        twin = first + period
        pairs.append((k[twin < vb.shape[1]], twin[twin < vb.shape[1]]))
    cells = sum(len(a) for a, _ in pairs) * va.shape[0]
    return cells, int(sum((va[:, a] != vb[:, b]).sum() for a, b in pairs))


def main():
    paths = sys.argv[1:]
    for i in range(0, len(paths) - 1, 2):
        cells, differ = compare(paths[i], paths[i + 1])
        print("cells=%d differ=%d" % (cells, differ))


main()
