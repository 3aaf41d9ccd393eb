// The real program, headless, calibrating a generated stack against its standard by script:
// calibrate, save the map, clear it, read it back, save it again and save the spectrum of a
// right-half pixel. The right half's edge lies 2 eV above the standard's, so its map pixels
// store the Bragg offset of 2 eV and the saved spectrum's energies are read 2 eV lower.
// The stack reaches 120 eV past the edges on both sides: SorbentineD fits its post-edge line
// from 100 eV above the first edge guess, and with the tails flat there every program finds
// the edges at 9000 and 9002 eV (the step is symmetric about them on the 1 eV grid), so the
// files are the same for all three.
#include "E2ERun.h"
#include "image/TiffWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>

namespace {
constexpr int W = 8;
constexpr int H = 3;
constexpr int firstEV = 8880;
constexpr int lastEV = 9120;

double mu(double E, double E0)
{
    return 0.2 + 0.4 * (1 + std::tanh((E - E0) / 1.5));
}

bool writeFiles(const QString &dir)
{
    TiffWriter writer;
    for (int e = firstEV; e <= lastEV; ++e) {
        QVector<quint16> px(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px[y * W + x] = quint16(std::lround(20000 * std::exp(-mu(e, x < W / 2 ? 9000 : 9002))));
        // Energy from the name, as the I1 panel reads it by default.
        if (!writer.write(QStringLiteral("%1/edge_%2_0000.tif").arg(dir).arg(e), W, H, px.constData()))
            return false;
    }
    QFile f(dir + QStringLiteral("/std.dat"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&f);
    out.setRealNumberPrecision(10);
    for (int e = firstEV; e <= lastEV; ++e)
        out << e << " " << mu(e, 9000) << "\n";
    return true;
}

QStringList lines(const QString &file)
{
    QStringList out;
    QFile f(file);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&f);
        while (!in.atEnd())
            out << in.readLine();
    }
    return out;
}

// The offsets after the separator, row by row.
QStringList offsets(const QString &file)
{
    const QStringList all = lines(file);
    const int sep = all.indexOf(QStringLiteral("##-----------------"));
    QStringList out;
    for (int i = sep + 1; sep >= 0 && i < all.size(); ++i)
        out << all.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return out;
}
} // namespace

class TestE2ECalibration : public QObject
{
    Q_OBJECT

private slots:
    void calibrateSaveClearReload()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(writeFiles(dir.path()));
        const QString d = dir.path();
        QString script;
        QTextStream s(&script);
        s << "Use_I0 0\nset_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << d << "/\" *.tif\n"
          << "select_region 0 0 8 3\n"
          << "calib_load_std \"" << d << "/std.dat\"\n"
          << "calib_exec\n"
          << "calib_save_map \"" << d << "/first\"\n"
          << "calib_clear_map\n"
          << "save_spectra \"" << d << "/cleared\"\n"
          << "calib_load_map \"" << d << "/first.emp\"\n"
          << "calib_save_map \"" << d << "/second.emp\"\n"
          << "move_position 6 1\n"
          << "save_spectra \"" << d << "/shifted\"\n"
          << "quit\n";
        // SorbentineD lacks Use_I0 and reports it as a failure: the run ends with status 1.
        QCOMPARE(runScript(d, script), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

        const QStringList first = lines(d + QStringLiteral("/first.emp"));
        QVERIFY(first.size() > 5);
        QCOMPARE(first.at(2), QStringLiteral("Std Edge Energy [eV]    : 9000"));
        QCOMPARE(first.at(3), QStringLiteral("Spacing [nm]            : 3.13553"));
        QCOMPARE(first.at(4), QStringLiteral("Width [pix]             : 8"));
        // 2 eV at 9000 eV on Si(111): θ(8998) − θ(9000), worked out apart from the program.
        const QStringList values = offsets(d + QStringLiteral("/first.emp"));
        QCOMPARE(values.size(), W * H);
        for (int i = 0; i < W * H; ++i)
            QCOMPARE(values.at(i), i % W < W / 2 ? QStringLiteral("0") : QStringLiteral("0.00286769"));
        QCOMPARE(offsets(d + QStringLiteral("/second.emp")), values);

        // The spectrum at (0, 0) before the map is read back, then at (6, 1) with it: the file
        // holds the energies less the pixel's correction.
        for (const auto &c :
             {qMakePair(QStringLiteral("/cleared-T.dat"), 0.0), qMakePair(QStringLiteral("/shifted-T.dat"), 2.0)}) {
            QStringList energies;
            for (const QString &l : lines(d + c.first))
                if (!l.startsWith(QLatin1Char('#')))
                    energies << l.section(QLatin1Char('\t'), 0, 0);
            QCOMPARE(energies.size(), lastEV - firstEV + 1);
            for (int k = 0; k < energies.size(); ++k)
                QVERIFY2(std::abs(energies.at(k).toDouble() - (firstEV + k - c.second)) < 1e-3,
                         qPrintable(c.first + QStringLiteral(" %1: ").arg(k) + energies.at(k)));
        }
    }
};

QTEST_GUILESS_MAIN(TestE2ECalibration)
#include "tst_e2e_calibration.moc"
