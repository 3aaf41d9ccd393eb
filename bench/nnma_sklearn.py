#!/usr/bin/python3
# The anchor of bench_nnma: scikit-learn's NMF (coordinate descent, init='nndsvda') on the same
# values as bench_nnma makes (every stride-th bin of a side × side stack of m energies), its
# tolerance lowered until ½‖D − WH‖² is within 0.1 % of the target J. Timed: each fit whole
# (its start included); the time of the first fit that reaches the target is printed, or of the
# last tried. Needs python3-sklearn, python3-threadpoolctl and an optimised BLAS
# (libopenblas0-pthread). Run with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset.
#
#   nnma_sklearn.py side m k stride targetJ
#     -> "seconds: …", "iterations: …", "J: …", "tol: …", "blas: …"
import sys
import time
import warnings

import numpy as np
from sklearn.decomposition import NMF
from threadpoolctl import threadpool_info

side, m, k, stride, target = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
n = (side * side + stride - 1) // stride
D = np.empty((n, m))
t = np.arange(m) / m
S = np.array([1 / (1 + np.exp(-(t - 0.3 - 0.05 * c) * 40)) + np.exp(-((t - 0.35 - 0.08 * c) / 0.03) ** 2)
              for c in range(5)])
for first in range(0, n, 65536):
    b = np.arange(first, min(n, first + 65536)) * stride
    x, y = (b % side).astype(float), (b // side).astype(float)
    A = np.stack([(0.5 + 0.5 * np.sin(0.013 * (c + 1) * x + 0.7 * c) * np.cos(0.011 * (c + 2) * y - 0.3 * c)) ** 2
                  for c in range(5)], axis=1)
    D[first:first + len(b)] = np.maximum(0, A @ S + 0.01 * np.sin(12.9898 * b[:, None].astype(float) + 78.233 * np.arange(m)[None, :]))

blas = "; ".join(f"{i.get('internal_api')} {i.get('version')} {i.get('threading_layer', '')} "
                 f"{i.get('num_threads')} threads ({i.get('filepath')})" for i in threadpool_info())
print("blas:", blas, flush=True)
warnings.filterwarnings("ignore")
best = None
for tol in [1e-4, 3e-5, 1e-5, 3e-6, 1e-6, 3e-7, 1e-7, 3e-8, 1e-8]:
    model = NMF(n_components=k, init='nndsvda', solver='cd', tol=tol, max_iter=5000)
    t0 = time.perf_counter()
    W = model.fit_transform(D)
    seconds = time.perf_counter() - t0
    J = 0.5 * model.reconstruction_err_ ** 2
    best = (seconds, model.n_iter_, J, tol)
    print(f"  tol {tol:g}: {seconds:.3f} s, {model.n_iter_} iterations, J {J:.9g}", file=sys.stderr, flush=True)
    if J <= target * 1.001:
        break
seconds, iterations, J, tol = best
print(f"seconds: {seconds}\niterations: {iterations}\nJ: {J!r}\ntol: {tol}")
