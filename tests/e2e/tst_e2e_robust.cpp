// The real program, headless, on a small generated stack with a script that tries what can go
// wrong: loads of files and folders that do not exist, runs that cannot start (no images, the
// wrong analysis mode, no references, no element rows), a region of one bin and one off the
// image, a calibration without a standard, unknown words, a line of blanks, odd arguments,
// loops and a comment block. Every line must be answered: the ":echo" marks the script writes
// between its lines reach the debug output in order, the files of its later lines are written,
// and the program ends with 0 at the final "quit".
#include "E2ERun.h"
#include "image/TiffWriter.h"
#include "support/AnalyzerFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cmath>
#include <sys/stat.h>

using namespace AnalyzerFixture;

namespace {
constexpr int W = 4;
constexpr int H = 2;

// μ of pixel x: R1 and R2 mixed 1 : 3 on the left, 3 : 1 on the right.
double mu(int x, double E)
{
    const double a = x < 2 ? 0.25 : 0.75;
    return a * referenceR1(E) + (1 - a) * referenceR2(E);
}

bool writeStack(const QString &dir)
{
    TiffWriter writer;
    const QVector<double> energies = lcfEnergies();
    for (int k = 0; k < energies.size(); ++k) {
        QVector<quint16> data(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                data[y * W + x] = quint16(std::lround(60000 * std::exp(-mu(x, energies[k]))));
        const QString name = dir + QStringLiteral("/img%1.tif").arg(k, 3, 10, QLatin1Char('0'));
        if (!writer.write(name, W, H, data.constData()))
            return false;
    }
    return true;
}

// A folder with the stack in "stack/" and the two reference spectra r1.dat and r2.dat.
struct Folder
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString r1 = d + QStringLiteral("/r1.dat");
    const QString r2 = d + QStringLiteral("/r2.dat");
    const bool ok = dir.isValid() && QDir(d).mkdir(QStringLiteral("stack")) && writeStack(d + QStringLiteral("/stack"))
        && writeSpectrumFile(r1, lcfEnergies(), referenceR1) && writeSpectrumFile(r2, lcfEnergies(), referenceR2);
};
} // namespace

class TestE2ERobust : public QObject
{
    Q_OBJECT

private slots:
    void everyLineIsAnswered()
    {
        Folder f;
        QVERIFY(f.ok);
        const QString &d = f.d, &r1 = f.r1, &r2 = f.r2;

        // Each mark follows the lines it vouches for.
        QStringList marks;
        QString script;
        QTextStream s(&script);
        auto mark = [&](const QString &m) {
            marks << m;
            s << ":echo " << m << "\n";
        };
        s << "set_band_w 0\nset_band_h 0\n";
        s << "load_I1_files NEW /nonexistent/a.tif /nonexistent/b.tif\n";
        mark("missing-files");
        s << "load_I1_files_of_pattern NEW /nonexistent/ *.tif\n"
          << "load_I0_files_of_pattern ADD \"" << d << "\" *.tif\n"; // no separator: names that do not exist
        mark("missing-folders");
        s << "load_I1_files NEW\nload_I0_files\n";
        mark("loads-without-files");
        s << "analyzer_exec_LCF\nanalyzer_exec_elems\nanalyzer_exec_ra\ncalib_exec\n"
          << "save_image \"" << d << "/empty.png\"\nsave_data \"" << d << "/empty\"\n"
          << "calib_save_map \"" << d << "/empty\"\nmove_position 1 1\nzoom_in\n";
        mark("no-images");

        s << "eng_by_calc_i1 1\neng_calc_even_in_eng_i1 1\neng_calc_base_i1 8900\neng_calc_delta_i1 2\n"
          << "load_I1_files_of_pattern NEW \"" << d << "/stack/\" *.tif\n";
        mark("loaded");
        s << "analyzer_select_analysis_mode 2\nanalyzer_exec_LCF\n";
        mark("lcf-in-element-mode");
        s << "analyzer_select_analysis_mode 0\nanalyzer_exec_LCF\n";
        mark("lcf-without-references");
        s << "analyzer_exec_elems\n";
        mark("elements-in-lcf-mode");
        s << "analyzer_select_analysis_mode 2\nanalyzer_exec_elems\nanalyzer_target_elements \"Xx Yy\"\n"
          << "analyzer_exec_elems\n";
        mark("elements-without-rows");
        s << "analyzer_set_LCF_std 0 1 0 \"" << r1 << "\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << r2 << "\" 0\n"
          << "analyzer_set_LCF_std 7 1 0 \"" << r2 << "\"\n"
          << "analyzer_select_analysis_mode 0\n"
          << "select_region 1 1 1 1\nanalyzer_exec_LCF\n";
        mark("lcf-of-one-bin");
        s << "select_region 50 50 60 60\nanalyzer_exec_LCF\n";
        mark("lcf-off-the-image");
        s << "analyzer_target_elements \"Fe Cu\"\nanalyzer_select_analysis_mode 2\nanalyzer_exec_elems\n";
        mark("elements-off-the-image");
        s << "analyzer_set_LCF_std 0 1 0 /nonexistent/r.dat 0\nanalyzer_select_analysis_mode 0\n"
          << "scale_reset\nselect_region 0 0 4 2\nanalyzer_exec_LCF\n";
        mark("lcf-of-a-missing-reference");
        s << "analyzer_exec_ra\ncalib_load_std /nonexistent/std.dat\ncalib_exec\n"
          << "calib_save_map \"" << d << "/map\"\ncalib_load_map /nonexistent/x.emp\ncalib_clear_map\n";
        mark("calibration-without-standard");

        s << "no_such_word 1 2\n   \nset_band_w x\nseek_image 99\nseek_image -4\nselect_disp_image 9\n"
          << "move_position -5 1000\ncbar_set_range a b\nanalyzer_select_image 99\neng_calc_disp_unit_i1 7\n"
          << "analyzer_select_analysis_mode 7\nanalyzer_elems_select_disp_mode 9\nanalyzer_elems_set_use 9 1\n"
          << "select_disp_image 3\nselect_disp_image 2\nselect_disp_image 0\n\"quoted word\" 1\n# a comment\n\n";
        mark("odd-arguments");
        s << ":for L @i@ 1 3\n"
          << ":echo loop-@i@\n"
          << "move_position @i@ 1\n"
          << "save_spectra \"" << d << "/loop_@i@\"\n"
          << ":next L\n"
          << ":next nobody\n"
          << ":rem_start\nquit\n:rem_end\n";
        marks << "loop-1"
              << "loop-2"
              << "loop-3";
        mark("after-loop");
        s << "select_region 0 0 4 2\nmove_position 1 1\nsave_spectra \"" << d << "/final\"\n";
        mark("done");
        s << "quit\n";

        QByteArray err;
        QCOMPARE(runScript(d, script, &err, 120000), 1); // failure lines were written
        const QString out = QString::fromLocal8Bit(err);

        // The marks in the order of the script, the loop's three among them.
        QStringList seen;
        const QRegularExpression echo(QStringLiteral("echo (\\S+)"));
        for (auto it = echo.globalMatch(out); it.hasNext();)
            seen << it.next().captured(1);
        QCOMPARE(seen, marks);

        for (int i = 1; i <= 3; ++i)
            QVERIFY2(QFile::exists(d + QStringLiteral("/loop_%1-T.dat").arg(i)), qPrintable(QString::number(i)));
        QVERIFY(QFile::exists(d + QStringLiteral("/map.emp")));
        QVERIFY(QFile::exists(d + QStringLiteral("/final-T.dat")));
        QVERIFY2(!out.contains(QLatin1String("QObject::connect")), qPrintable(out.right(2000)));
        QVERIFY2(!out.contains(QLatin1String("Cannot queue arguments")), qPrintable(out.right(2000)));
    }

