/*
 * Pins down the exact results of the text helpers that split lines into items, comments and CSV
 * fields, and of those that quote, pad, group digits and interpolate. Where many inputs matter, a
 * slot ending in _data supplies rows and the slot of the same name runs once for each. Several
 * helpers return one part of a line and hand back the other through a reference argument, so tests
 * preset that argument where it matters whether it is written. The expected strings fix blanks and
 * separators too, because the remainder of one call can be the input of the next.
 */
#include "app/TextUtils.h"
#include "support/CoreTestSupport.h"

#include <QtTest>

class TestTextUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoreTestGlobals(); }

    void takeItem_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("message");
        QTest::newRow("blanks only") << "   " << "" << "" << "";
        QTest::newRow("empty") << "" << "" << "" << "";
        // Blanks before the item are dropped, but the rest keeps its separator: "  key value"
        // gives "key" and " value".
        QTest::newRow("plain") << "  key value" << "key" << " value" << "";
        QTest::newRow("tab separated") << "key\tvalue" << "key" << "\tvalue" << "";
        // A closing quote ends the item by itself, so no blank is needed before "next".
        QTest::newRow("quoted then word") << "  \"a b\"next" << "a b" << "next" << "";
        // The item is empty as on a blank line; only the rest, " x", tells the two apart.
        QTest::newRow("empty quotes") << "\"\" x" << "" << " x" << "";
        // Without a closing quote the item runs to the end of the line, trailing blanks included,
        // and a message is logged.
        QTest::newRow("unclosed quote") << "\"open end  " << "open end  " << ""
                                        << "In a line [\"open end  ] item is started from quote but not ended by quote";
        QTest::newRow("word ending in quote")
            << "ab\" more"
            << "ab\""
            << " more"
            << "In a line [ab\" more] item is started from not quote but ended by quote";
        QTest::newRow("quote at line end") << "ab\"" << "ab\"" << ""
                                           << "In a line [ab\"] item is started from not quote but ended by quote";
        // A quote counts at the start or end of a word only; inside it is an ordinary character
        // and logs nothing.
        QTest::newRow("inner quote is ordinary") << "a\"b c" << "a\"b" << " c" << "";
    }
    void takeItem()
    {
        QFETCH(QString, line);
        QFETCH(QString, item);
        QFETCH(QString, rest);
        QFETCH(QString, message);
        // The test fails if the announced message does not arrive. The text is escaped because its
        // brackets would otherwise act as a character class.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QRegularExpression::escape(message)));
        // Shows that the item is overwritten even when the line holds none.
        QString got = QStringLiteral("stale");
        // The leading :: is needed because the slot of the same name hides the global function.
        QCOMPARE(::takeItem(line, got), rest);
        QCOMPARE(got, item);
    }

    void comments_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("comment");
        // "(unchanged)" is the preset value: a line without a comment must leave the argument
        // alone, which differs from finding an empty comment.
        QTest::newRow("none") << "a b" << "a b" << "(unchanged)";
        QTest::newRow("plain") << "a # note" << "a " << " note";
        QTest::newRow("hash in double quotes") << "\"a#b\" c" << "\"a#b\" c" << "(unchanged)";
        // The apostrophe opens a quote that never closes, so the hash after it belongs to the
        // text.
        QTest::newRow("apostrophe opens quote") << "don't # x" << "don't # x" << "(unchanged)";
        QTest::newRow("after closed quote") << "\"a#b\" # c" << "\"a#b\" " << " c";
        QTest::newRow("first hash counts") << "a#b#c" << "a" << "b#c";
    }
    void comments()
    {
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(QString, comment);
        QString got = QStringLiteral("(unchanged)");
        QCOMPARE(splitComment(line, got), text);
        QCOMPARE(got, comment);
        QCOMPARE(withoutComment(line), text);
        QString copy = line;
        // takeComment works the other way round: it returns the comment and shortens its argument
        // to the text. With no comment it returns an empty string, hence the mapping of the
        // marker.
        QCOMPARE(takeComment(copy), comment == QLatin1String("(unchanged)") ? QString() : comment);
        QCOMPARE(copy, text);
    }

    void blankAndPrefix()
    {
        QVERIFY(isBlankLine(QString()));
        QVERIFY(isBlankLine(QStringLiteral(" \t ")));
        // A line that holds nothing but a comment counts as blank.
        QVERIFY(isBlankLine(QStringLiteral("  # only a comment")));
        QVERIFY(!isBlankLine(QStringLiteral(" x # c")));

        QVERIFY(beginsWith(QStringLiteral("abc"), QString()));
        QVERIFY(beginsWith(QStringLiteral("abc"), QStringLiteral("ab")));
        QVERIFY(!beginsWith(QStringLiteral("abc"), QStringLiteral("Ab")));
        QVERIFY(!beginsWith(QStringLiteral("ab"), QStringLiteral("abc")));

        QCOMPARE(splitAfterPrefix(QStringLiteral("RANGE_X0 1 \"a b\""), QStringLiteral("RANGE_X0")),
                 QStringList({QStringLiteral("1"), QStringLiteral("a b")}));
        // The blank left after "2" yields one more item, an empty one, whereas a line that ends
        // with the key yields no items.
        QCOMPARE(splitAfterPrefix(QStringLiteral("KEY 1 2 "), QStringLiteral("KEY")),
                 QStringList({QStringLiteral("1"), QStringLiteral("2"), QString()}));
        QCOMPARE(splitAfterPrefix(QStringLiteral("KEY"), QStringLiteral("KEY")), QStringList());
        // the prefix is dropped by length, not compared
        QCOMPARE(splitAfterPrefix(QStringLiteral("xyz 5"), QStringLiteral("abc")), QStringList({QStringLiteral("5")}));

        QStringList items{QStringLiteral("untouched")};
        // On a wrong prefix the list keeps its old content, as the next line checks.
        QVERIFY(!splitIfPrefixed(QStringLiteral("abc 1"), items, 1, QStringLiteral("x")));
        QCOMPARE(items, QStringList({QStringLiteral("untouched")}));
        // The number is a demand on the item count: the items 1 and 2 meet 2 but not 3.
        QVERIFY(splitIfPrefixed(QStringLiteral("K 1 2"), items, 2, QStringLiteral("K")));
        QVERIFY(!splitIfPrefixed(QStringLiteral("K 1 2"), items, 3, QStringLiteral("K")));
        // Unlike splitAfterPrefix, this drops empty items, both the quoted one and the one after
        // the last blank.
        QCOMPARE(splitItems(QStringLiteral(" a \"\" b ")),
                 QVector<QString>({QStringLiteral("a"), QStringLiteral("b")}));
    }

    void continuation_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("continues");
        QTest::addColumn<QString>("after");
        // Blanks after the backslash go with it, while those before it stay as the gap to the next
        // line.
        QTest::newRow("backslash then blanks") << "a b \\  " << true << "a b ";
        QTest::newRow("backslash in middle") << "a\\b" << false << "a\\b";
        QTest::newRow("whitespace only") << "   " << false << "   ";
        QTest::newRow("two backslashes") << "a\\\\" << true << "a\\";
    }
    void continuation()
    {
        QFETCH(QString, line);
        QFETCH(bool, continues);
        QFETCH(QString, after);
        QCOMPARE(withoutContinuation(line), after);
        // A copy is needed because endsWithContinuation edits its argument as well as answering.
        QString copy = line;
        QCOMPARE(endsWithContinuation(copy), continues);
        QCOMPARE(copy, after);
    }

    void lerpCases()
    {
        // The arguments are x and then two points, here (1, 10) and (2, 20): 10 + 0.5 * 10 = 15.
        QCOMPARE(lerp(1.5, 1, 10, 2, 20), 15.0);
        QCOMPARE(lerp(3, 1, 10, 2, 20), 30.0); // extrapolates
        // Both points lie at x = 2, where the slope would divide by zero; the result is (4 + 8) /
        // 2 = 6.
        QCOMPARE(lerp(-7, 2, 4, 2, 8), 6.0);   // equal abscissae: the mean, whatever x
    }

    void thousands_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("three digits") << "123" << "123";
        QTest::newRow("four digits") << "1234" << "1,234";
        // Only the integer part is grouped; the digits after the point stay as they are.
        QTest::newRow("five with decimals") << "12345.678" << "12,345.678";
        QTest::newRow("seven with decimals") << "1234567.1234" << "1,234,567.1234";
        QTest::newRow("negative") << "-123456" << "-123,456";
        // The sign is not counted as a digit, otherwise four characters would give "-,123".
        QTest::newRow("short negative") << "-123" << "-123";
    }
    void thousands()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(withThousandsSeparators(in), out);
    }

    void keysAndTrimming()
    {
        QString item;
        // Separators right after the key are skipped, so ",,12,h=3" gives 12, and the rest keeps
        // the separator that ended the item.
        QCOMPARE(takeAfterKey(QStringLiteral("w=,,12,h=3"), QStringLiteral("w="), item, QStringLiteral(",")),
                 QStringLiteral(",h=3"));
        QCOMPARE(item, QStringLiteral("12"));
        QCOMPARE(takeAfterKey(QStringLiteral("a:b:c"), QStringLiteral("a"), item, QStringLiteral("::")), QString());
        QCOMPARE(item, QStringLiteral(":b:c")); // a separator of two characters never matches
        // A key that is not found clears the item, which still held ":b:c" from the call above.
        QCOMPARE(takeAfterKey(QStringLiteral("abc"), QStringLiteral("zz"), item, QStringLiteral(",")), QString());
        QCOMPARE(item, QString());

        QCOMPARE(trimBlanks(QStringLiteral("  in ner \t")), QStringLiteral("in ner"));
        // A string of nothing but blanks comes back as it was, not empty.
        QCOMPARE(trimBlanks(QStringLiteral("   ")), QStringLiteral("   "));
        // Runs of blanks inside an item shrink to one: "a  b" becomes "a b".
        QCOMPARE(quoteItems({QStringLiteral("a  b"), QStringLiteral("c")}), QStringLiteral("\"a b\" \"c\""));
    }

    void csv_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("simpleField");
        QTest::addColumn<QString>("simpleRest");
        QTest::newRow("leading comma") << ",b" << "" << "b" << "" << "b";
        QTest::newRow("plain") << "a,b,c" << "a" << "b,c" << "a" << "b,c";
        QTest::newRow("no comma") << "abc" << "abc" << "" << "abc" << "";
        // The two readers part here: takeCsvField reads a doubled quote as one literal quote,
        // giving x"y, while takeCsvFieldSimple drops every quote, giving xy.
        QTest::newRow("doubled quote") << "\"x\"\"y\",z" << "x\"y" << "z" << "xy" << "z";
        // Text between the closing quote and the comma is discarded by the first reader and kept
        // by the simple one.
        QTest::newRow("junk after quote") << "\"a\"bb,c" << "a" << "c" << "abb" << "c";
        QTest::newRow("comma inside quotes") << "\"a,b\",c" << "a,b" << "c" << "a,b" << "c";
        QTest::newRow("unclosed") << "\"abc" << "abc" << "" << "abc" << "";
    }
    void csv()
    {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(QString, rest);
        QFETCH(QString, simpleField);
        QFETCH(QString, simpleRest);
        QString got;
        QCOMPARE(takeCsvField(line, got), rest);
        QCOMPARE(got, field);
        QCOMPARE(takeCsvFieldSimple(line, got), simpleRest);
        QCOMPARE(got, simpleField);
    }

    void quoting()
    {
        // csvQuote adds quotes for a comma or a quote in the text and leaves plain text bare. It
        // doubles inner quotes, while escapeQuotes and quoteEscaped put a backslash before them.
        QCOMPARE(csvQuote(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
        QCOMPARE(csvQuote(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
        QCOMPARE(csvQuote(QStringLiteral("plain")), QStringLiteral("plain"));
        QCOMPARE(escapeQuotes(QStringLiteral("a\"b")), QStringLiteral("a\\\"b"));
        QCOMPARE(quoteEscaped(QStringLiteral("a\"b")), QStringLiteral("\"a\\\"b\""));
        QCOMPARE(commaQuoted(QStringLiteral("x")), QStringLiteral(",\"x\""));
    }

    void controlsEscaped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("entry/data 1.h5") << QStringLiteral("entry/data 1.h5");
        QTest::newRow("line break") << QStringLiteral("a\nDone.") << QStringLiteral("a\\nDone.");
        QTest::newRow("carriage return, tab") << QStringLiteral("a\rb\tc") << QStringLiteral("a\\rb\\tc");
        QTest::newRow("escape and DEL") << QStringLiteral("\x1b[31mx\x7f") << QStringLiteral("\\x1b[31mx\\x7f");
        // The code is written in hexadecimal with as many digits as it needs: two for 0x85, four
        // for 0x2028.
        QTest::newRow("C1 and separators") << QString(QChar(0x85)) + QChar(0x2028)
                                           << QStringLiteral("\\x85\\x2028");
        // Backslashes are not escaped, so a real line break and a backslash followed by n look
        // alike afterwards; the result is for display and cannot be turned back.
        QTest::newRow("backslash kept") << QStringLiteral("C:\\n") << QStringLiteral("C:\\n");
        QTest::newRow("non-ASCII kept") << QStringLiteral("試料 µm") << QStringLiteral("試料 µm");
    }
    void controlsEscaped()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(escapeControls(name), shown);
        QVERIFY(!escapeControls(name).contains(QLatin1Char('\n')));
    }

    void blankFilling()
    {
        QCOMPARE(blankString.size(), 101);
        QCOMPARE(blanks(0), QString());
        QCOMPARE(blanks(3), QStringLiteral("   "));
        // blanks is capped by the length of blankString, so 500 gives 101.
        QCOMPARE(blanks(500).size(), 101);
        QCOMPARE(padRight(QStringLiteral("abc"), 6), QStringLiteral("abc   "));
        // The cap carries over to padRight: 197 blanks are wanted, 101 are added, and the result
        // has 104 characters instead of 200.
        QCOMPARE(padRight(QStringLiteral("abc"), 200).size(), 3 + 101);
        // Text longer than the width is not cut.
        QCOMPARE(padRight(QStringLiteral("abcdef"), 3), QStringLiteral("abcdef"));
    }
};

// Creates only a QCoreApplication, so these tests run without a display but cannot use widgets.
QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_textutils.moc"
