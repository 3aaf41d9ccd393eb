// The phase analysis through the real program: a script loads a 6 x 2 stack of three known
// spectra in pure regions of 6, 4 and 2 pixels, finds its components and clusters and writes
// the cluster spectra as CSV and as reference files. Sorbentine writes the built spectra; the
// earlier builds know none of the words, report each and write nothing.
#include "E2ERun.h"
#include "image/TiffWriter.h"
#include "support/AnalyzerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace AnalyzerFixture;

namespace {
constexpr int W = 6, H = 2;
constexpr double scale = 60000;

double referenceR3(double E)
{
    const int e = qRound(E);
    return e <= 8996 ? 0.0 : e == 8998 ? 0.6 : e == 9000 ? 1.1 : e == 9002 ? 0.8 : 1.0;
}

int phaseOf(int x)
{
    return x < 3 ? 0 : x < 5 ? 1 : 2;
}

int counts(int phase, double E)
{
    const double r = phase == 0 ? referenceR1(E) : phase == 1 ? referenceR2(E) : referenceR3(E);
    return int(std::lround(scale * std::exp(-(0.3 + 0.8 * r))));
}
} // namespace

class TestE2EPhases : public QObject
{
    Q_OBJECT

private slots:
    void scriptWritesTheClusterSpectra()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList names;
        for (double E : lcfEnergies()) {
            const QString name = QStringLiteral("ph_%1_0000.tif").arg(int(E));
            std::vector<quint16> px(W * H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    px[size_t(y * W + x)] = quint16(counts(phaseOf(x), E));
            TiffWriter writer;
            QVERIFY(writer.write(dir.filePath(name), W, H, px.data()));
            names << QStringLiteral("\"%1\"").arg(dir.filePath(name));
        }
        const QString script = QStringLiteral("set_band_w 0\nset_band_h 0\nload_I1_files NEW %1\n"
                                              "pca_exec\ncluster_set_count 3\ncluster_exec\n"
                                              "cluster_save_spectra spectra.csv\n"
                                              "cluster_use_as_references refs\nquit\n")
                                   .arg(names.join(QLatin1Char(' ')));
        QByteArray err;
        const bool current = SORBENTINE_PROGRAM_BUILD == 0;
        // The earlier builds report each unknown word: a red line, status 1.
        QCOMPARE(runScript(dir.path(), script, &err), current ? 0 : 1);
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("spectra.csv"))), current);
        QCOMPARE(QFileInfo::exists(dir.filePath(QStringLiteral("refs"))), current);
        if (!current)
            return;

        // The energy, then the built spectra of clusters 1 (6 pixels) to 3 (2 pixels): −ln of
        // the stored counts, the beam of a one-pixel bin being 1.
        QFile f(dir.filePath(QStringLiteral("spectra.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        const QVector<double> E = lcfEnergies();
        QCOMPARE(lines.size(), 1 + E.size());
        for (int k = 0; k < E.size(); ++k) {
            const QList<QByteArray> cells = lines.at(1 + k).trimmed().split(',');
            QCOMPARE(cells.size(), 4);
            QCOMPARE(cells.at(0).toDouble(), E[k]);
            for (int c = 0; c < 3; ++c) {
                const double expected = -std::log(double(counts(c, E[k])));
                QVERIFY2(std::abs(cells.at(1 + c).toDouble() - expected) <= 1e-9 * std::abs(expected),
                         cells.at(1 + c).constData());
            }
        }
        for (int j = 1; j <= 3; ++j)
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("refs/cluster_%1.dat").arg(j))));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("refs/cluster_4.dat"))));
    }
};

QTEST_GUILESS_MAIN(TestE2EPhases)
#include "tst_e2e_phases.moc"
