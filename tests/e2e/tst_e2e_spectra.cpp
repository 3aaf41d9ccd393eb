// The real program, started headless on a generated stack with a batch script: load, move the
// position, save the spectrum there, quit. The saved file must hold the bin's μ(E) worked out
// here from the pixel values written.
#include "E2ERun.h"
#include "image/TiffWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>

namespace {
// SorbentineC and SorbentineD build the bin spectrum otherwise (see loadMoveSaveQuit).
constexpr bool earlierBuild = SORBENTINE_PROGRAM_BUILD >= 1;
constexpr int W = 6;
constexpr int H = 5;
constexpr int images = 4;

// Pixel (x, y) of I1 image k, and of I0 image j.
quint16 pixel(int x, int y, int k)
{
    return quint16(100 + 10 * x + y + 50 * k);
}

quint16 beamPixel(int x, int y, int j)
{
    return quint16(1000 + 40 * j + x + 2 * y);
}

bool writeStack(const QString &dir, QStringList &files, const QString &stem = QStringLiteral("img"), int count = images,
                quint16 (*value)(int, int, int) = pixel)
{
    TiffWriter writer;
    for (int k = 0; k < count; ++k) {
        QVector<quint16> data(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                data[y * W + x] = value(x, y, k);
        const QString name = dir + QStringLiteral("/%1%2.tif").arg(stem).arg(k, 3, 10, QLatin1Char('0'));
        if (!writer.write(name, W, H, data.constData()))
            return false;
        files.append(name);
    }
    return true;
}

// (energy, μ) of every data line of a saved spectrum.
QVector<QPair<double, double>> readSaved(const QString &file)
{
    QVector<QPair<double, double>> rows;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cols = line.split(QLatin1Char('\t'));
        if (cols.size() >= 3)
            rows.append({cols.at(0).toDouble(), cols.at(2).toDouble()});
    }
    return rows;
}
} // namespace

class TestE2ESpectra : public QObject
{
    Q_OBJECT

private slots:
    void loadMoveSaveQuit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList files;
        QVERIFY(writeStack(dir.path(), files));

        QString script;
        QTextStream s(&script);
        s << "# energies 9000, 9005, ... eV by position\n"
          << "eng_by_calc_i1 1\n"
          << "eng_calc_even_in_eng_i1 1\n"
          << "eng_calc_base_i1 9000\n"
          << "eng_calc_delta_i1 5\n"
          << "Use_I0 0\n"
          << "set_band_w 1\n"
          << "set_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << dir.path() << "/\" *.tif\n"
          << "move_position 2 3\n"
          << "save_spectra \"" << dir.path() << "/spec\"\n"
          << "quit\n";
        QByteArray err;
        // SorbentineD lacks Use_I0 and reports it as a failure: the run ends with status 1.
        QCOMPARE(runScript(dir.path(), script, &err), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

        const auto rows = readSaved(dir.path() + QStringLiteral("/spec-T.dat"));
        QCOMPARE(rows.size(), images);
        for (int k = 0; k < images; ++k) {
            // Bin of 3 x 1 pixels around (2, 3). Without I0, Sorbentine takes the pixel count, 3,
            // as the beam: ln(3 / sum); SorbentineC and SorbentineD take 1 as the beam and divide
            // every value by the pixel count: ln(1 / sum) / 3.
            const double sum = pixel(1, 3, k) + pixel(2, 3, k) + pixel(3, 3, k);
            const double mu = earlierBuild ? std::log(1.0 / sum) / 3 : std::log(3.0 / sum);
            QCOMPARE(rows.at(k).first, 9000.0 + 5 * k);
            // The file holds 6 significant digits.
            QVERIFY2(
                std::abs(rows.at(k).second - mu) < 1e-5 * std::abs(mu),
                qPrintable(
                    QStringLiteral("%1: %2 against %3").arg(k).arg(rows.at(k).second, 0, 'g', 12).arg(mu, 0, 'g', 12)));
        }
    }

    // The same through the interpreter's loop, with an I0 stack of two images: the beam at an
    // I1 energy is interpolated between them, or extrapolated beyond the second. Bins of one
    // pixel give every program the same values.
    void loopOverPositionsWithI0()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList i1Files, i0Files;
        QVERIFY(writeStack(dir.path(), i1Files));
        QVERIFY(writeStack(dir.path(), i0Files, QStringLiteral("beam"), 2, beamPixel));

        QString script;
        QTextStream s(&script);
        s << "eng_by_calc_i1 1\neng_calc_even_in_eng_i1 1\neng_calc_base_i1 9000\neng_calc_delta_i1 5\n"
          << "eng_by_calc_i0 1\neng_calc_even_in_eng_i0 1\neng_calc_base_i0 9000\neng_calc_delta_i0 5\n"
          << "Use_I0 1\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files NEW";
        for (const QString &f : i1Files)
            s << " \"" << f << "\"";
        s << "\nload_I0_files new \"" << i0Files.at(0) << "\" \\\n   \"" << i0Files.at(1) << "\"\n"
          << ":rem_start\nquit\n:rem_end\n"
          // The placeholder must not occur in the temporary folder's random name.
          << ":for L @x@ 1 3 # three positions\n"
          << "move_position @x@ 2\n"
          << "save_spectra \"" << dir.path() << "/spec_@x@\"\n"
          << ":next L\n"
          << "quit\n";
        QByteArray err;
        // SorbentineD lacks Use_I0 and reports it as a failure: the run ends with status 1.
        QCOMPARE(runScript(dir.path(), script, &err), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

        for (int x = 1; x <= 3; ++x) {
            const auto rows = readSaved(dir.path() + QStringLiteral("/spec_%1-T.dat").arg(x));
            QCOMPARE(rows.size(), images);
            for (int k = 0; k < images; ++k) {
                const double E = 9000.0 + 5 * k;
                const double b0 = beamPixel(x, 2, 0), b1 = beamPixel(x, 2, 1);
                const double i0 = b0 + (b1 - b0) * (E - 9000) / 5; // through (9000, b0), (9005, b1)
                const double mu = std::log(i0 / pixel(x, 2, k));
                QCOMPARE(rows.at(k).first, E);
                QVERIFY2(
                    std::abs(rows.at(k).second - mu) < 1e-5 * std::abs(mu),
                    qPrintable(
                        QStringLiteral("x %1, image %2: %3 against %4").arg(x).arg(k).arg(rows.at(k).second).arg(mu)));
            }
        }
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/spec_4-T.dat")));
    }
};

QTEST_GUILESS_MAIN(TestE2ESpectra)
#include "tst_e2e_spectra.moc"
