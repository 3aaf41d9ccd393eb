#ifndef SORBENTINE_LEASTSQUARE_H
#define SORBENTINE_LEASTSQUARE_H

#include <QString>
#include <QVector>

// Incremental polynomial least squares p(x) = c0 + c1 x + ... + c(m-1) x^(m-1): points go into
// running power sums, so the best fit and its residual come from the sums alone.
// The creator sets nCoef and sizes coef (m), powerSums (2m) and rhs (m) with zeros.
class LeastSquare
{
public:
    int nCoef = 0;
    QVector<double> coef;
    QVector<double> powerSums; // Σ x^k, k < 2m
    QVector<double> rhs; // Σ y x^k, k < m
    double sumY2 = 0; // Σ y²
    int nPoints = 0;
    bool autoSolve = false;
    QVector<double> rmsHistory; // residual after each point added with autoSolve, -1 on failure
    double rmsValue = 0; // residual of the last rms()

    void addPoint(double x, double y);
    bool solve();
    double rms();
    void fromFile(const QString &file, int colX, int colY, int skipLines);

private:
    // The vectors have the sizes nCoef asks for (m, 2m, m) with m >= 1.
    bool sized() const;
};

#endif
