/*
 * Builds the row of background-value fields and follows its numbers from the typed text into the
 * element analysis. The form is checked first for its layout and initial texts, then snapshot() as
 * the step that turns those texts into numbers. The analysis test passes such a snapshot, together
 * with one taken from an element row, straight to an AnalyzeProc in the test's own thread and
 * reads the ElemResult from its signal. Each test makes its own form, so their order does not
 * matter, apart from initTestCase, which Qt Test runs first.
 */
#include "panels/AElemsConds.h"
#include "analysis/AnalyzeProc.h"
#include "panels/ElemCtrl.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

class TestAElemsConds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void form()
    {
        AElemsConds w;
        QCOMPARE(w.objectName(), QStringLiteral("AElemsConds"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Analyze Elems Conditions"));
        QCOMPARE(w.size(), QSize(916, 38));
        auto *grid = qobject_cast<QGridLayout *>(w.layout());
        QVERIFY(grid);
        // The list index is the grid column: label_12 must sit in column 0 and BGVNROI in column
        // 10. Column 11 then has to hold a spacer.
        const QList<QWidget *> order = {w.label_12, w.label_13, w.BGVDMut, w.label_14, w.BGVDMutR, w.label_15,
                                        w.BGVDE, w.label_16, w.BGVROI, w.label_17, w.BGVNROI};
        for (int c = 0; c < order.size(); ++c)
            QCOMPARE(grid->itemAtPosition(0, c)->widget(), order.at(c));
        QVERIFY(grid->itemAtPosition(0, 11)->spacerItem());
        const QStringList labels = {"BG Values : ", "dmut", "dmut-Ratio", "dE", "ROI", "NROI"};
        const QList<QLabel *> labelWidgets = {w.label_12, w.label_13, w.label_14, w.label_15, w.label_16, w.label_17};
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labelWidgets.at(i)->text(), labels.at(i));
        const QList<QLineEdit *> edits = {w.BGVDMut, w.BGVDMutR, w.BGVDE, w.BGVROI, w.BGVNROI};
        const QStringList texts = {"0", "0", "0", "-1", "-1"};
        for (int i = 0; i < edits.size(); ++i) {
            QCOMPARE(edits.at(i)->text(), texts.at(i));
            QCOMPARE(edits.at(i)->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        }
    }

    void snapshot_data()
    {
        // Five texts go in but four numbers come out: BGVDMutR has no field among the values
        // compared. In the row "set" the texts 0.25, 9, -3.5, 2, 5 give 0.25, -3.5, 2, 5, and the
        // 9 is the one left out.
        QTest::addColumn<QStringList>("texts"); // BGVDMut, BGVDMutR, BGVDE, BGVROI, BGVNROI
        QTest::addColumn<QVector<double>>("values"); // bgDMut, bgDE, bgROI, bgNROI
        QTest::newRow("defaults") << QStringList{"0", "0", "0", "-1", "-1"} << QVector<double>{0, 0, -1, -1};
        QTest::newRow("set") << QStringList{"0.25", "9", "-3.5", "2", "5"} << QVector<double>{0.25, -3.5, 2, 5};
        QTest::newRow("not numbers are 0") << QStringList{"x", "0", "1e", "", "--1"} << QVector<double>{0, 0, 0, 0};
    }

    void snapshot()
    {
        QFETCH(QStringList, texts);
        QFETCH(QVector<double>, values);
        AElemsConds w;
        QLineEdit *edits[] = {w.BGVDMut, w.BGVDMutR, w.BGVDE, w.BGVROI, w.BGVNROI};
        for (int i = 0; i < 5; ++i)
            edits[i]->setText(texts.at(i));
        const AElemsCondsSnapshot s = w.snapshot();
        QCOMPARE(s.bgDMut, values.at(0));
        QCOMPARE(s.bgDE, values.at(1));
        QCOMPARE(s.bgROI, values.at(2));
        QCOMPARE(s.bgNROI, values.at(3));
    }

    // The values end up in the element analysis for a row at or below its threshold: a
    // spectrum without an edge (constant 1) and the row's defaults (threshold 0.1).
    void backgroundValuesInTheAnalysis_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        // One number for each result list of the single row. The dmut background fills the first
        // three together, so 0.5 in BGVDMut is expected as dMut, muPlus and muMinus alike, while
        // the other fields each reach one list.
        QTest::addColumn<QVector<double>>("expected"); // dMut, muPlus, muMinus, dE, roi, nroi
        QTest::newRow("initial values") << "" << "" << QVector<double>{0, 0, 0, 0, -1, -1};
        QTest::newRow("NROI 5, ROI stays -1") << "BGVNROI" << "5" << QVector<double>{0, 0, 0, 0, -1, 5};
        QTest::newRow("dmut-Ratio takes no part") << "BGVDMutR" << "7" << QVector<double>{0, 0, 0, 0, -1, -1};
        QTest::newRow("dmut 0.5") << "BGVDMut" << "0.5" << QVector<double>{0.5, 0.5, 0.5, 0, -1, -1};
        QTest::newRow("dE 3") << "BGVDE" << "3" << QVector<double>{0, 0, 0, 3, -1, -1};
    }

    void backgroundValuesInTheAnalysis()
    {
        QFETCH(QString, edit);
        QFETCH(QString, text);
        QFETCH(QVector<double>, expected);
        AElemsConds bg;
        // An empty field name stands for the untouched form. Otherwise the field is found by its
        // object name, which therefore has to match the names in the table.
        if (!edit.isEmpty())
            bg.findChild<QLineEdit *>(edit)->setText(text);
        ElemCtrl row;
        row.Eng->setText(QStringLiteral("7112"));

        // 31 points from 7000 to 7300 eV, all 1.0, lie on both sides of the row's edge at 7112 eV.
        // The measured jump is thus 0, below the row's threshold, and the background values are
        // used.
        XafsSpectrum s;
        for (int e = 7000; e <= 7300; e += 10)
            s.append(e, 1.0);
        AnalyzeProc worker;
        QSignalSpy spy(&worker, &AnalyzeProc::finishedAElems);
        // A direct call, with no thread in between: the signal has been emitted by the time it
        // returns, so the spy is read without waiting. The 17 is a request number that must come
        // back unchanged in the result.
        worker.analyzeSpectrumElems0(s, ElemCtrlSnapshots{row.snapshot()}, 17, 0, bg.snapshot());
        QCOMPARE(spy.count(), 1);
        const ElemResult r = spy.at(0).at(0).value<ElemResult>();
        QCOMPARE(r.request, quint64(17));
        // jumps keeps what was measured, 0, even where dMut reports the background value instead,
        // such as 0.5.
        QCOMPARE(r.jumps, QVector<double>{0}); // the measured jump
        QCOMPARE(r.dMut, QVector<double>{expected.at(0)});
        QCOMPARE(r.muPlus, QVector<double>{expected.at(1)});
        QCOMPARE(r.muMinus, QVector<double>{expected.at(2)});
        QCOMPARE(r.dE, QVector<double>{expected.at(3)});
        QCOMPARE(r.roi, QVector<double>{expected.at(4)});
        QCOMPARE(r.nroi, QVector<double>{expected.at(5)});
    }

    void japanese()
    {
        QTranslator translator;
        // The translation is installed before the form is built, because the form looks its texts
        // up while it is being made.
        QVERIFY(installTranslation(translator));
        AElemsConds w;
        QCOMPARE(w.windowTitle(), QStringLiteral("元素解析条件"));
        QCOMPARE(w.label_12->text(), QStringLiteral("バックグラウンド値 : "));
        QCoreApplication::removeTranslator(&translator);
    }

    void grab()
    {
        AElemsConds w;
        w.show();
        const QImage img = w.grab().toImage();
        QVERIFY(!img.isNull());
        // With the variable set, the picture is also saved to that folder, which must already
        // exist or the save fails the test. Without it, only the drawing is checked.
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(img.save(dir + QStringLiteral("/AElemsConds.png")));
    }
};

QTEST_MAIN(TestAElemsConds)
#include "tst_aelemsconds.moc"
