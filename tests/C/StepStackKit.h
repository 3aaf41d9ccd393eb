#ifndef SORBENTINE_STEPSTACKKIT_H
#define SORBENTINE_STEPSTACKKIT_H

// Shared by the tests of SorbentineC and SorbentineD: a stack whose every pixel has one
// absorption edge with a single white-line point, built so that the edge search, both base
// lines and the refined edge come out by hand.
//
// One image per eV from 8950 to 9110 eV, 3 x 2 pixels, every pixel the same: 1000 below
// 9000 eV, 10 at 9000 eV and 100 above. A one-pixel bin without I0 gives μ = ln(1 / pixel):
//   below the edge   μ = −ln 1000 = lo
//   at 9000 eV       μ = −ln 10   = lo + 2Δ
//   above the edge   μ = −ln 100  = lo + Δ,   Δ = ln 10.
// The running mean over five points (two on each side) rises by 0.4Δ from 8997 to 8998 eV and
// by 0.2Δ at every later step up to 9002 eV, so the first edge guess of a search that sees the
// step is 8997 eV. With Victoreen lines fitted on the flat stretches (to 8987 eV and from
// 9007 or 9097 eV), pre = lo and post = lo + Δ; the midpoint lo + Δ/2 is crossed between the
// smoothed values at 8997 (lo) and 8999 eV (lo + 0.6Δ) by the largest rise (0.6Δ), against 0.4Δ
// around 8999 eV: the refined edge is 8998 eV and the jump Δ.

#include "analysis/AnalyzeCond.h"
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "mainwindow/BodyTestKit.h"
#include "panels/Analyzer.h"
#include "panels/CalibCtrl.h"
#include "support/BodyForm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <cmath>

namespace StepStackKit {

constexpr int firstEV = 8950;
constexpr int lastEV = 9110;
constexpr int stackW = 3;
constexpr int stackH = 2;
constexpr double refinedEdge = 8998;
const double lowMu = -std::log(1000.0);
const double jump = std::log(10.0);

inline int pixelAt(int eV)
{
    return eV < 9000 ? 1000 : eV == 9000 ? 10 : 100;
}

inline bool writeStepStack(const QString &dir, QStringList &files)
{
    for (int e = firstEV; e <= lastEV; ++e) {
        files << BodyTestKit::energyFileName(dir, QStringLiteral("step"), e);
        if (!BodyTestKit::writeImage(files.last(), stackW, stackH, [e](int, int) { return pixelAt(e); }))
            return false;
    }
    return true;
}

// A spectrum the main window handed to the analysis panel, with the number that went with it.
struct Request
{
    XafsSpectrum s;
    double suggestedEeV = 0;
};

// A main window with the step stack loaded as I1, recording what it hands to the analysis
// panel. The test classes of both builds keep one for all their cases.
struct StepStackBody
{
    QTemporaryDir dir;
    QStringList files;
    QScopedPointer<Body> body;
    QVector<Request> requests;

    bool setUp(QObject *context)
    {
        if (!dir.isValid())
            return false;
        DataRoot = dir.path();
        if (!writeStepStack(dir.path(), files))
            return false;
        body.reset(new Body(nullptr));
        BodyTestKit::LoadWatch watch(body->parts().stacks.loader(ImageStacks::Stack::I1));
        body->readI1Files(files, true);
        if (!watch.waitFor(1) || body->parts().stacks.images(ImageStacks::Stack::I1).size() != lastEV - firstEV + 1)
            return false;
        QObject::connect(
            body->parts().analyzer, &Analyzer::analyzeSpectrum0, context,
            [this](const XafsSpectrum &s, const LCFRefSnapshots &, quint64, bool, double, double, double e) {
                requests.append({s, e});
            });
        return true;
    }

    // One-pixel bins over the whole image, no I0, transmission, Victoreen lines (they fit the
    // flat stretches exactly and never get a junction), LCF mode, no energy shift, box off.
    void reset()
    {
        requests.clear();
        QVERIFY(!body->parts().runFrame.running());
        formWidget<QCheckBox>(*body, "UseI0")->setChecked(false);
        formWidget<QCheckBox>(*body, "FluoType")->setChecked(false);
        formWidget<QLineEdit>(*body, "HWidth")->setText(QStringLiteral("0"));
        formWidget<QLineEdit>(*body, "VWidth")->setText(QStringLiteral("0"));
        formWidget<ImgDispA>(*body, "dispA")->setSelectedArea(0, 0, stackW, stackH);
        body->parts().calibCtrl->TargetBGVictreen->setChecked(true);
        body->parts().analyzer->SelMLCFA->setChecked(true);
        body->parts().stacks.shiftMap().clear();
        setForm(false, QStringLiteral("8979"));
    }

    void setForm(bool box, const QString &eev, const QString &dPreE = QStringLiteral("-10"),
                 const QString &dPostS = QStringLiteral("10"))
    {
        formWidget<QCheckBox>(*body, "SuggestElm")->setChecked(box);
        formWidget<QLineEdit>(*body, "SuggestingEeV")->setText(eev);
        formWidget<QLineEdit>(*body, "DPreE")->setText(dPreE);
        formWidget<QLineEdit>(*body, "DPostS")->setText(dPostS);
    }

    // The same correction at every pixel of the image.
    void setShiftMap(double value)
    {
        AnalyzeCond ac;
        ac.init(stackW, stackH, 0, 0, QRectF(0, 0, stackW, stackH), -1, -1);
        body->parts().stacks.shiftMap().resetToRegion(ac);
        do {
            body->parts().stacks.shiftMap().setData(ac.cx, ac.cy, 0, 0, value);
        } while (ac.next());
    }
};

} // namespace StepStackKit

#endif
