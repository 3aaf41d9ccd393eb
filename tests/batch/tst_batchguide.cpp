// The batch guide (docs/batch.md) against the word table of the build the test is linked with:
// every command of the guide's tables with its code and its arguments, and every word of the
// table in the guide. Built once for each of Sorbentine, SorbentineC and SorbentineD.
#include "support/CoreTestSupport.h"

#include "batch/CmdLine.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace BatchGuide {

// How many arguments a command reads by position, and whether any number may follow them.
struct Arity
{
    int count = 0;
    bool more = false;
    bool operator==(const Arity &o) const { return count == o.count && more == o.more; }
};

// The arguments each command reads, by code, as the executor takes them.
inline Arity arityOf(int code)
{
    // clang-format off
    static const Arity arities[CmdCodeCount] = {
        {0}, {0},  {1}, {1}, {2, true}, {2, true}, {2, true}, {2, true}, {1}, {1}, // 0 to 9
        {1}, {1},  {1}, {1}, {1},       {1},       {0},       {0},       {1}, {1}, // 10 to 19
        {1}, {1},  {1}, {1}, {1},       {1},       {1},       {1},       {1}, {1}, // 20 to 29
        {1}, {1},  {1}, {1}, {1},       {1},       {1},       {1},       {1}, {1}, // 30 to 39
        {1}, {1},  {1}, {1}, {1},       {1},       {2},       {1},       {1}, {1}, // 40 to 49
        {2}, {1},  {2}, {0}, {4},       {0},       {0},       {1},       {1}, {0}, // 50 to 59
        {5}, {1},  {0}, {1}, {1},       {1},       {1},       {0},       {1}, {1}, // 60 to 69
        {1}, {1},  {1}, {1}, {1},       {1},       {1},       {1},       {1}, {1}, // 70 to 79
        {1}, {1},  {1}, {1}, {2},       {1},       {3},       {2},       {2}, {2}, // 80 to 89
        {2}, {2},  {2}, {2}, {0},       {0},       {1},       {1},       {0}, {1}, // 90 to 99
        {0}, {1},  {0}, {0}, {0},       {1},       {1},       {1},       {1}, {0}, // 100 to 109
        {0}, {0},  {0}, {0}, {1},       {1},       {1},       {1},       {1}, {1}, // 110 to 119
        {1}, {-1}, {1}, {1}, {1},       {2},       {1},       {1},       {0}, {1}, // 120 to 129
        {1}, {1},  {1}, {1}, {0},       {1},       {1},       {1},       {1}, {1}, // 130 to 139
        {1}, {1},  {1}, {1}, // 140 to 143
        {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, // 144 to 149: no words
        {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, // 150 to 159: no words
        {2}, {2}, {1}, {1}, {0}, {1}, {2}, // 160 to 166
        {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, // 167 to 176: no words
        {-1}, {-1}, {-1}, // 177 to 179: no words
        {1}, {1}, {1}, {1}, {1}, {1}, {1}, {0}, {1}, {1}, // 180 to 189
    };
    // clang-format on
    return code >= 0 && code < CmdCodeCount ? arities[code] : Arity{-1};
}

struct Command
{
    QString word;
    int code;
    Arity arity;
    int line; // in the guide, for the messages
};

struct Guide
{
    QVector<Command> commands; // the rows of the command tables, one entry per word
    QStringList lackedByD;     // the words the guide says SorbentineD lacks
    QStringList onlyCurrent;   // the words the guide says only Sorbentine knows
    QString error;
};

// "—" is no argument; otherwise every word is one, "…" says that more may follow, and a part in
// brackets may be left out (and is not counted).
inline Arity parseArguments(QString text)
{
    text = text.trimmed();
    Arity a;
    if (text == QStringLiteral("—"))
        return a;
    a.more = text.contains(QStringLiteral("…"));
    text.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
    text.remove(QStringLiteral("…"));
    a.count = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    return a;
}

inline QStringList backticked(const QString &text)
{
    QStringList words;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(text);
    while (it.hasNext())
        words << it.next().captured(1);
    return words;
}

inline Guide readGuide(const QString &path)
{
    Guide g;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        g.error = QStringLiteral("cannot read ") + path;
        return g;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    QString section;
    bool inD = false;
    bool inOnly = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &l = lines.at(n);
        if (l.startsWith(QLatin1String("## "))) {
            section = l.mid(3).trimmed();
            continue;
        }
        if (section == QLatin1String("Commands") && l.startsWith(QLatin1String("| "))) {
            const QStringList cells = l.split(QLatin1Char('|'));
            if (cells.size() < 6 || cells.at(1).trimmed() == QLatin1String("code"))
                continue;
            const QStringList codes = cells.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            const QStringList words = backticked(cells.at(2));
            if (codes.size() != words.size()) {
                g.error
                    = QStringLiteral("line %1: %2 codes for %3 words").arg(n + 1).arg(codes.size()).arg(words.size());
                return g;
            }
            for (int i = 0; i < words.size(); ++i) {
                bool ok = false;
                const int code = codes.at(i).trimmed().toInt(&ok);
                if (!ok) {
                    g.error = QStringLiteral("line %1: code '%2' is no number").arg(n + 1).arg(codes.at(i));
                    return g;
                }
                g.commands.append({words.at(i), code, parseArguments(cells.at(3)), n + 1});
            }
        } else if (section == QLatin1String("The earlier builds")) {
            // The bullet of SorbentineD, with its continuation lines.
            if (l.startsWith(QLatin1String("- **SorbentineD**")))
                inD = true;
            else if (!l.startsWith(QLatin1String("  ")))
                inD = false;
            if (inD)
                g.lackedByD << backticked(l);
            // The bullet of the words only Sorbentine knows, with its continuation lines up to
            // the colon that ends the list.
            if (l.startsWith(QLatin1String("- Only **Sorbentine**")))
                inOnly = true;
            else if (!l.startsWith(QLatin1String("  ")))
                inOnly = false;
            if (inOnly) {
                const int colon = l.indexOf(QLatin1Char(':'));
                g.onlyCurrent << backticked(colon < 0 ? l : l.left(colon));
                if (colon >= 0)
                    inOnly = false;
            }
        }
    }
    return g;
}

// The guide against cmdWordTable, filled by initBatchWords().
inline void compareWithWordTable(const QString &path)
{
    const Guide g = readGuide(path);
    QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
    QCOMPARE(g.lackedByD.size(), 7);
    QCOMPARE(g.onlyCurrent,
             (QStringList {QStringLiteral("save_data_float"),
                           QStringLiteral("save_results_h5"),
                           QStringLiteral("load_I0_spectrum"),
                           QStringLiteral("analyzer_remove_LCF_std"),
                           QStringLiteral("analyzer_set_LCF_constraint"),
                           QStringLiteral("analyzer_save_weights_table"),
                           QStringLiteral("view_square_pixels"),
                           QStringLiteral("pca_set_energy_range"),
                           QStringLiteral("pca_set_jump_threshold"),
                           QStringLiteral("pca_set_score_count"),
                           QStringLiteral("pca_set_values"),
                           QStringLiteral("pca_set_centred"),
                           QStringLiteral("pca_exec"),
                           QStringLiteral("pca_set_components"),
                           QStringLiteral("cluster_set_count"),
                           QStringLiteral("cluster_set_seed"),
                           QStringLiteral("cluster_set_weight_exponent"),
                           QStringLiteral("cluster_set_drop_first"),
                           QStringLiteral("cluster_exec"),
                           QStringLiteral("cluster_save_spectra"),
                           QStringLiteral("cluster_use_as_references"),
                           QStringLiteral("pca_save_table"),
                           QStringLiteral("edge_set_edge_window"),
                           QStringLiteral("edge_set_white_line_window"),
                           QStringLiteral("edge_set_method"),
                           QStringLiteral("edge_set_threshold"),
                           QStringLiteral("edge_exec"),
                           QStringLiteral("edge_save_table"),
                           QStringLiteral("edge_save_map"),
                           QStringLiteral("nnma_set_count"),
                           QStringLiteral("nnma_set_start"),
                           QStringLiteral("nnma_set_lambda_sparse"),
                           QStringLiteral("nnma_set_lambda_sim"),
                           QStringLiteral("nnma_set_tolerance"),
                           QStringLiteral("nnma_set_max_iterations"),
                           QStringLiteral("nnma_set_stride"),
                           QStringLiteral("nnma_exec"),
                           QStringLiteral("nnma_save_spectra"),
                           QStringLiteral("nnma_use_as_references")}));
    const bool lacking = SORBENTINE_BUILD == 2;
    const bool earlier = SORBENTINE_BUILD != 0;

    QHash<QString, int> inTable;
    for (const CmdWord &w : qAsConst(cmdWordTable))
        inTable.insert(w.word, w.code);
    QSet<QString> seen;
    for (const Command &c : g.commands) {
        const QString where = QStringLiteral("guide line %1, %2: ").arg(c.line).arg(c.word);
        QVERIFY2(!seen.contains(c.word), qPrintable(where + QStringLiteral("listed twice")));
        seen.insert(c.word);
        QCOMPARE(arityOf(c.code).count >= 0, true);
        QVERIFY2(arityOf(c.code) == c.arity,
                 qPrintable(where + QStringLiteral("%1%2 arguments in the guide, %3%4 read")
                                        .arg(c.arity.count)
                                        .arg(c.arity.more ? "+" : "")
                                        .arg(arityOf(c.code).count)
                                        .arg(arityOf(c.code).more ? "+" : "")));
        if ((lacking && g.lackedByD.contains(c.word)) || (earlier && g.onlyCurrent.contains(c.word))) {
            CmdLine line;
            line.parse(c.word);
            QVERIFY2(!line.isCmdWord(), qPrintable(where + QStringLiteral("known, yet the guide says it is not")));
            continue;
        }
        // As written, case included, and with the code the guide gives.
        QVERIFY2(inTable.contains(c.word), qPrintable(where + QStringLiteral("not in the word table")));
        QVERIFY2(inTable.value(c.word) == c.code,
                 qPrintable(
                     where
                     + QStringLiteral("code %1 in the guide, %2 in the table").arg(c.code).arg(inTable.value(c.word))));
    }
    for (const CmdWord &w : qAsConst(cmdWordTable))
        QVERIFY2(seen.contains(w.word), qPrintable(w.word + QStringLiteral(" is missing from the guide")));
    const int common = lacking ? NotCmdWord - 7 : NotCmdWord;
    QCOMPARE(cmdWordTable.size(), earlier ? common : common + g.onlyCurrent.size());
    QCOMPARE(g.commands.size(), NotCmdWord + g.onlyCurrent.size());
}

} // namespace BatchGuide

class TestBatchGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initCoreTestGlobals();
        initBatchWords();
    }
    void guideMatchesWordTable() { BatchGuide::compareWithWordTable(QFINDTESTDATA("../../docs/batch.md")); }
};

QTEST_GUILESS_MAIN(TestBatchGuide)
#include "tst_batchguide.moc"
