/*
 * Turns a stack's text header into energies and an image size, and its text images into pixels.
 * For the header, a Lexer cuts out tokens and HeaderParser descends through them: group passes
 * each key to value, which goes on to groupValue or list, and these lead back into group. They
 * share the lexer, one failure text and the table of axes, where the wanted Points lists are kept
 * in passing; run judges them once the whole text has parsed. Images bypass the lexer: parseXim
 * gathers the numbers first, because the pixel type depends on all of them.
 */
#include "image/XimStack.h"

#include "app/InputFile.h"
#include "app/TextUtils.h"
#include "image/ReadLimits.h"
#include "image/TiffData.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <vector>

namespace {
// A header is a few kilobytes; a much larger one is no header.
constexpr qint64 maxHeaderBytes = 16 * 1024 * 1024;
// Groups and lists are read by recursion, so this limit also bounds the call stack that a header
// full of '{' can take.
constexpr int maxDepth = 64;
// An ".xim" image of 16384 x 16384 pixels in text is over a gigabyte: files above this are
// refused before they are read.
constexpr qint64 maxXimBytes = qint64(2) << 30;

// The header's parts: words, numbers and texts are items; = ; , ( ) { } are marks.
struct Token
{
    // A fresh token is an End, so next can return it as it stands when the text runs out.
    enum Kind { Item, Mark, End } kind = End;
    QByteArray text;
    char mark = 0;
};

class Lexer
{
public:
    explicit Lexer(const QByteArray &t) : text(t) {}

    // Returns one mark, one quoted text or one bare word. At the end of the text it gives End
    // however often it is called, so endOfEntry may consume the end and group still meets it.
    Token next()
    {
        while (pos < text.size() && isSpace(text.at(pos)))
            ++pos;
        Token t;
        if (pos >= text.size())
            return t;
        const char c = text.at(pos);
        if (c == '=' || c == ';' || c == ',' || c == '(' || c == ')' || c == '{' || c == '}') {
            ++pos;
            t.kind = Token::Mark;
            t.mark = c;
            return t;
        }
        t.kind = Token::Item;
        // A quoted text runs to the next quote, with marks and line breaks included and no
        // escapes. Without a closing quote pos stays on the opening one, so a further call fails
        // again and line() names the line where the text began.
        if (c == '"') {
            const int close = text.indexOf('"', pos + 1);
            if (close < 0) {
                failed = true;
                t.kind = Token::End;
                return t;
            }
            t.text = text.mid(pos + 1, close - pos - 1);
            pos = close + 1;
            return t;
        }
        const int start = pos;
        // A bare word ends at a quote too: ab"c" gives the two items ab and c.
        while (pos < text.size() && !isSpace(text.at(pos)) && !isMark(text.at(pos)) && text.at(pos) != '"')
            ++pos;
        t.text = text.mid(start, pos - start);
        return t;
    }

    // Tells an unclosed quote from the true end of the text, since next returns End for both.
    bool failed = false;
    // Counts from the start of the text at each call, so it suits a failure message and not a use
    // per token.
    int line() const { return text.left(pos).count('\n') + 1; }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
    static bool isMark(char c)
    {
        return c == '=' || c == ';' || c == ',' || c == '(' || c == ')' || c == '{' || c == '}';
    }
    // Refers to the caller's bytes, which must outlive the lexer and the parser that holds it.
    const QByteArray &text;
    int pos = 0;
};

// Reads the entries of one group up to its '}' (or the end of the text at depth 0), and keeps
// the Points list of the first StackAxis, PAxis and QAxis group met, at any depth: inside
// groups, and inside groups that are items of lists (the "Regions = (1, { PAxis = …; })" of a
// scanning microscope's header).
class HeaderParser
{
public:
    explicit HeaderParser(const QByteArray &text) : lex(text) {}

