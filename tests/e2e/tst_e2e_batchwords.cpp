// The I0 switch and the edge-suggestion words through the real program: Sorbentine and
// SorbentineC carry them out, SorbentineD knows none of them, answers each and goes on with
// the script. What the script saves afterwards shows which: the spectrum of a one-pixel bin
// is ln(1/I1) once "Use_I0 0" has switched the I0 stack off, ln(I0/I1) while it stays on.
#include "E2ERun.h"
#include "image/TiffWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>

namespace {
constexpr int W = 4;
constexpr int H = 3;
constexpr int images = 3;

quint16 sample(int x, int y, int k)
{
    return quint16(200 + 7 * x + 3 * y + 40 * k);
}

quint16 beam(int x, int y, int k)
{
    return quint16(3000 + 11 * x + 5 * y + 100 * k);
}

bool writeStack(const QString &dir, const QString &stem, quint16 (*value)(int, int, int), QStringList &files)
{
    TiffWriter writer;
    for (int k = 0; k < images; ++k) {
        QVector<quint16> data(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                data[y * W + x] = value(x, y, k);
        const QString name = dir + QStringLiteral("/%1%2.tif").arg(stem).arg(k);
        if (!writer.write(name, W, H, data.constData()))
            return false;
        files << name;
    }
    return true;
}

// The energy and the value column of every data line of a saved spectrum.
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

class TestE2EBatchWords : public QObject
{
    Q_OBJECT

private slots:
    void i0SwitchAndSuggestionWords()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList i1Files, i0Files;
        QVERIFY(writeStack(dir.path(), QStringLiteral("sample"), sample, i1Files));
        QVERIFY(writeStack(dir.path(), QStringLiteral("beam"), beam, i0Files));

        QString script;
        QTextStream s(&script);
        s << "eng_by_calc_i1 1\neng_calc_even_in_eng_i1 1\neng_calc_base_i1 9000\neng_calc_delta_i1 5\n"
          << "eng_by_calc_i0 1\neng_calc_even_in_eng_i0 1\neng_calc_base_i0 9000\neng_calc_delta_i0 5\n"
          << "set_band_w 0\nset_band_h 0\n"
          << "load_I1_files_of_pattern NEW \"" << dir.path() << "/\" sample*.tif\n"
          << "load_I0_files_of_pattern NEW \"" << dir.path() << "/\" beam*.tif\n"
          << "Use_I0 0\n"
          << "Suggest_Elm 1\n"
          << "Suggesting_Elm Fe\n"
          << "Suggesting_Edge 1\n"
          << "Suggesting_Edge_eV 7000\n"
          << "Suggesting_Pre_End_eV -5\n"
          << "Suggesting_Post_Start_eV 5\n"
          << "move_position 2 1\n"
          << "save_spectra \"" << dir.path() << "/spec\"\n"
          << "quit\n";
        QByteArray err;
        // SorbentineD reports the words it lacks as failures: the run ends with status 1.
        QCOMPARE(runScript(dir.path(), script, &err, 120000), SORBENTINE_PROGRAM_BUILD == 2 ? 1 : 0);

        // The script went on past the seven words to the end.
        const auto rows = readSaved(dir.path() + QStringLiteral("/spec-T.dat"));
        QCOMPARE(rows.size(), images);
        const bool i0Off = SORBENTINE_PROGRAM_BUILD != 2;
        for (int k = 0; k < images; ++k) {
            // One pixel, N = 1: every build gives ln(w / v), w = 1 without I0 and the beam pixel
            // at the same energy with it.
            const double v = sample(2, 1, k);
            const double w = i0Off ? 1.0 : beam(2, 1, k);
            const double mu = std::log(w / v);
            QCOMPARE(rows.at(k).first, 9000.0 + 5 * k);
            QVERIFY2(std::abs(rows.at(k).second - mu) < 1e-5 * std::abs(mu),
                     qPrintable(QStringLiteral("image %1: %2 against %3").arg(k).arg(rows.at(k).second).arg(mu)));
        }
        QVERIFY(!err.contains("QObject::connect"));
        // SorbentineC's form names the box otherwise: the log says why the word switched nothing.
        // SorbentineD does not know the word at all.
        QCOMPARE(
            err.contains("Suggest_Elm: this program's form has no box UseSuggestElm, so the line switches nothing"),
            SORBENTINE_PROGRAM_BUILD == 1);
    }
};

QTEST_GUILESS_MAIN(TestE2EBatchWords)
#include "tst_e2e_batchwords.moc"
