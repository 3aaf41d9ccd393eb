#ifndef SORBENTINE_XIMSTACK_H
#define SORBENTINE_XIMSTACK_H

#include <QByteArray>
#include <QString>
#include <QVector>

class TiffData;

// A stack written as a ".hdr" text header and one ".xim" text image per energy beside it.
//
// The header is a list of "Key = value;" entries, where a value is a word, a number, a quoted
// text, a parenthesised list "(a, b, …)" or a group "{ … }" of further entries; whitespace and
// line breaks between the parts do not matter; a list's items may be groups and lists too. The
// energies are the "Points = (N, e1, …, eN);" of the "StackAxis" group, in eV; the image's
// width and height are the N of the "PAxis" and "QAxis" groups' Points, which a scanning
// microscope writes inside the groups of its "Regions" list. Image k is "<header name>_a<k, three digits>.xim": one
// image row per line, numbers separated by tabs or blanks.
namespace XimStack {

// What a header says: the energies (eV), and the image size its first PAxis and QAxis
// declare (0 for a side it declares no usable count of).
struct Header
{
    QVector<double> energies;
    quint32 width = 0;
    quint32 height = 0;
};

// The header of the text; false with the reason in *error when the text is no header, has no
// StackAxis, or its Points do not hold exactly N finite numbers.
bool parseHeader(const QByteArray &text, Header &header, QString *error);
// The energies alone.
bool parseHeader(const QByteArray &text, QVector<double> &energies, QString *error);
// The header file's; *error names the file.
bool readHeader(const QString &file, Header &header, QString *error);
// The ".xim" file of image k of the header file.
QString ximName(const QString &headerFile, int k);
// One ".xim" image: 16-bit (or 32-bit) pixels when every number is a count, float pixels when
// any has decimals or a sign; false with a message naming the file when it is missing, empty,
// or its rows are not all of one length.
bool readXim(const QString &file, TiffData &out, QString *error);
bool parseXim(const QByteArray &text, TiffData &out, QString *error);

} // namespace XimStack

#endif