    // Syntax failures carry a line number, those of the later checks do not. header is written
    // after the last check, so on failure it keeps what it held.
    bool run(XimStack::Header &header, QString *error)
    {
        if (!group(0, false)) {
            *error = QCoreApplication::translate("Failure", "%1 (line %2)").arg(why).arg(lex.line());
            return false;
        }
        const Axis &energy = axes[StackAxis];
        if (!energy.found) {
            *error = QCoreApplication::translate("Failure", "no StackAxis");
            return false;
        }
        if (!energy.foundPoints) {
            *error = QCoreApplication::translate("Failure", "StackAxis has no Points");
            return false;
        }
        const QVector<QByteArray> &points = energy.points;
        if (points.isEmpty()) {
            *error = QCoreApplication::translate("Failure", "StackAxis Points is empty");
            return false;
        }
        // n stays a double until it is known to be within maxHeaderEnergies: 1e300 passes countOf,
        // and converting it to int earlier would be undefined.
        const double n = countOf(points);
        if (n < 1) {
            *error = QCoreApplication::translate("Failure", "StackAxis Points does not begin with a count");
            return false;
        }
        if (n > maxHeaderEnergies) {
            *error = QCoreApplication::translate("Failure", "StackAxis Points declares %1 energies, more than %2")
                         .arg(n)
                         .arg(maxHeaderEnergies);
            return false;
        }
        // The count is itself the first item: (3, 280, 281, 282) has four items, and 4 - 1 must
        // equal 3.
        if (points.size() - 1 != int(n)) {
            *error = QCoreApplication::translate("Failure", "StackAxis Points declares %1 energies and lists %2")
                         .arg(n)
                         .arg(points.size() - 1);
            return false;
        }
        QVector<double> energies;
        for (int i = 1; i < points.size(); ++i) {
            bool ok = false;
            const double e = points.at(i).toDouble(&ok);
            if (!ok || !std::isfinite(e)) {
                *error = QCoreApplication::translate("Failure", "StackAxis energy %1 is not a number: %2")
                             .arg(i)
                             .arg(escapeControls(QString::fromLatin1(points.at(i))));
                return false;
            }
            energies.append(e);
        }
        header.energies = energies;
        // A missing or unusable PAxis or QAxis gives 0 and is no failure, unlike the StackAxis.
        header.width = sizeOf(axes[PAxis]);
        header.height = sizeOf(axes[QAxis]);
        return true;
    }

private:
    enum AxisKind { StackAxis, PAxis, QAxis, AxisKinds };
    struct Axis
    {
        explicit Axis(const char *k) : key(k) {}
        const char *key;
        // Set as the axis's group begins, so a later group of the same name is passed over even if
        // the first had no Points.
        bool found = false;
        bool foundPoints = false;
        int depth = -1; // of its entries while its group is read, else -1
        QVector<QByteArray> points;
    };

    // The count a Points list begins with; 0 when it begins with no whole positive number.
    static double countOf(const QVector<QByteArray> &points)
    {
        bool ok = false;
        const double n = points.value(0).toDouble(&ok);
        return ok && n == std::floor(n) && n >= 1 ? n : 0;
    }

    // An image side as its axis declares it; 0 when the header declares none that is usable.
    static quint32 sizeOf(const Axis &axis)
    {
        const double n = axis.foundPoints ? countOf(axis.points) : 0;
        // The range test comes first, since a double too large for quint32 must not be converted.
        return n <= double(maxImageSide) ? quint32(n) : 0;
    }

    static QString keyText(const QByteArray &key) { return escapeControls(QString::fromLatin1(key)); }

    // Returns false so that a caller can record the reason and leave in one statement. The levels
    // above pass the false on without touching why, so the innermost reason is the one reported.
    bool fail(const QString &w)
    {
        why = w;
        return false;
    }

    bool tooDeep(int depth)
    {
        return depth > maxDepth && !fail(QCoreApplication::translate("Failure", "groups nested too deep"));
    }

