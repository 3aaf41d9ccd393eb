#!/usr/bin/env python3
"""Writes Victoreen1.txt, the absorption-edge table compiled into the program.

Run with Debian's python3 (python3-xraylib installed):

    python3 resources/make_victoreen.py > resources/Victoreen1.txt

One title line, then one line per element H (Z 1) to U (Z 92) with 21 fields:
symbol, Z, then for K, LI, LII, LIII the edge energy (keV), its wavelength (A) and the
Victoreen coefficients C and D, then the M1 wavelength with C5 and D5. "=" marks a field
without a value. Edge energies come from xraylib's tables; the wavelength is
12.398424360387684 / E. Victoreen coefficients are written only where a tabulated value is
at hand (the rows kept verbatim below); elsewhere they, and the M1 column, are "=".
"""

import sys

import xraylib

HC_KEV_A = 12.398424360387684  # hc in keV*A
NONE = "="
FIELD_WIDTH = 13

TITLE = ["=", "元素", "原子番号",
         "K吸収端(keV)", "K波長(A)", "C1", "D1",
         "LI吸収端(keV)", "LI波長(A)", "C2", "D2",
         "LII吸収端(keV)", "LII波長(A)", "C3", "D3",
         "LIII吸収端(keV)", "LIII波長(A)", "C4", "D4",
         "M1波長(A)", "C5", "D5"]

# Rows with tabulated Victoreen coefficients, kept exactly as tabulated (fields 1 to 20).
FIXED_ROWS = {
    1: ["1", "=", "=", "0.0127", "0.00000466"],
    3: ["3", "0.55", "22.54257673", "0.15", "0.000494"],
    20: ["20", "4.038309296", "3.0702", "55.8", "7.56", "0.399", "31.07372732", "=", "=",
         "0.35", "35.42404914", "=", "=", "0.346", "35.83357572"],
    26: ["26", "7.11326288", "1.743", "126", "27.2", "0.849", "14.60355383", "9.95", "0.433",
         "0.722", "17.17232299", "=", "=", "0.709", "17.48718928"],
    29: ["29", "8.98436029", "1.38", "176", "48.3", "1.1", "11.27128836", "15.6", "0.779",
         "0.954", "12.99624444", "=", "=", "0.935", "13.26033925"],
    74: ["74", "69.496", "0.17840476", "=", "=", "12.096", "1.0245", "390", "161", "11.539",
         "1.0746", "338", "129", "10.197", "1.2154", "190", "55.2", "4.374", "65.3", "11.9"],
    92: ["92", "115.009", "0.107803887", "=", "=", "21.762", "0.569727838", "=", "=", "20.946",
         "0.591922907", "=", "=", "17.158", "0.722602704"],
}

SHELLS = [xraylib.K_SHELL, xraylib.L1_SHELL, xraylib.L2_SHELL, xraylib.L3_SHELL]


def edge_energy(z, shell):
    """Tabulated edge energy in keV, or None where the shell has no edge."""
    try:
        e = xraylib.EdgeEnergy(z, shell)
    except ValueError:
        return None
    return e if e > 0 else None


def computed_row(z):
    fields = [str(z)]
    for shell in SHELLS:
        e = edge_energy(z, shell)
        if e is None:
            fields += [NONE, NONE]
        else:
            fields += ["%.6g" % e, "%.10g" % (HC_KEV_A / e)]
        fields += [NONE, NONE]  # no tabulated C, D for this edge
    fields += [NONE, NONE, NONE]  # M1 wavelength, C5, D5
    return fields


def row(z):
    fields = FIXED_ROWS.get(z)
    fields = list(fields) if fields is not None else computed_row(z)
    fields += [NONE] * (20 - len(fields))
    return [xraylib.AtomicNumberToSymbol(z)] + fields


def format_line(fields):
    # Runs of blanks between fields and a trailing blank on every line, as the loader expects.
    return "".join(f.ljust(FIELD_WIDTH - 1) + " " for f in fields)


def main():
    lines = [format_line(TITLE)]
    for z in range(1, 93):
        fields = row(z)
        assert len(fields) == 21 and fields[1] == str(z), fields
        lines.append(format_line(fields))
    assert len(lines) == 93
    out = sys.stdout.buffer
    out.write(("\n".join(lines) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
