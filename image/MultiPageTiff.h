#ifndef SORBENTINE_MULTIPAGETIFF_H
#define SORBENTINE_MULTIPAGETIFF_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

typedef struct tiff TIFF;
class TiffData;

// A stack kept as one TIFF file of many pages (the file's directories), one page an energy.
// Every page is one strip-organised sample per pixel, all of one size and one type: unsigned
// 8 and 16-bit integers are kept as 16-bit pixels, unsigned 32-bit as 32-bit, signed integers
// and 32-bit floats as float.
//
// The energies (eV), in this order:
//  1. the slice labels of an ImageJ file, when the first page's description ("ImageJ=…") counts
//     as many images ("images=", else "slices=") as the file has pages and every label is a
//     number;
//  2. the side file "NAME.energies.txt" beside "NAME.tif" (the file's name less its last
//     suffix): one energy a line, blank lines and "#" lines passed over, one for every page;
//  3. none (NaN): the energy panel's other choices give them.
//
// open() reads the tags of every page, and the side file, before a pixel is read, and refuses
// the file, naming it and the page, when any page cannot be read or differs from the first.
// read() then reads one page at a time into a record whose extremes are left to finishPixels.
// One thread at a time.
class MultiPageTiff
{
public:
    MultiPageTiff() = default;
    ~MultiPageTiff();
    MultiPageTiff(const MultiPageTiff &) = delete;
    MultiPageTiff &operator=(const MultiPageTiff &) = delete;

    // True for a regular file that is a TIFF (classic or BigTIFF) whose first directory links
    // to a second one inside the file: a look at the header and the first directory's link
    // alone, without libtiff. A single-page TIFF is no stack.
    static bool isMultiPage(const QString &file);
    // Follows the file's chain of directories from the header, without libtiff: false, with
    // the reason in *why, when the file ends inside a directory or its link to the next one, a
    // link points past the end of the file or back to an earlier page, or the chain holds more
    // than maxCount pages; else the number of pages in `pages`.
    static bool checkChain(const QString &file, int maxCount, int &pages, QString *why);
    // "NAME.energies.txt" for "NAME.tif".
    static QString sideFileName(const QString &file);
    // The energies of a side file's text for `pages` pages; false with the reason in *error.
    static bool parseEnergies(const QByteArray &text, int pages, QVector<double> &energies, QString *error);
    // The slice labels of ImageJ's metadata: `counts` its byte counts (the first the header's,
    // "IJIJ" for big-endian or "JIJI" for little-endian and a (type, count) pair per kind of
    // item, then one for every item), `data` the items; false when the metadata is malformed.
    // No labels and true when it holds none.
    static bool imageJLabels(const QVector<quint32> &counts, const QByteArray &data, QStringList &labels);
    // The energies the labels give for an ImageJ description of `pages` pages: false, and none,
    // unless the description counts that many images and every label is a number.
    static bool imageJEnergies(const QByteArray &description, const QStringList &labels, int pages,
                               QVector<double> &energies);

    // Opens the file and reads every page's tags and the energies; false with a message naming
    // the file in *error.
    bool open(const QString &file, QString *error);
    int count() const { return pageCount; }
    // Page i (from 0) into out: its fileName, pixels and fileEnergy, the extremes pending.
    bool read(int i, TiffData &out, QString *error);

    QVector<double> energies; // one per page, or none
    quint32 width = 0;
    quint32 height = 0;

private:
    // What a page's tags say; every page must say what the first one says.
    struct Layout
    {
        quint32 width = 0;
        quint32 height = 0;
        quint16 bits = 0;
        quint16 format = 0; // SAMPLEFORMAT_*
        bool operator==(const Layout &o) const
        {
            return width == o.width && height == o.height && bits == o.bits && format == o.format;
        }
        bool operator!=(const Layout &o) const { return !(*this == o); }
    };
    // The present page's layout; false with the reason in *why.
    bool readLayout(Layout &layout, QString *why);
    bool readEnergies(QString *error);
    QString failure(const QString &what) const;
    QString libtiffReason() const;

    QString file;
    TIFF *tif = nullptr;
    Layout first;
    int pixelType = 0;
    int pageCount = 0;
    QString lastError; // libtiff's first error message on this file since it was last cleared
};

#endif