    // closed tells whether a '{' opened this group. If so, '}' ends it and the end of the text is
    // a failure; at depth 0 it is the other way round.
    bool group(int depth, bool closed)
    {
        if (tooDeep(depth))
            return false;
        for (;;) {
            Token t;
            // endOfEntry has already taken this '}' from the lexer. It is replayed here, or the
            // group would run on into its parent's entries.
            if (pendingClose) {
                pendingClose = false;
                t.kind = Token::Mark;
                t.mark = '}';
            } else {
                t = lex.next();
            }
            if (lex.failed)
                return fail(QCoreApplication::translate("Failure", "a text without its closing quote"));
            if (t.kind == Token::End)
                return closed ? fail(QCoreApplication::translate("Failure", "a group without its '}'")) : true;
            if (t.kind == Token::Mark && t.mark == ';')
                continue;
            if (t.kind == Token::Mark && t.mark == '}')
                return closed ? true : fail(QCoreApplication::translate("Failure", "a '}' without its group"));
            if (t.kind != Token::Item)
                return fail(QCoreApplication::translate("Failure", "a key expected"));
            const QByteArray key = t.text;
            t = lex.next();
            if (t.kind != Token::Mark || t.mark != '=')
                return fail(QCoreApplication::translate("Failure", "'=' expected after %1").arg(keyText(key)));
            if (!value(key, depth))
                return false;
        }
    }

    // A group's entries, one deeper; the group of an axis not met before is that axis's.
    bool groupValue(const QByteArray &key, int depth)
    {
        // The depth is noted before the entries are read and taken back afterwards, so that value
        // can tell the axis's own Points from those of a group nested in it. A StackAxis met at
        // depth 0 has its entries at depth 1; Points at depth 2 are not its own.
        Axis *axis = nullptr;
        for (Axis &a : axes) {
            if (!key.isNull() && key == a.key && !a.found)
                axis = &a;
        }
        if (axis) {
            axis->found = true;
            axis->depth = depth + 1;
        }
        if (!group(depth + 1, true))
            return false;
        if (axis)
            axis->depth = -1;
        return true;
    }

    bool value(const QByteArray &key, int depth)
    {
        Token t = lex.next();
        if (lex.failed)
            return fail(QCoreApplication::translate("Failure", "a text without its closing quote"));
        // Single words, numbers and texts are read past and not kept: "Points = 5;" leaves the
        // axis without Points.
        if (t.kind == Token::Item)
            return endOfEntry();
        if (t.kind == Token::Mark && t.mark == '{')
            return groupValue(key, depth) && endOfEntry();
        if (t.kind == Token::Mark && t.mark == '(') {
            QVector<QByteArray> items;
            if (!list(key, depth, items))
                return false;
            // At most one axis matches, because axes open at the same time are nested and their
            // depths differ. The first Points list is kept; later ones of that axis are read and
            // dropped.
            for (Axis &a : axes) {
                if (key == "Points" && a.depth == depth && !a.foundPoints) {
                    a.foundPoints = true;
                    a.points = items;
                }
            }
            return endOfEntry();
        }
        return fail(QCoreApplication::translate("Failure", "a value expected after %1 =").arg(keyText(key)));
    }

