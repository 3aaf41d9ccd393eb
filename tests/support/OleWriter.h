#ifndef SORBENTINE_TESTS_OLEWRITER_H
#define SORBENTINE_TESTS_OLEWRITER_H

// A small writer of OLE2 compound files for the tests: streams by path ("ImageInfo/ImageWidth"),
// storages made as the paths need them, 512- or 4096-byte sectors, streams below 4096 bytes in
// the mini stream as the format wants. Faults can be written on purpose: a stream's chain that
// loops back on itself or runs past the end of the file.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

class OleWriter
{
public:
    enum class Fault { None, LoopingChain, ChainPastEnd };

    explicit OleWriter(int sectorSize = 4096) : sector(sectorSize) {}

    void add(const QString &path, const QByteArray &bytes) { streams[path] = bytes; }
    void addU32(const QString &path, quint32 value);
    void addF32(const QString &path, const QVector<float> &values);
    // The stream's chain (in the FAT or the mini FAT) gets the fault.
    void setFault(const QString &path, Fault f)
    {
        faultPath = path;
        fault = f;
    }

    QByteArray bytes() const;
    bool write(const QString &file) const;

private:
    int sector;
    QMap<QString, QByteArray> streams;
    QString faultPath;
    Fault fault = Fault::None;
};

// The streams of an Xradia image file, as the readers' tests need them.
struct XradiaFixture
{
    quint32 width = 4;
    quint32 height = 3;
    quint32 dataType = 5;          // 5 uint16, 10 float32, …
    QVector<QByteArray> images;    // each height × width elements of dataType, little-endian
    qint64 imagesTaken = -1;       // written as ImagesTaken; −1: images.size()
    QVector<float> energyStream;   // ImageInfo/Energy as written (empty: none)
    QVector<float> exposures;      // ImageInfo/ExpTimes
    QVector<float> angles;         // ImageInfo/Angles
    float pixelSize = 0;           // ImageInfo/PixelSize (0: none)
    QStringList axisNames;         // PositionInfo/AxisNames
    QVector<float> motorPositions; // images × axes
    QByteArray reference;          // ReferenceData/Image (empty: none)
    quint32 referenceType = 10;
    float referenceExposure = 0;   // 0: none
    float version = 4;
    int sectorSize = 4096;
    bool upperCaseNames = false;   // the stream names written in upper case
    void writeInto(OleWriter &w) const;
    bool write(const QString &file) const;
};

// Pixels of one image for XradiaFixture::images: `values` in row order as dataType.
QByteArray xradiaPixels(const QVector<double> &values, quint32 dataType);

#endif
