#!/usr/bin/env python3
# Expected energies of the energy-assignment tests, worked out apart from the program.
# E = hc / (2 d sin θ) with hc = 12398.424360387684 eV·Å, d = 3.13553 Å and π = 3.1415926535.
import math

hc = 12398.424360387684
d = 3.13553
pi = 3.1415926535

def energy(theta_deg):
    return hc / (2 * math.sin(theta_deg / 180 * pi) * d)

def angle(e):
    s = hc / e / (2 * d)
    return -1 if abs(s) > 1 else math.asin(s) * 180 / pi

def even_in_angle(s, e, n, i):
    ts, te = angle(s), angle(e)
    return energy(ts + (te - ts) / n * i)

print("reference angles 14.5 14.4 14.3 14.2:", [repr(energy(t)) for t in (14.5, 14.4, 14.3, 14.2)])
for i in (0, 1, 500, 999, 1000):
    print("even in angle 8000..9000 N 1000, image", i, repr(even_in_angle(8000, 9000, 1000, i)))
print("keV 8..9 N 10, image 4:", repr(even_in_angle(8000, 9000, 10, 4)))
print("deg 14 + 3 x 0.01:", repr(energy(14.0 + 3 * 0.01)))