    // The items of a list up to its ')'. An item is a word, a number or a text, whose text
    // it keeps, or a group or a list, read one deeper (their items belong to no entry of this
    // group), which it keeps as "{...}" or "(...)".
    bool list(const QByteArray &key, int depth, QVector<QByteArray> &items)
    {
        if (tooDeep(depth))
            return false;
        for (;;) {
            Token t = lex.next();
            if (lex.failed)
                return fail(QCoreApplication::translate("Failure", "a text without its closing quote"));
            // Only an empty list may close here. After a comma an item has to follow, so (1, 2,)
            // is refused.
            if (t.kind == Token::Mark && t.mark == ')' && items.isEmpty())
                return true;
            // Leaves room for the count and maxHeaderEnergies energies. It holds for unwanted
            // lists as well, so none can grow without limit.
            if (items.size() > maxHeaderEnergies + 1)
                return fail(QCoreApplication::translate("Failure", "more than %1 items in %2")
                                .arg(maxHeaderEnergies)
                                .arg(keyText(key)));
            if (t.kind == Token::Item) {
                items.append(t.text);
            } else if (t.kind == Token::Mark && t.mark == '{') {
                // The null key matches no axis. The depth rises twice, here and in groupValue: for
                // a Regions list at depth 1 the group's entries are at depth 3, and a PAxis among
                // them has its own at depth 4.
                if (!groupValue(QByteArray(), depth + 1))
                    return false;
                // The placeholder keeps the item's place in the list; in the Points of a StackAxis
                // it fails the number checks of run.
                items.append(QByteArrayLiteral("{...}"));
            } else if (t.kind == Token::Mark && t.mark == '(') {
                QVector<QByteArray> inner;
                if (!list(key, depth + 1, inner))
                    return false;
                items.append(QByteArrayLiteral("(...)"));
            } else {
                return fail(QCoreApplication::translate("Failure", "a list item expected in %1").arg(keyText(key)));
            }
            t = lex.next();
            if (t.kind == Token::Mark && t.mark == ')')
                return true;
            if (t.kind != Token::Mark || t.mark != ',')
                return fail(QCoreApplication::translate("Failure", "',' or ')' expected in %1").arg(keyText(key)));
        }
    }

    // An entry ends with ';' ; the last one of a group may leave it out.
    bool endOfEntry()
    {
        // An unclosed quote arrives here as End and passes. The lexer has not moved, so group
        // meets the quote again on its next token and reports it.
        Token t = lex.next();
        if (t.kind == Token::Mark && t.mark == ';')
            return true;
        if (t.kind == Token::Mark && t.mark == '}') {
            pendingClose = true;
            return true;
        }
        if (t.kind == Token::End)
            return true;
        return fail(QCoreApplication::translate("Failure", "';' expected"));
    }

    Lexer lex;
    QString why;
    bool pendingClose = false;
    Axis axes[AxisKinds] = {Axis("StackAxis"), Axis("PAxis"), Axis("QAxis")};
};

// The carriage return counts as blank so that lines ending in CR LF read like the others.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}
} // namespace

