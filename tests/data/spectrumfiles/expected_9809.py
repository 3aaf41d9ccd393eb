#!/usr/bin/env python3
"""Independent expected values for tst_spectrumfile: Bragg energies and absorptions of the
fixture scan_9809.dat (d from "D=" on its "Offset" line) and the default-spacing case."""
import math

HC = 12398.424360387684  # eV*A
PI = 3.1415926535


def energy(theta_deg, d):
    return HC / (2 * d * math.sin(theta_deg * PI / 180))


for theta, i0, i in [(14.40, 100000, 60000), (14.30, 100000, 50000), (14.22, 100000, 40000),
                     (14.10, 0, 30000)]:
    mu = math.log(i0 / i) if i0 * i > 0 else 1.0
    print("%.12g %.12g %g %g" % (energy(theta, 3.1356), mu, i0, i))
print("default d, 14.22 deg: %.12g" % energy(14.22, 3.13553))
print("d 3.0 from an early header line, 14.22 deg: %.12g" % energy(14.22, 3.0))
