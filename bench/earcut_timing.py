#!/usr/bin/python3
"""Times earcut (python3-mapbox-earcut) on a ring dumped by triangulation_timing."""
import sys
import time

import mapbox_earcut
import numpy

ring = numpy.fromfile(sys.argv[1], dtype=numpy.float64).reshape(-1, 2)
ends = numpy.array([len(ring)], dtype=numpy.uint32)
best = None
for _ in range(int(sys.argv[2]) if len(sys.argv) > 2 else 3):
    start = time.perf_counter()
    triangles = mapbox_earcut.triangulate_float64(ring, ends)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f"earcut {len(ring)} vertices: {len(triangles) // 3} triangles in {best:.3f} s")
