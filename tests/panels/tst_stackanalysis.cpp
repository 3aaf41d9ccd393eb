// The panel "Stack Analysis": the settings snapshot it hands on, the scree plot whose click sets
// the number of components, the progress bars and Stop buttons of the two long steps, the
// buttons that need results, and the legend of the cluster spectra.
#include "panels/StackAnalysis.h"
#include "support/TestSupport.h"
#include "widgets/ColorTables.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(StackAnalysis::MapKind)

namespace {

// Five eigenvalues falling by decades after the third, as a stack of three spectra gives.
StackAnalysis::ComponentsView fiveComponents()
{
    StackAnalysis::ComponentsView v;
    v.energies = {7100, 7110, 7120};
    v.eigenvalues = {1000, 100, 10, 1e-6, 1e-7};
    for (int i = 0; i < 5; ++i)
        v.eigenvectors.append({double(i), 1.0, -1.0});
    v.suggested = 3;
    v.elbow = 4;
    v.bins = 12;
    v.leftOut = 2;
    v.scoreMaps = 5;
    return v;
}

StackAnalysis::ClustersView twoClusters()
{
    StackAnalysis::ClustersView v;
    v.energies = {7100, 7110, 7120, 7130};
    v.spectra = {{0.1, 0.2, 0.9, 1.0}, {0.0, 0.5, 0.7, 1.1}};
    v.counts = {7, 3};
    return v;
}

void clickPlotAt(ScreePlot *plot, double n)
{
    QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(std::lround(plot->xToPixel(n))), plot->plotArea().center().y()));
}

} // namespace

class TestStackAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        buildColorTables();
        qRegisterMetaType<StackAnalysis::MapKind>();
    }

    // What the steps read: the defaults, then each setter of the batch words (and the fields
    // as typed) reflected in one snapshot.
    void settingsSnapshot()
    {
        StackAnalysis w;
        QCOMPARE(w.windowTitle(), QStringLiteral("Stack Analysis"));
        StackAnalysis::Settings s = w.settings();
        QVERIFY(s.allEnergies);
        QVERIFY(!s.normalised);
        QVERIFY(!s.centred);
        QCOMPARE(s.scoreCount, 10);
        QCOMPARE(s.components, 0); // none found yet
        QCOMPARE(s.clusters, 3);
        QCOMPARE(s.seed, quint64(1));
        QCOMPARE(s.weightExponent, 0.0);
        QVERIFY(!s.dropFirst);
        QVERIFY(!w.EnergyFrom->isEnabled());

        w.setEnergyWindow(7250.5, 7100);
        w.setNormalised(true);
        w.setCentred(true);
        w.setClusterCount(5);
        w.setSeed(42);
        w.setWeightExponent(0.5);
        w.setDropFirst(true);
        w.ScoreCount->setValue(40);
        s = w.settings();
        QVERIFY(!s.allEnergies);
        QVERIFY(w.EnergyFrom->isEnabled());
        QCOMPARE(s.energyFrom, 7100.0); // the smaller end first, whatever the order given
        QCOMPARE(s.energyTo, 7250.5);
        QVERIFY(s.normalised);
        QVERIFY(s.centred);
        QCOMPARE(s.scoreCount, 40);
        QCOMPARE(s.clusters, 5);
        QCOMPARE(s.seed, quint64(42));
        QCOMPARE(s.weightExponent, 0.5);
        QVERIFY(s.dropFirst);

        // As typed by hand, reversed.
        w.EnergyFrom->setText(QStringLiteral("7300"));
        w.EnergyTo->setText(QStringLiteral("7200"));
        s = w.settings();
        QCOMPARE(s.energyFrom, 7200.0);
        QCOMPARE(s.energyTo, 7300.0);

        // 0 0 is every energy again; the fields keep their window for the next time.
        w.setEnergyWindow(0, 0);
        s = w.settings();
        QVERIFY(s.allEnergies);
        QVERIFY(!w.EnergyFrom->isEnabled());
        QCOMPARE(w.EnergyFrom->text(), QStringLiteral("7300"));

        // The settings are a copy: changing the panel later leaves a snapshot alone.
        const StackAnalysis::Settings kept = w.settings();
        w.setClusterCount(9);
        QCOMPARE(kept.clusters, 5);
        QCOMPARE(w.settings().clusters, 9);
    }

    // The suggestion sets S; a click on the scree plot picks the nearest component as S and
    // says so; numbers outside 1 .. found are refused.
    void screeClickSetsComponents()
    {
        StackAnalysis w;
        w.resize(760, 860);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy chosen(&w, &StackAnalysis::componentCountChosen);

        // Before any components a click chooses nothing.
        clickPlotAt(w.Scree, 2);
        QCOMPARE(chosen.count(), 0);
        QVERIFY(!w.setComponentCount(2));
        QCOMPARE(w.settings().components, 0);

        w.showComponents(fiveComponents());
        QCOMPARE(w.settings().components, 3);
        QCOMPARE(w.Scree->chosen(), 3);
        QCOMPARE(w.Scree->componentCount(), 5);
        QCOMPARE(w.SuggestionText->text(), QStringLiteral("Indicator (IND): 3, elbow: 4"));
        QCOMPARE(w.BinsText->text(), QStringLiteral("12 bins, 2 left out"));
        // log10 λ of the five values.
        const QVector<double> y = w.Scree->curves().value(0).y;
        QCOMPARE(y.size(), 5);
        QCOMPARE(y[0], 3.0);
        QCOMPARE(y[3], -6.0);

        struct Click
        {
            double at;
            int expected;
        };
        const Click clicks[] = {{2, 2}, {4.4, 4}, {1, 1}, {5, 5}, {0.2, 1}, {7, 5}};
        for (const Click &c : clicks) {
            chosen.clear();
            clickPlotAt(w.Scree, c.at);
            QCOMPARE(w.settings().components, c.expected);
            QCOMPARE(w.Scree->chosen(), c.expected);
            QCOMPARE(w.ComponentCount->value(), c.expected);
            QVERIFY(chosen.count() <= 1); // once, and not at all for the count already chosen
        }
        chosen.clear();
        clickPlotAt(w.Scree, 2);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2);

        QVERIFY(!w.setComponentCount(0));
        QVERIFY(!w.setComponentCount(6));
        QCOMPARE(w.settings().components, 2);
        QVERIFY(w.setComponentCount(4));
        QCOMPARE(w.Scree->chosen(), 4);

        // Cleared, the count is gone with the components.
        w.clearResults();
        QCOMPARE(w.settings().components, 0);
        QVERIFY(!w.FindClusters->isEnabled());
    }

    // S never exceeds the score maps kept (K). A larger suggestion is said beside S with a button
    // that keeps as many score maps as it needs (at most 40) and asks for the analysis again;
    // the jump threshold is read with the normalised values and is on only with them.
    void suggestionBeyondTheScoresKept_data()
    {
        QTest::addColumn<int>("suggested");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("S");
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("keep"); // the score maps the button keeps, 0: no button
        QTest::newRow("within") << 3 << 10 << 3 << QString() << 0;
        QTest::newRow("12 of 10") << 12 << 10 << 10 << "IND suggests 12, more than the 10 score maps kept" << 12;
        QTest::newRow("54 of 10") << 54 << 10 << 10 << "IND suggests 54, more than the 10 score maps kept" << 40;
        QTest::newRow("54 of 40") << 54 << 40 << 40 << "IND suggests 54, more than the 40 score maps kept" << 0;
    }
    void suggestionBeyondTheScoresKept()
    {
        QFETCH(int, suggested);
        QFETCH(int, kept);
        QFETCH(int, S);
        QFETCH(QString, note);
        QFETCH(int, keep);
        StackAnalysis w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        StackAnalysis::ComponentsView v;
        v.energies = {7100, 7110};
        for (int i = 0; i < 60; ++i) {
            v.eigenvalues.append(std::pow(10.0, -i / 10.0));
            v.eigenvectors.append({1.0, 0.5});
        }
        v.suggested = suggested;
        v.elbow = 4;
        v.bins = 100;
        v.scoreMaps = kept;
        w.ScoreCount->setValue(kept);
        w.showComponents(v);
        QCOMPARE(w.settings().components, S);
        QCOMPARE(w.ComponentCount->maximum(), kept);
        QVERIFY(!w.setComponentCount(kept + 1));
        QCOMPARE(w.SuggestionCapNote->isVisible(), !note.isEmpty());
        QCOMPARE(w.SuggestionCapNote->text(), note);
        QCOMPARE(w.KeepMoreScores->isVisible(), keep > 0);
        if (keep > 0) {
            QCOMPARE(w.KeepMoreScores->text(), QStringLiteral("Keep %1 Score Maps").arg(keep));
            QSignalSpy asked(&w, &StackAnalysis::componentsRequested);
            QTest::mouseClick(w.KeepMoreScores, Qt::LeftButton);
            QCOMPARE(asked.count(), 1);
            QCOMPARE(w.settings().scoreCount, keep);
        }

        QVERIFY(!w.JumpThreshold->isEnabled());
        QCOMPARE(w.settings().jumpThreshold, 1.0);
        w.setNormalised(true);
        QVERIFY(w.JumpThreshold->isEnabled());
        w.setJumpThreshold(2.5);
        QCOMPARE(w.settings().jumpThreshold, 2.5);
    }

    // A failed step says why beside its own button until the step starts again.
    void stepFailureBesideItsButton()
    {
        StackAnalysis w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.ComponentsFailure->isVisible());
        QVERIFY(!w.ClustersFailure->isVisible());
        const QString why = QStringLiteral("Clusters: 13 clusters asked of 12 bins");
        w.showClustersFailure(why);
        QVERIFY(w.ClustersFailure->isVisible());
        QVERIFY(!w.ComponentsFailure->isVisible());
        QCOMPARE(w.ClustersFailure->text(), why);
        // Beside the button that was pressed: on its row, right of it.
        const QRect button = w.FindClusters->geometry();
        const QRect text = w.ClustersFailure->geometry();
        QCOMPARE(w.ClustersFailure->parentWidget(), w.FindClusters->parentWidget());
        QVERIFY(text.left() >= button.right());
        QVERIFY(text.top() < button.bottom() && text.bottom() > button.top());
        w.showClustersFailure(QString());
        QVERIFY(!w.ClustersFailure->isVisible());
        w.showComponentsFailure(why);
        QVERIFY(w.ComponentsFailure->isVisible());
    }

    // Each long step has its bar and its Stop: Stop is on only while its step runs and asks
    // for that step's stop; no step starts while one runs.
    void progressAndStop()
    {
        StackAnalysis w;
        QSignalSpy stopComponents(&w, &StackAnalysis::componentsStopRequested);
        QSignalSpy stopClusters(&w, &StackAnalysis::clustersStopRequested);
        QSignalSpy startComponents(&w, &StackAnalysis::componentsRequested);
        QSignalSpy startClusters(&w, &StackAnalysis::clustersRequested);

        QVERIFY(w.FindComponents->isEnabled());
        QVERIFY(!w.FindClusters->isEnabled()); // no components to cluster
        QVERIFY(!w.StopComponents->isEnabled());
        QVERIFY(!w.StopClusters->isEnabled());
        QTest::mouseClick(w.FindComponents, Qt::LeftButton);
        QCOMPARE(startComponents.count(), 1);

        w.setComponentsRunning(true);
        QVERIFY(w.StopComponents->isEnabled());
        QVERIFY(!w.FindComponents->isEnabled());
        w.setComponentsProgress(42.4);
        QCOMPARE(w.ComponentsProgress->value(), 42);
        w.setComponentsProgress(250);
        QCOMPARE(w.ComponentsProgress->value(), 100);
        w.setComponentsProgress(-3);
        QCOMPARE(w.ComponentsProgress->value(), 0);
        QTest::mouseClick(w.StopComponents, Qt::LeftButton);
        QCOMPARE(stopComponents.count(), 1);
        QCOMPARE(stopClusters.count(), 0);
        w.setComponentsRunning(false);
        QVERIFY(!w.StopComponents->isEnabled());

        w.showComponents(fiveComponents());
        QVERIFY(w.FindClusters->isEnabled());
        QTest::mouseClick(w.FindClusters, Qt::LeftButton);
        QCOMPARE(startClusters.count(), 1);
        w.setClustersRunning(true);
        QVERIFY(w.StopClusters->isEnabled());
        QVERIFY(!w.StopComponents->isEnabled());
        QVERIFY(!w.FindComponents->isEnabled());
        QVERIFY(!w.FindClusters->isEnabled());
        QVERIFY(!w.ComponentCount->isEnabled());
        w.setClustersProgress(99.6);
        QCOMPARE(w.ClustersProgress->value(), 100);
        QTest::mouseClick(w.StopClusters, Qt::LeftButton);
        QCOMPARE(stopClusters.count(), 1);
        QCOMPARE(stopComponents.count(), 1);
        w.setClustersRunning(false);
        QVERIFY(w.FindComponents->isEnabled());
        QVERIFY(w.FindClusters->isEnabled());
    }

    // What needs clusters waits for them; the cluster spectra carry the legend of the cluster
    // map, in its colours and with the member counts; new components drop the old clusters.
    void clusterResults()
    {
        StackAnalysis w;
        QSignalSpy maps(&w, &StackAnalysis::mapRequested);
        QVERIFY(!w.SaveTable->isEnabled());
        QVERIFY(!w.ShowMap->isEnabled());
        w.showComponents(fiveComponents());
        QVERIFY(w.SaveTable->isEnabled());
        QVERIFY(!w.SaveClusterSpectra->isEnabled());
        QVERIFY(!w.UseAsReferences->isEnabled());
        QVERIFY(!w.ShowClusters->isEnabled());

        w.ScoreNo->setValue(4);
        QTest::mouseClick(w.ShowMap, Qt::LeftButton);
        QCOMPARE(maps.count(), 1);
        QCOMPARE(maps.at(0).at(0).value<StackAnalysis::MapKind>(), StackAnalysis::MapKind::Score);
        QCOMPARE(maps.at(0).at(1).toInt(), 4);
        QCOMPARE(w.ScoreNo->maximum(), 5);

        w.showClusters(twoClusters());
        QVERIFY(w.SaveClusterSpectra->isEnabled());
        QVERIFY(w.UseAsReferences->isEnabled());
        const QVector<CurvePlot::Curve> curves = w.ClusterSpectra->curves();
        QCOMPARE(curves.size(), 2);
        QCOMPARE(curves[0].name, QStringLiteral("1 (7)"));
        QCOMPARE(curves[1].name, QStringLiteral("2 (3)"));
        QCOMPARE(curves[0].colour, clusterColour(0));
        QCOMPARE(curves[1].colour, clusterColour(1));
        QVERIFY(clusterColour(0) != clusterColour(1));
        QCOMPARE(clusterColour(clusterColourCount), clusterColour(0));
        QCOMPARE(w.CountsText->text(), QStringLiteral("Members: 7, 3"));

        w.ShowClusters->setChecked(true);
        QTest::mouseClick(w.ShowMap, Qt::LeftButton);
        QCOMPARE(maps.last().at(0).value<StackAnalysis::MapKind>(), StackAnalysis::MapKind::Clusters);
        w.ShowError->setChecked(true);
        QTest::mouseClick(w.ShowMap, Qt::LeftButton);
        QCOMPARE(maps.last().at(0).value<StackAnalysis::MapKind>(), StackAnalysis::MapKind::Error);

        w.showComponents(fiveComponents());
        QVERIFY(w.ClusterSpectra->curves().isEmpty());
        QVERIFY(!w.UseAsReferences->isEnabled());
        QTest::mouseClick(w.ShowMap, Qt::LeftButton);
        QCOMPARE(maps.last().at(0).value<StackAnalysis::MapKind>(), StackAnalysis::MapKind::Score);
    }

    // Beside the raw cluster spectra, each scaled from 0 at its lowest to 1 at its highest: two
    // clusters that differ only by thickness (one spectrum twice the other) lie on one another
    // there, clusters of different shapes do not. A gap stays a gap.
    void clusterShapes_data()
    {
        QTest::addColumn<QVector<double>>("second");
        QTest::addColumn<bool>("alike");
        QTest::newRow("thickness only") << QVector<double> {0.2, 0.4, 1.6, 2.0} << true;
        QTest::newRow("another shape") << QVector<double> {0.1, 0.9, 1.0, 0.8} << false;
    }
    void clusterShapes()
    {
        QFETCH(QVector<double>, second);
        QFETCH(bool, alike);
        StackAnalysis w;
        w.showComponents(fiveComponents());
        StackAnalysis::ClustersView v;
        v.energies = {9000, 9010, 9020, 9030};
        v.spectra = {{0.1, 0.2, 0.8, 1.0}, second};
        v.counts = {4, 6};
        w.showClusters(v);
        const QVector<CurvePlot::Curve> shapes = w.ClusterShapes->curves();
        QCOMPARE(shapes.size(), 2);
        // (y - 0.1) / 0.9 for the first: 0, 1/9, 7/9, 1.
        const QVector<double> first {0, 1.0 / 9, 7.0 / 9, 1};
        for (int i = 0; i < 4; ++i)
            QVERIFY(std::abs(shapes[0].y[i] - first[i]) < 1e-12);
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && std::abs(shapes[1].y[i] - first[i]) < 1e-12;
        QCOMPARE(same, alike);
        QCOMPARE(shapes[1].colour, clusterColour(1));
        QVERIFY(w.DropFirstHint && !w.DropFirstHint->text().isEmpty());

        v.spectra[0][1] = std::nan("");
        w.showClusters(v);
        QVERIFY(std::isnan(w.ClusterShapes->curves()[0].y[1]));
        w.showComponents(fiveComponents()); // new components drop the clusters
        QVERIFY(w.ClusterShapes->curves().isEmpty());
    }

    // Every control says what it does; the note on the energy-shift map shows only while one
    // is loaded; From and To show the stack's range while all energies are used; the scree plot
    // has a key to its marks once it has components.
    void panelGuides()
    {
        StackAnalysis w;
        w.resize(760, 860);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<QWidget *> controls = w.findChildren<QWidget *>();
        int checked = 0;
        for (QWidget *c : controls) {
            if (!qobject_cast<QAbstractButton *>(c) && !qobject_cast<QAbstractSpinBox *>(c)
                && !qobject_cast<QLineEdit *>(c) && !qobject_cast<QComboBox *>(c) && !qobject_cast<CurvePlot *>(c))
                continue;
            if (qobject_cast<QLineEdit *>(c) && qobject_cast<QAbstractSpinBox *>(c->parentWidget()))
                continue; // a spin box's own field
            ++checked;
            QVERIFY2(!c->toolTip().isEmpty(), qPrintable(c->objectName()));
        }
        QVERIFY(checked > 20);

        QVERIFY(w.ShiftMapNote->isHidden());
        w.setShiftMapLoaded(true);
        QVERIFY(!w.ShiftMapNote->isHidden());
        w.setShiftMapLoaded(false);
        QVERIFY(w.ShiftMapNote->isHidden());

        w.setEnergyWindow(0, 0);
        w.setStackRange(8950, 9100.5);
        QCOMPARE(w.EnergyFrom->text(), QStringLiteral("8950"));
        QCOMPARE(w.EnergyTo->text(), QStringLiteral("9100.5"));
        QVERIFY(w.settings().allEnergies);
        w.setEnergyWindow(9000, 9050); // a window of its own stays
        w.setStackRange(8950, 9100.5);
        QCOMPARE(w.EnergyFrom->text(), QStringLiteral("9000"));

        QVERIFY(w.Scree->keyArea().isEmpty());
        w.showComponents(fiveComponents());
        const QImage shot = w.Scree->grab().toImage();
        const QRect key = w.Scree->keyArea();
        QVERIFY(!key.isEmpty());
        bool red = false, green = false;
        for (int y = key.top(); y <= key.bottom(); ++y)
            for (int x = key.left(); x < key.left() + 20; ++x) {
                const QColor c = shot.pixelColor(x, y);
                red = red || (c.red() > 180 && c.green() < 80 && c.blue() < 80);
                green = green || (c.green() > 110 && c.red() < 60 && c.blue() < 60);
            }
        QVERIFY(red && green);
    }
};

QTEST_MAIN(TestStackAnalysis)
#include "tst_stackanalysis.moc"
