#ifndef SORBENTINE_COLORBAR_H
#define SORBENTINE_COLORBAR_H

#include "widgets/ColorMapping.h"

#include <QColor>
#include <QMutex>
#include <QWidget>

// The colour scale: a narrow widget with a gradient and two handles, and the mapping through
// which every display image is coloured.
class ColorBar : public QWidget
{
    Q_OBJECT

public:
    explicit ColorBar(QWidget *parent = nullptr);

    int format;
    double lower = 0.0;
    double upper = 1.0;
    double valueMin = 0.0;
    double valueMax = 1.0;

    unsigned char *colorOf(double x, unsigned char *out) const;
    QColor colorOfValue(double x) const;
    // A consistent copy of format and handles, safe to take from a loader thread.
    ColorMapping mapping() const;

signals:
    void cBarUpdated();
    void cBarUpdating();

protected:
    // Held while the GUI thread changes format or handles and while a copy is taken.
    mutable QMutex mappingLock;
};

#endif
