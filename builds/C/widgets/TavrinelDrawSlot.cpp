// The plot slot of this build: the information line gives the jump, the edge and the
// coefficients of both base lines, and the target's two base lines share one pen.
#include "widgets/Tavrinel.h"

#include <QPainter>

Tavrinel::TargetLinePens Tavrinel::targetLinePens()
{
    QPen pen(QColor(0, 192, 220));
    pen.setWidth(1);
    pen.setDashPattern({6, 2});
    return {pen, pen};
}

void Tavrinel::draw(QPainter *p)
{
    paintPlot(p);
    // One number at a time, %1 to %10: QString::arg takes the lowest placeholder whole, so
    // replacing %1 leaves %10 alone.
    ExtMsg->setText(tr("dMut = %1, Edge %2 [eV], preVic %3 %4 %5 %6 postVic %7 %8 %9 %10")
                        .arg(target.dMut)
                        .arg(target.edge)
                        .arg(target.pre.c0)
                        .arg(target.pre.slope)
                        .arg(target.pre.C)
                        .arg(target.pre.D)
                        .arg(target.post.c0)
                        .arg(target.post.slope)
                        .arg(target.post.C)
                        .arg(target.post.D));
}