namespace XimStack {

bool parseHeader(const QByteArray &text, Header &header, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    if (text.size() > maxHeaderBytes) {
        *error = QCoreApplication::translate("Failure", "header too large");
        return false;
    }
    HeaderParser parser(text);
    return parser.run(header, error);
}

bool parseHeader(const QByteArray &text, QVector<double> &energies, QString *error)
{
    Header header;
    const bool ok = parseHeader(text, header, error);
    // After a failure header is still empty, so the caller's energies are cleared, not left as
    // they were.
    energies = header.energies;
    return ok;
}

bool readHeader(const QString &file, Header &header, QString *error)
{
    QByteArray text;
    if (!readInputFile(file, maxHeaderBytes, text, error))
        return false;
    QString why;
    if (!parseHeader(text, header, &why)) {
        *error = QCoreApplication::translate("Failure", "Not a stack header (%1) : %2").arg(why, escapeControls(file));
        return false;
    }
    return true;
}

// scan.hdr with k = 7 gives scan_a007.xim; a name without the hdr suffix is kept whole. Three
// digits are a minimum: k = 1000 gives _a1000.xim.
QString ximName(const QString &headerFile, int k)
{
    const QFileInfo info(headerFile);
    QString base = headerFile;
    if (info.suffix().compare(QLatin1String("hdr"), Qt::CaseInsensitive) == 0)
        base.chop(4);
    return base + QStringLiteral("_a%1.xim").arg(k, 3, 10, QLatin1Char('0'));
}

bool parseXim(const QByteArray &text, TiffData &out, QString *error)
{
    QString dummy;
    if (!error)
        error = &dummy;
    std::vector<double> values;
    // -1 until the first line with numbers sets the width that later rows must match.
    qint64 width = -1;
    qint64 height = 0;
    bool decimals = false;
    double largest = 0;
    int lineNo = 0;
    int pos = 0;
    while (pos < text.size()) {
        int end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        ++lineNo;
        qint64 columns = 0;
        int i = pos;
        while (i < end) {
            while (i < end && isBlank(text.at(i)))
                ++i;
            if (i >= end)
                break;
            const int start = i;
            while (i < end && !isBlank(text.at(i)))
                ++i;
            const QByteArray item = QByteArray::fromRawData(text.constData() + start, i - start);
            bool ok = false;
            const double v = item.toDouble(&ok);
            if (!ok || !std::isfinite(v)) {
                *error = QCoreApplication::translate("Failure", "not a number on line %1").arg(lineNo);
                return false;
            }
            if (!decimals) {
                // The spelling decides, not the value: 1.0 and 1e3 make the image float just as
                // 0.5 does. So does a minus sign, since the integer pixels are unsigned.
                for (char c : item) {
                    if (c == '.' || c == 'e' || c == 'E' || c == '-') {
                        decimals = true;
                        break;
                    }
                }
            }
            largest = qMax(largest, v);
            values.push_back(v);
            ++columns;
            // Tested at each number, so the vector stops growing at the limit even inside one
            // endless row.
            if (qint64(values.size()) > maxImagePixels) {
                *error = QCoreApplication::translate("Failure", "image too large");
                return false;
            }
        }
        pos = end + 1;
        // Blank lines are no rows, but lineNo has counted them, so messages match the file.
        if (columns == 0)
            continue;
        if (width < 0)
            width = columns;
        else if (columns != width) {
            *error = QCoreApplication::translate("Failure", "line %1 has %2 numbers, the first row %3")
                         .arg(lineNo)
                         .arg(columns)
                         .arg(width);
            return false;
        }
        ++height;
    }
    if (width <= 0 || height <= 0) {
        *error = QCoreApplication::translate("Failure", "no pixels");
        return false;
    }
    // Without decimals, the largest number picks the type: 65535 fits 16 bits, 65536 takes 32, and
    // from 4294967296 on the pixels are float, which rounds counts that need more than 24 bits.
    const int type = decimals     ? TiffData::Float32
        : largest <= 65535        ? TiffData::Img16
        : largest <= 4294967295.0 ? TiffData::Img32
                                  : TiffData::Float32;
    if (!out.preparePixels(type, quint32(width), quint32(height))) {
        *error = QCoreApplication::translate("Failure", "out of memory");
        return false;
    }
    const size_t n = values.size();
    if (type == TiffData::Img16) {
        auto *p = static_cast<quint16 *>(out.pixelStart());
        for (size_t k = 0; k < n; ++k)
            p[k] = quint16(values[k]);
    } else if (type == TiffData::Img32) {
        auto *p = static_cast<quint32 *>(out.pixelStart());
        for (size_t k = 0; k < n; ++k)
            p[k] = quint32(values[k]);
    } else {
        auto *p = static_cast<float *>(out.pixelStart());
        for (size_t k = 0; k < n; ++k)
            p[k] = float(values[k]);
    }
    out.finishPixels();
    return true;
}

bool readXim(const QString &file, TiffData &out, QString *error)
{
    QByteArray text;
    if (!readInputFile(file, maxXimBytes, text, error))
        return false;
    QString why;
    if (!parseXim(text, out, &why)) {
        *error = QCoreApplication::translate("Failure", "Not an image (%1) : %2").arg(why, escapeControls(file));
        return false;
    }
    out.fileName = file;
    return true;
}

} // namespace XimStack
