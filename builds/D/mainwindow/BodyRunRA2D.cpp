// The loop of the residual-absorption run: every bin's base lines read at one energy.
#include "mainwindow/Body.h"

#include "mainwindow/CalibCtrl.h"

#include <QDebug>
#include <QRadioButton>

void Body::runRA2DAnalysis()
{
    AnalyzeCond &ac = raCond;
    do {
        if (ac.newRow)
            qDebug() << ac.cy;
        const double shift = energyShiftAt(ac.cx, ac.cy);
        const bool victoreen = calibCtrl->TargetBGVictreen->isChecked();
        const XafsSpectrum s(binSpectrumAt(ac.cx, ac.cy, ac.bx, ac.by), QStringLiteral("Body-RaA"), victoreen, shift,
                             formSuggestedEeV());
        // The bin's energy correction travels with the spectrum; E is read as entered.
        const double pre = s.pre.lineValue(raEnergy);
        const double post = s.post.lineValue(raEnergy);
        const double jump = post - pre;
        const double rest = pre - raFactor * jump;
        raDMutMap->setData(ac.cx, ac.cy, ac.bx, ac.by, jump);
        raRestMap->setData(ac.cx, ac.cy, ac.bx, ac.by, rest);
    } while (ac.next());
    generateRAResImage();
}
