#ifndef SORBENTINE_UNITS_H
#define SORBENTINE_UNITS_H

#include <QObject>

// The monochromator crystal of the Bragg-angle conversions E = hc / (2·d·sin θ).
class Units : public QObject
{
    Q_OBJECT

public:
    explicit Units(QObject *parent = nullptr) : QObject(parent) {}

    double d = 3.13553; // lattice spacing, Å

public slots:
    void setD(double D) { d = D; }
};

#endif
