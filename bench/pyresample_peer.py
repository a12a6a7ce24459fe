#!/usr/bin/python3
"""The swath benchmark's second peer and its nearest reference.

Usage: pyresample_peer.py DIR WIDTH HEIGHT ROWS_PER_SCAN PROJ XMIN YMIN XMAX YMAX OUT_W OUT_H RADIUS [one|reference]

DIR holds lat.raw, lon.raw (float32 pixel centres) and band.raw (uint16), WIDTH x HEIGHT,
row by row. The output grid is OUT_W x OUT_H cells over the outer extent XMIN..YMAX in the
PROJ projection. Times the k-d tree nearest resampling and the elliptical weighted
average of the band onto the grid, after the inputs are in memory, and prints one
`name: seconds` line for each. Writes nearest.raw: for every output cell (rows from the
top) the row-major index of the source pixel nearest to its centre by great-circle
distance, -1 where none lies within RADIUS metres. With `one` (and OMP_NUM_THREADS=1 in
the environment, which the k-d tree's queries follow) only the nearest resampling runs, on
one thread. With `reference` only the nearest reference is written, nothing is timed.
"""
import os
import sys
import time

import numpy as np
from pyresample import geometry, kd_tree
from pyresample.ewa import fornav, ll2cr


def main():
    d = sys.argv[1]
    w, h, per_scan = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    proj = sys.argv[5]
    extent = tuple(float(v) for v in sys.argv[6:10])
    ow, oh = int(sys.argv[10]), int(sys.argv[11])
    radius = float(sys.argv[12])
    lat = np.fromfile(os.path.join(d, "lat.raw"), "<f4").reshape(h, w)
    lon = np.fromfile(os.path.join(d, "lon.raw"), "<f4").reshape(h, w)
    band = np.fromfile(os.path.join(d, "band.raw"), "<u2").reshape(h, w)
    area = geometry.AreaDefinition("grid", "grid", "grid", proj, ow, oh, extent)
    cores = os.cpu_count() or 1

    def nearest(nprocs):
        swath = geometry.SwathDefinition(lons=lon, lats=lat)
        t0 = time.perf_counter()
        info = kd_tree.get_neighbour_info(swath, area, radius, neighbours=1, nprocs=nprocs)
        kd_tree.get_sample_from_neighbour_info("nn", area.shape, band, *info[:3], fill_value=0)
        return time.perf_counter() - t0, info

    if sys.argv[13:] == ["one"]:
        print("pyresample_nearest_one_thread: %.6f s" % nearest(1)[0], flush=True)
        return
    seconds, info = nearest(cores)
    print("pyresample_nearest: %.6f s" % seconds, flush=True)
    valid_in, valid_out, index = info[0], info[1], info[2]

    # The source index of every output cell from the neighbour search.
    sources = np.flatnonzero(valid_in.ravel())
    ref = np.full(ow * oh, -1, np.int64)
    found = index < len(sources)
    cells = np.flatnonzero(valid_out.ravel())
    ref[cells[found]] = sources[index[found]]
    ref.astype("<i4").tofile(os.path.join(d, "nearest.raw"))
    del info, sources, ref
    if sys.argv[13:] == ["reference"]:
        return

    swath = geometry.SwathDefinition(lons=lon, lats=lat)
    t0 = time.perf_counter()
    _, cols, rows = ll2cr(swath, area)
    fornav(cols, rows, area, band.astype(np.float32), rows_per_scan=per_scan, fill=0)
    print("pyresample_ewa: %.6f s" % (time.perf_counter() - t0), flush=True)


main()
