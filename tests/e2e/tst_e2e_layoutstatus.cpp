// A user's stack layout that cannot be read does not fail a run whose file loads: the real
// program, headless, with a broken layout in its layout folder, loads an HDF5 file (its images,
// flats and dark image) and ends with status 0; the broken layout is reported once, as the
// program starts.
#include "support/Hdf5Writer.h"
#include "support/TestSupport.h"

#include <hdf5.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {
// A Data Exchange file of two 3 x 2 images with flats and a dark, energies in keV without a unit.
bool writeExchange(const QString &path)
{
    hdf5fixture::Writer file(path);
    file.dataset("/exchange/data", {2, 2, 3}, H5T_STD_U16LE, std::vector<double>(12, 50));
    file.dataset("/exchange/data_white", {2, 2, 3}, H5T_STD_U16LE, std::vector<double>(12, 500));
    file.dataset("/exchange/data_dark", {1, 2, 3}, H5T_STD_U16LE, std::vector<double>(6, 5));
    // keV, as the layout takes energies without a unit.
    file.dataset("/exchange/energy", {2}, H5T_NATIVE_DOUBLE, {8.0, 8.01});
    return file.close();
}
} // namespace

class TestE2ELayoutStatus : public QObject
{
    Q_OBJECT

private slots:
    void brokenLayoutDoesNotFailTheRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString d = dir.path();
        QVERIFY(writeExchange(d + QStringLiteral("/dx.h5")));
        // The program's own data folder under XDG_DATA_HOME, whichever program this is.
        const QString data = d + QStringLiteral("/xdg-data");
        for (const char *program : {"Sorbentine", "SorbentineC", "SorbentineD"}) {
            const QString folder = QStringLiteral("%1/%2/layouts").arg(data, QLatin1String(program));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeTestFile(folder + QStringLiteral("/broken.json"), "{\"name\": \"broken\""));
        }
        QVERIFY(writeTestFile(d + QStringLiteral("/run.bat"),
                              QStringLiteral("load_I1_files NEW \"%1/dx.h5\"\nquit\n").arg(d).toUtf8()));
        QProcess p;
        p.setWorkingDirectory(d);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SORBENTINE_PROGRAM),
                {QStringLiteral("-e"), QStringLiteral("-b"), d + QStringLiteral("/run.bat"), QStringLiteral("-x")});
        QVERIFY(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, err.constData());
        QCOMPARE(err.count("Not a stack layout"), 1);
        QVERIFY2(err.contains("broken.json"), err.constData());
    }
};

QTEST_MAIN(TestE2ELayoutStatus)
#include "tst_e2e_layoutstatus.moc"
