/*
 * Titles a frame and stores a borrowed image pointer.
 */
#include "mainwindow/ImgProc.h"

ImgProc::ImgProc(QWidget *parent) : QFrame(parent)
{
    setWindowTitle(tr("Image Processing"));
}

ImgProc::~ImgProc() = default;

void ImgProc::newData(TiffData *data)
{
    // The image replaced is not deleted here.
    source = data;
}
