#ifndef SORBENTINE_IMGPROC_H
#define SORBENTINE_IMGPROC_H

#include <QFrame>

class TiffData;

// The image-registration window. It is handed the image the main window shows and asks the
// main window to shift images.
class ImgProc : public QFrame
{
    Q_OBJECT

public:
    explicit ImgProc(QWidget *parent = nullptr);
    ~ImgProc() override;

    // The image to work on, or none; not owned.
    void newData(TiffData *data);
    TiffData *source = nullptr;

signals:
    void askGiveData();
    void askClearAllShifts();
    void updateImg();
    void imgShift(int sx, int sy);
};

#endif
