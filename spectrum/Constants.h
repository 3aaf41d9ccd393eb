#ifndef SORBENTINE_CONSTANTS_H
#define SORBENTINE_CONSTANTS_H

// Physical constants shared by the spectrum numerics and the file readers. Their digits are part
// of the program's results (wavelengths, Bragg-angle energies), so they are written once here.

// hc in eV·Å: λ = hc / E gives the wavelength in Å of a photon of energy E in eV.
constexpr double hc = 12398.424360387684;

// π with the digits the Bragg-angle conversion has always used (not M_PI).
constexpr double pi = 3.1415926535;

#endif
