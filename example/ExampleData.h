#ifndef SORBENTINE_EXAMPLEDATA_H
#define SORBENTINE_EXAMPLEDATA_H

// The worked example: a synthetic copper sample made of two phases, written as a user's
// beamline files would look. The I1 stack sees the sample, the I0 stack the bare beam, both at
// the same 63 energies around the Cu K edge with the energy in each file name; two reference
// spectra give the pure phases. The fraction of phase A grows from 0 at the left to 1 at the
// right, the copper thickness from 0.4 at the top to 1.2 at the bottom, each constant over a
// 3 x 3 block so that the blocks of a run with bins of 3 x 3 are uniform. Counting noise is
// drawn from a fixed seed, so every run writes the same files.
//
// Everything is inline: the generator program and the end-to-end test both include it.

#include "image/TiffWriter.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QVector>

#include <cmath>
#include <cstdint>

namespace Example {

constexpr int width = 48;
constexpr int height = 42;
// Bins of (2·1 + 1) × (2·1 + 1) pixels tile the image: 16 columns and 14 rows of blocks.
constexpr int block = 3;
constexpr int blockColumns = width / block;
constexpr int blockRows = height / block;

// Photons per pixel of the brightest I0 pixel at the first energy.
constexpr double beamCounts = 60000;

// The energies of a XANES scan (eV): coarse before the edge, 1 eV over it, coarser after.
inline QVector<int> energies()
{
    QVector<int> e;
    for (int E = 8880; E <= 8960; E += 10)
        e.append(E);
    e << 8965 << 8970;
    for (int E = 8972; E <= 9000; ++E)
        e.append(E);
    for (int E = 9002; E <= 9010; E += 2)
        e.append(E);
    for (int E = 9015; E <= 9100; E += 5)
        e.append(E);
    return e;
}

// 0 below 0, 1 above 1, a quintic rise in between with flat ends (C² smooth).
inline double smoothStep(double u)
{
    if (u <= 0)
        return 0;
    if (u >= 1)
        return 1;
    return u * u * u * (10 + u * (-15 + 6 * u));
}

// cos² bump of height 1 at v = 0, 0 for |v| >= 1.
inline double bump(double v)
{
    if (std::abs(v) >= 1)
        return 0;
    const double c = std::cos(1.5707963267948966 * v);
    return c * c;
}

// Normalised μ(E) of the two phases: 0 below the edge, exactly 1 from 8996 eV on, so that the
// base lines of every spectrum and of every mixture are fitted on flat ground.
// Phase A, metal-like: edge rising from 8975 eV with a shoulder at 8978 eV.
inline double phaseA(double E)
{
    return smoothStep((E - 8975) / 12) + 0.15 * bump((E - 8978) / 3);
}

// Phase B, oxide-like: edge 5 eV higher, rising from 8980 eV, with a white line at 8992 eV.
inline double phaseB(double E)
{
    return smoothStep((E - 8980) / 10) + 0.55 * bump((E - 8992) / 4);
}

// Absorption of everything but copper: falls slowly with energy, the same in every pixel.
inline double matrixMu(double E)
{
    return 0.30 - 0.0004 * (E - 8880);
}

// The known maps: fraction of phase A and copper edge jump (thickness) at pixel (x, y).
inline double fractionA(int x, int)
{
    return double(x / block) / (blockColumns - 1);
}
inline double thickness(int, int y)
{
    return 0.4 + 0.8 * double(y / block) / (blockRows - 1);
}

// μ(E) of pixel (x, y) without noise.
inline double sampleMu(int x, int y, double E)
{
    const double a = fractionA(x, y);
    return matrixMu(E) + thickness(x, y) * (a * phaseA(E) + (1 - a) * phaseB(E));
}

// Relative beam intensity: a broad spot brightest at the centre, fading a little with energy.
inline double beam(int x, int y, double E)
{
    const double dx = (x - 0.5 * (width - 1)) / 40.0, dy = (y - 0.5 * (height - 1)) / 35.0;
    return std::exp(-0.5 * (dx * dx + dy * dy)) * (1 - 0.0005 * (E - 8880));
}

// Counting noise from a fixed seed: splitmix64 for the uniforms, Box-Muller for the normals.
class Noise
{
public:
    explicit Noise(std::uint64_t seed)
        : state(seed)
    {
    }

