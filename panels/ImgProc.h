#ifndef SORBENTINE_IMGPROC_H
#define SORBENTINE_IMGPROC_H

#include "image/ProcImage.h"
#include "ui_ImgProc.h"

#include <QFrame>
#include <QImage>
#include <QVector>

class TiffData;

// The image-registration window ("Image Processor"): edge image and binary image of the image
// the main window hands it, one binary image kept as the reference, the two laid over each
// other with their match score, and the whole-pixel shift that brings them into register,
// found by hand or by a hill climb and handed to the main window for the image it came from.
class ImgProc : public QFrame, public Ui_ImgProc
{
    Q_OBJECT

public:
    explicit ImgProc(QWidget *parent = nullptr);
    ~ImgProc() override;
    ImgProc(const ImgProc &) = delete;
    ImgProc &operator=(const ImgProc &) = delete;

    QImage *picture = nullptr; // what DispA shows, W x H RGB; owned
    int W = 0;
    int H = 0;
    TiffData *source = nullptr; // the image processed, or none; not owned
    ProcImage *edge = nullptr; // owned
    ProcImage *binary = nullptr; // owned
    ProcImage *reference = nullptr; // owned
    double score = 0; // of the last overlay drawn
    // The shift the source already had when its edges were read: ShiftX, ShiftY move the
    // image as read, so the shift it is to carry is their sum with this.
    QPoint readOffset;

    // The image to work on (or none); ignored while EdgeDetect is unchecked.
    void newData(TiffData *data);
    // The images are about to be deleted: the panel lets go of its source if it is one of
    // them, so that no shift can later be stored through a stale pointer.
    void forgetImages(const QVector<TiffData *> &images);
    // The score of the binary image over the reference at the shift in ShiftX, ShiftY.
    double matchScore() const;

signals:
    void askGiveData();
    void askClearAllShifts();
    void updateImg();
    void imgShift(int sx, int sy);

private slots:
    void movedBinThVSlider(int);
    void newBinThV();
    void setBinThV();
    void setRefBin();
    void toggledEdgeDetect(bool f);
    void edgeDetect();
    void binarize();
    void drawOnImage();
    void shiftBinImg();
    void autoShiftBinImg();
    void autoShiftBinImg0();
    void setShift();
    void clearAllShifts();

private:
    // The debug line and false when the overlay or the climb has nothing to work on.
    bool canCompare() const;
    QPoint currentShift() const;
    void showShift(QPoint s);
    // BinThV from the slider position over [Min, Max] of the edge image.
    void thresholdFromSlider();
    void drawOverlay();
    void drawSingle(const ProcImage &img);
    void showPicture(QImage *next);
};

#endif
