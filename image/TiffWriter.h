#ifndef SORBENTINE_TIFFWRITER_H
#define SORBENTINE_TIFFWRITER_H

#include <QByteArray>
#include <QString>

struct tiff;

// Writes single-channel, uncompressed 16-bit grey TIFF files. Stateless: make one on the
// stack for the duration of a save.
class TiffWriter
{
public:
    TiffWriter();
    ~TiffWriter();

    // Writes the w x h samples of data, row 0 first; false when the file cannot be created,
    // a tag is refused, a strip cannot be written or the file cannot be completed.
    bool write(QString file, unsigned w, int h, const short *data);
    bool write(QString file, unsigned w, int h, const quint16 *data);
    // A w x h image whose every sample is value; the result of write is not reported.
    void writeConst(QString file, int w, int h, unsigned short value);
    void writeFlat(QString file, int w, int h);
    void writeDark(QString file, int w, int h);
};

// TiffWriter::write, with the reason of a failure (libtiff's message or the system's) in
// *reason; reports nothing either.
bool writeTiff16(const QString &file, unsigned w, int h, const short *data, QString *reason);
inline bool writeTiff16(const QString &file, unsigned w, int h, const quint16 *data, QString *reason)
{
    return writeTiff16(file, w, h, reinterpret_cast<const short *>(data), reason);
}

// A TIFF file as libtiff writes it, held in memory: its writes and seeks on bytes that grow as
// needed (a seek past the end leaves zeros), with libtiff's first error message.
struct MemoryTiff
{
    QByteArray bytes;
    qint64 at = 0;
    QString error;
};
// A libtiff handle that writes into m, named name in libtiff's messages; null when libtiff cannot
// start the file. TIFFClose it before reading m.bytes.
tiff *openMemoryTiff(MemoryTiff &m, const QString &name);

#endif