    // A count drawn around n with the spread √n of counting, in 16 bits.
    quint16 counts(double n)
    {
        const double v = std::round(n + std::sqrt(n) * normal());
        return quint16(v < 0 ? 0 : v > 65535 ? 65535 : v);
    }

private:
    double uniform()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (double(z >> 11) + 0.5) / 9007199254740992.0; // in (0, 1)
    }
    double normal()
    {
        // Drawn one after the other: the order of two calls in one expression is the compiler's.
        const double u = uniform();
        const double v = uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

    std::uint64_t state;
};

// The file name of the image at energy E: the energy, an underscore and four decimals, as the
// default energy pattern of the file panels reads it ("cu_8980_0000.tif" lies at 8980 eV).
inline QString imageName(int E)
{
    return QStringLiteral("cu_%1_0000.tif").arg(E);
}

// A reference as a plain two-column file (energy in eV, μ) on a 0.5 eV grid, measured on a
// thicker specimen with its own sloping background.
inline bool writeReference(const QString &file, double (*phase)(double))
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out << "# energy/eV mu\n";
    for (int k = 0; k <= 600; ++k) {
        const double E = 8850 + 0.5 * k;
        out << QString::number(E, 'f', 1) << ' ' << QString::number(0.8 - 0.0006 * (E - 8850) + 1.5 * phase(E), 'f', 6)
            << '\n';
    }
    return f.error() == QFileDevice::NoError;
}

inline QString script()
{
    return QStringLiteral(
        "# Sorbentine worked example: the two copper phases of a synthetic sample.\n"
        "# Start it from this folder, where the paths below lead: Sorbentine -b example.bat -x\n"
        "#\n"
        "# i1/ holds the images through the sample, i0/ the images of the bare beam, one per energy;\n"
        "# the energy is read from each file name (cu_8980_0000.tif lies at 8980 eV).\n"
        "eng_by_name_i1\n"
        "eng_by_name_i0\n"
        "Use_I0 1\n"
        "# the log carries on after an echo on the same line, with the next command\n"
        ":echo \"--- loading the stacks --- \"\n"
        "load_I0_files_of_pattern NEW \"i0/\" *.tif\n"
        "load_I1_files_of_pattern NEW \"i1/\" *.tif\n"
        "\n"
        "# Normalisation: look for the edge near the Cu K edge and fit the pre-edge line up to\n"
        "# 20 eV below it and the post-edge line from 20 eV above it, past the white line.\n"
        "Suggesting_Elm Cu\n"
        "Suggesting_Edge 0\n"
        "Suggesting_Pre_End_eV -20\n"
        "Suggesting_Post_Start_eV 20\n"
        "Suggest_Elm 1\n"
        "# bins of 3 x 3 pixels: the maps get one value per block\n"
        "set_band_w 1\n"
        "set_band_h 1\n"
        "move_position 25 22\n"
        "tavrinel_normalize 1\n"
        "\n"
        "# Linear-combination fit of every bin with the two references (straight base lines).\n"
        "analyzer_show_window\n"
        "analyzer_select_analysis_mode 0\n"
        "analyzer_set_LCF_mode 0\n"
        "analyzer_set_LCF_std 0 1 0 \"refA_metal.dat\" 0\n"
        "analyzer_set_LCF_std 1 1 0 \"refB_oxide.dat\" 0\n"
        ":echo \"--- LCF run --- \"\n"
        "analyzer_exec_LCF\n"
        "\n"
        "# Element run: the Cu K edge jump (the amount of copper), its shift, and the mean\n"
        "# absorption over the white line relative to the jump.\n"
        "analyzer_target_elements Cu\n"
        "analyzer_elems_set_deVs 20\n"
        "analyzer_elems_roi Cu-K 8988 8996\n"
        "# bins whose jump is not above 0.02 would get the background values\n"
        "analyzer_elems_thdmut Cu-K 0.02\n"
        "analyzer_select_analysis_mode 2\n"
        ":echo \"--- element run --- \"\n"
        "analyzer_exec_elems\n"
        "\n"
        "# Show the fraction of phase A (reference row 0, the fitted coefficient), and the fit\n"
        "# of the block at the centre.\n"
        "analyzer_select_analysis_mode 0\n"
        "analyzer_select_image_type 0\n"
        "analyzer_select_image 0\n"
        "select_disp_image 3\n"
        "move_position 25 22\n"
        ":echo \"--- done: the fraction of phase A is shown ---\"\n");
}

// Writes the whole example into dir (created when missing): i1/, i0/, the two references and
// example.bat. False when a file cannot be written.
inline bool write(const QString &dir)
{
    if (!QDir().mkpath(dir + QStringLiteral("/i1")) || !QDir().mkpath(dir + QStringLiteral("/i0")))
        return false;
    TiffWriter writer;
    Noise noise(20);
    QVector<quint16> i1(width * height), i0(width * height);
    for (const int E : energies()) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const double n0 = beamCounts * beam(x, y, E);
                i0[y * width + x] = noise.counts(n0);
                i1[y * width + x] = noise.counts(n0 * std::exp(-sampleMu(x, y, E)));
            }
        }
        if (!writer.write(dir + QStringLiteral("/i0/") + imageName(E), width, height, i0.constData())
            || !writer.write(dir + QStringLiteral("/i1/") + imageName(E), width, height, i1.constData()))
            return false;
    }
    if (!writeReference(dir + QStringLiteral("/refA_metal.dat"), phaseA)
        || !writeReference(dir + QStringLiteral("/refB_oxide.dat"), phaseB))
        return false;
    QFile f(dir + QStringLiteral("/example.bat"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    return f.write(script().toUtf8()) >= 0 && f.flush();
}

} // namespace Example

#endif
