// The text of a written spectrum, the same in every build: the edge, the jump and the line
// coefficients in a header, then one line a point with the line values at its energy.

#include "spectrum/XafsSpectrum.h"

#include <QTextStream>

void XafsSpectrum::writeText(QTextStream &out, bool subtractECorr) const
{
    out << "###Sorbentine::XafsSpectrum\n";
    out << "# midx    : " << edge << "\n";
    out << "# dMut    : " << dMut << "\n";
    out << "# pre   vic : " << pre.c0 << " " << pre.slope << " " << pre.C << " " << pre.D << "\n";
    out << "# poste vic : " << post.c0 << " " << post.slope << " " << post.C << " " << post.D << "\n";
    out << "#\n";
    out << "# x  double-normalized-pre-base y pre post\n";
    const int n = points.size();
    const int nNorm = preBaseDoubleNormalized.points.size();
    for (int i = 0; i < n; i++) {
        const double X = effectiveX(i);
        const double x = subtractECorr ? X - eCorr : X;
        const double norm = (i < nNorm) ? preBaseDoubleNormalized.points.at(i).y() : 0.0;
        out << x << "\t" << norm << "\t" << points.at(i).y() << "\t" << pre.lineValue(X) << "\t" << post.lineValue(X)
            << "\n";
    }
}
