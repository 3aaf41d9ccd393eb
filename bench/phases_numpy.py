#!/usr/bin/python3
# The anchor of bench_phases: the principal components and the clusters of the same values in
# numpy and scikit-learn, on all cores, the values already in memory as float64 (bins ×
# energies). Timed: D.T @ D, np.linalg.eigh, the scores D @ V[:, :10], then
# KMeans(n_clusters=5, n_init=10) on the first 4 scores. Needs python3-numpy and python3-sklearn
# (Debian packages). Run with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset.
#
#   phases_numpy.py stack.u16 images side  -> prints "gram: <s> s", ..., "numpy: <total> s"
import sys
import time

import numpy as np
from sklearn.cluster import KMeans

raw, images, side = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# The stack is stored image by image: the values of bin b at image i are ln(1 / I1).
I1 = np.fromfile(raw, dtype=np.uint16).reshape(images, side * side)
D = np.empty((side * side, images))
for i in range(images):
    D[:, i] = np.log(1.0 / I1[i].astype(np.float64))
del I1

t0 = time.perf_counter()
G = D.T @ D
t1 = time.perf_counter()
w, V = np.linalg.eigh(G)
w, V = w[::-1], V[:, ::-1]
t2 = time.perf_counter()
S = D @ V[:, :10]
t3 = time.perf_counter()
km = KMeans(n_clusters=5, n_init=10).fit(S[:, :4])
t4 = time.perf_counter()
print("gram: %.4f s" % (t1 - t0))
print("eigh: %.4f s" % (t2 - t1))
print("scores: %.4f s" % (t3 - t2))
print("kmeans: %.4f s (%d iterations)" % (t4 - t3, km.n_iter_))
print("numpy: %.4f s" % (t4 - t0))
