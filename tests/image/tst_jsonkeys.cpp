// The scan for keys given twice in one JSON object, and the stack layouts it refuses.
#include "image/JsonKeys.h"
#include "image/StackLayout.h"

#include "support/CoreTestSupport.h"

#include <QtTest>

// Feeds byte strings to the key scan directly, then to the layout parser, which must refuse a
// repeated key with the same message. Qt Test runs each test slot once per row of the _data slot
// named after it. A row holds the input and the expected message, and an empty message means the
// input must be accepted, so one column settles both the return value and the text.
class TestJsonKeys : public QObject
{
    Q_OBJECT

private slots:
    void repeatedKeys_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); // empty: every key once
        QTest::newRow("a layout") << QByteArray(R"({"name":"m","images":["/a","/b"],"energy":"/e"})") << "";
        QTest::newRow("array values") << QByteArray(R"({"a":[1],"a":[2]})") << R"(key "a" given twice (line 1))";
        QTest::newRow("object values") << QByteArray(R"({"a":{},"a":{}})") << R"(key "a" given twice (line 1))";
        // The inner x belongs to another object. Once that object, its array and y have closed,
        // the scan must still know the first x of the object under o.
        QTest::newRow("in a nested object, after another")
            << QByteArray(R"({"o":{"x":1,"y":{"z":[{"x":0}]},"x":2}})") << R"(key "x" given twice (line 1))";
        QTest::newRow("in an object inside an array") << QByteArray(R"([1,[{"k":true,"k":null}]])")
                                                      << R"(key "k" given twice (line 1))";
        QTest::newRow("after a closed array value") << QByteArray(R"({"l":[{"a":1}],"l":2})")
                                                    << R"(key "l" given twice (line 1))";
        QTest::newRow("one key in sibling objects") << QByteArray(R"([{"a":1},{"a":2}])") << "";
        QTest::newRow("one key at every depth") << QByteArray(R"({"a":{"a":{"a":1}}})") << "";
        QTest::newRow("a value that names a key") << QByteArray(R"({"a":"b","b":"a"})") << "";
        // The bytes are {"a":"{\"a\":1,\"a\":2}","b":"\\"}. Escaped quotes do not end a string,
        // but the quote after an escaped backslash does.
        QTest::newRow("a value holding JSON")
            << QByteArray("{\"a\":\"{\\\"a\\\":1,\\\"a\\\":2}\",\"b\":\"\\\\\"}") << "";
        QTest::newRow("an escaped letter")
            << QByteArray("{\"a\":1,\"\\u0061\":2}") << R"(key "a" given twice (line 1))";
        QTest::newRow("a surrogate pair and UTF-8") << QByteArray("{\"\\ud83d\\ude00\":1,\"\xf0\x9f\x98\x80\":2}")
                                                    << QStringLiteral("key \"\U0001F600\" given twice (line 1)");
        QTest::newRow("an escaped quote")
            << QByteArray("{\"a\\\"b\":1,\"a\\\"b\":2}") << "key \"a\"b\" given twice (line 1)";
        // Only \/ and / decode to the same character, so the fourth key repeats the third, while
        // a"b and a\b stay distinct.
        QTest::newRow("keys that differ by an escape")
            << QByteArray("{\"a\\\"b\":1,\"a\\\\b\":2,\"a/b\":3,\"a\\/b\":4}") << R"(key "a/b" given twice (line 1))";
        QTest::newRow("a line break, shown escaped") << QByteArray("{\"a\\nb\":1,\"a\\u000ab\":2}")
                                                     << "key \"a\\nb\" given twice (line 1)";
        // The key must come out verbatim. Filling the message with chained arg() calls would
        // replace the %1 inside the key with the line number.
        QTest::newRow("a place holder in the key") << QByteArray(R"({"%1 %2":1,"%1 %2":2})")
                                                   << R"(key "%1 %2" given twice (line 1))";
        QTest::newRow("the empty key") << QByteArray(R"({"":1,"":2})") << R"(key "" given twice (line 1))";
        QTest::newRow("the line of the second")
            << QByteArray("{\n  \"name\": \"m\",\n  \"images\": \"/a\",\n  \"name\": \"n\"\n}")
            << R"(key "name" given twice (line 4))";
        QTest::newRow("deep") << QByteArray(3000, '[') + QByteArray(R"({"d":1,"d":2})") + QByteArray(3000, ']')
                              << R"(key "d" given twice (line 1))";
        // The second key is never closed, so it does not count as a repeat.
        QTest::newRow("ends inside a string") << QByteArray("{\"a\":1,\"a") << "";
        QTest::newRow("ends after an escape") << QByteArray("{\"a\\") << "";
        QTest::newRow("no JSON") << QByteArray("}}]],,::\"") << "";
    }
    void repeatedKeys()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // A preset text shows that an accepted input leaves the message alone, which an empty
        // string could not tell from clearing it.
        QString why = QStringLiteral("untouched");
        QCOMPARE(jsonKeysUnique(text, &why), error.isEmpty());
        QCOMPARE(why, error.isEmpty() ? QStringLiteral("untouched") : error);
        // The message pointer is optional; the result must be the same without it.
        QCOMPARE(jsonKeysUnique(text, nullptr), error.isEmpty());
    }

    // A layout that gives a key twice is refused before Qt reads it, with the key named;
    // the same layout with the key once is read.
    void layoutsRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("top level") << QByteArray(R"({"name":"m","images":"/a","images":["/b"],"energy":"/e"})")
                                   << R"(key "images" given twice (line 1))";
        // The row after this one accepts x with distinct keys inside, so here the repeated y alone
        // causes the refusal.
        QTest::newRow("inside an ignored value")
            << QByteArray(R"({"name":"m","images":"/a","energy":"/e","x":{"y":[1],"y":[2]}})")
            << R"(key "y" given twice (line 1))";
        QTest::newRow("once each") << QByteArray(R"({"name":"m","images":"/a","energy":"/e","x":{"y":[1],"z":[2]}})")
                                   << "";
    }
    void layoutsRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        StackLayout l;
        QString why;
        QCOMPARE(StackLayout::parse(text, l, &why), error.isEmpty());
        QCOMPARE(why, error);
        // The layout is checked only after a successful parse; a single string for images becomes
        // a list of one.
        if (error.isEmpty())
            QCOMPARE(l.images, QStringList{QStringLiteral("/a")});
    }
};

QTEST_GUILESS_MAIN(TestJsonKeys)
#include "tst_jsonkeys.moc"