    // Bands and regions of the largest and smallest ints, then every kind of run, a calibration
    // and cursor moves: each run covers the image within a bin of it and ends; nothing
    // overflows (the sanitizer builds stop at the first overflow).
    void hugeBandsAndRegions()
    {
        Folder f;
        QVERIFY(f.ok);
        const QString &d = f.d, &r1 = f.r1, &r2 = f.r2;
        QString script;
        QTextStream s(&script);
        s << "eng_by_calc_i1 1\neng_calc_even_in_eng_i1 1\neng_calc_base_i1 8900\neng_calc_delta_i1 2\n"
          << "load_I1_files_of_pattern NEW \"" << d << "/stack/\" *.tif\n"
          << "analyzer_set_LCF_std 0 1 0 \"" << r1 << "\" 0\n"
          << "analyzer_set_LCF_std 1 1 0 \"" << r2 << "\" 0\n"
          << "calib_load_std \"" << r1 << "\"\n"
          << "analyzer_target_elements \"Fe Cu\"\n";
        const char *const bands[][2] = {{"2147483647", "-2147483648"}, {"-2147483648", "2147483647"}};
        const char *const regions[] = {"0 0 2147483647 2147483647", "-2147483648 -2147483648 2147483647 2147483647"};
        for (const auto &band : bands) {
            for (const char *region : regions) {
                s << "set_band_w " << band[0] << "\nset_band_h " << band[1] << "\nselect_region " << region << "\n"
                  << "move_position 1 1\nmove_position 2147483647 -2147483648\nzoom_in\n"
                  << "analyzer_select_analysis_mode 0\nanalyzer_exec_LCF\n"
                  << "analyzer_select_analysis_mode 2\nanalyzer_exec_elems\nanalyzer_exec_ra\ncalib_exec\n"
                  << "save_spectra \"" << d << "/s\"\nscale_reset\n";
            }
        }
        s << ":echo huge-done\nquit\n";
        QByteArray err;
        QCOMPARE(runScript(d, script, &err, 120000), 0);
        QVERIFY2(err.contains("echo huge-done"), err.right(2000).constData());
    }

    // A named pipe in a load list (which nobody writes to) is refused, naming it, and the
    // script goes on; a line of four million items is split at once. The program then quits.
    void quitAfterPipeAndLongLine()
    {
        Folder f;
        QVERIFY(f.ok);
        const QString &d = f.d;
        const QString fifo = d + QStringLiteral("/pipe.tif");
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QString script = QStringLiteral("load_I1_files NEW \"%1\" \"%2/stack/img000.tif\"\n:echo pipe-done\n")
                             .arg(fifo, d);
        script += QStringLiteral(":rem_start\nseek_image");
        script.reserve(script.size() + 8000100);
        for (int i = 0; i < 4000000; ++i)
            script += QStringLiteral(" 1");
        script += QStringLiteral("\n:rem_end\n:echo line-done\nquit\n");
        QByteArray err;
        QCOMPARE(runScript(d, script, &err, 120000), 1); // the pipe is a failure line
        QVERIFY2(err.contains("Not a regular file, not loaded : " + QFile::encodeName(fifo)),
                 err.right(2000).constData());
        QVERIFY2(err.contains("echo pipe-done"), err.right(2000).constData());
        QVERIFY2(err.contains("echo line-done"), err.right(2000).constData());
    }
};

QTEST_GUILESS_MAIN(TestE2ERobust)
#include "tst_e2e_robust.moc"
