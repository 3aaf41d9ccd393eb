/*
 * Checks a SumUpCtrl panel by operating it as a user would: numbers go into its two fields and
 * clicks go to its Add and Del buttons. The list tests are table driven: a row's steps run in
 * order through applyStep on a new panel, then `ranges` and the items of SumUps are each flattened
 * to text and compared with the row. The other tests cover the initial form, the Japanese texts
 * and a picture of the panel.
 */
#include "panels/SumUpCtrl.h"
#include "app/Startup.h"
#include "support/TestSupport.h"

#include <QTranslator>
#include <QtTest>

namespace {

// One step of a list edit: "add:<from>,<to>" types the two numbers and clicks Add,
// "sel:<i>" makes item i current, "del" clicks Del.
void applyStep(SumUpCtrl &w, const QString &step)
{
    if (step.startsWith(QLatin1String("add:"))) {
        // mid(4) drops the prefix, so "add:-3,-1" gives "-3" and "-1"; the comma must be there, as
        // at(1) needs a second part.
        const QStringList ft = step.mid(4).split(QLatin1Char(','));
        w.SumUpFrom->setText(ft.at(0));
        w.SumUpTo->setText(ft.at(1));
        QTest::mouseClick(w.AddSumUp, Qt::LeftButton);
    } else if (step.startsWith(QLatin1String("sel:"))) {
        w.SumUps->setCurrentIndex(step.mid(4).toInt());
    } else if (step == QLatin1String("del")) {
        QTest::mouseClick(w.DelSumUp, Qt::LeftButton);
    }
}

// Joins both ends with a hyphen and keeps their signs, so -3 to -1 reads "-3--1"; an empty list
// gives an empty string.
QString rangesText(const SumUpCtrl &w)
{
    QStringList parts;
    for (const SumUpRange &r : w.ranges)
        parts << QStringLiteral("%1-%2").arg(r.first).arg(r.end);
    return parts.join(QLatin1Char(' '));
}

QString itemsText(const SumUpCtrl &w)
{
    QStringList parts;
    for (int i = 0; i < w.SumUps->count(); ++i)
        parts << w.SumUps->itemText(i);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestSumUpCtrl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void freshPanel()
    {
        SumUpCtrl w;
        QCOMPARE(w.objectName(), QStringLiteral("SumUpCtrl"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Sum Up Control"));
        QCOMPARE(w.size(), QSize(950, 41));
        QCOMPARE(w.label->text(), QStringLiteral("Sum Up Img No. From:"));
        QCOMPARE(w.label_2->text(), QStringLiteral("To:"));
        QCOMPARE(w.SumUpFrom->text(), QStringLiteral("0"));
        QCOMPARE(w.SumUpTo->text(), QStringLiteral("1000"));
        // Qt::AlignTrailing has the same value as Qt::AlignRight, so the comparison comes down to
        // right and vertically centred.
        QCOMPARE(w.SumUpFrom->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(w.SumUpTo->alignment(), Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        QCOMPARE(w.AddSumUp->text(), QStringLiteral("Add"));
        QCOMPARE(w.DelSumUp->text(), QStringLiteral("Del"));
        QCOMPARE(w.AddSumUp->maximumWidth(), 60);
        QCOMPARE(w.DelSumUp->maximumWidth(), 60);
        QCOMPARE(w.SumUps->count(), 0);
        QVERIFY(w.ranges.isEmpty());
        // The cast gives null for another kind of layout, and QVERIFY then leaves the test before
        // `grid` is used.
        auto *grid = qobject_cast<QGridLayout *>(w.layout());
        QVERIFY(grid);
        // Columns 1 to 5 from left to right: order.at(0) belongs in column 1, hence the c + 1
        // below.
        const QList<QWidget *> order = {w.label, w.SumUpFrom, w.label_2, w.SumUpTo, w.AddSumUp};
        for (int c = 0; c < order.size(); ++c)
            QCOMPARE(grid->itemAtPosition(0, c + 1)->widget(), order.at(c));
        QCOMPARE(grid->itemAtPosition(0, 7)->widget(), w.SumUps);
        QCOMPARE(grid->itemAtPosition(0, 8)->widget(), w.DelSumUp);
        QVERIFY(grid->itemAtPosition(0, 9)->spacerItem());
    }

    void listOperations_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<QString>("items");
        // The index of the current item after the last step, -1 when no item is left.
        QTest::addColumn<int>("current");

        QTest::newRow("defaults") << QStringList{"add:0,1000"} << "0-1000" << "0-1000" << 0;
        QTest::newRow("reversed range kept") << QStringList{"add:5,3"} << "5-3" << "5-3" << 0;
        // "1e3" counts as 0 too, not as 1000: only plain whole numbers are read.
        QTest::newRow("not a number is 0") << QStringList{"add:abc,1e3"} << "0-0" << "0-0" << 0;
        // Adding to a list that already has items leaves the first one current, so the index is
        // still 0 after three adds.
        QTest::newRow("repeats and overlaps kept")
            << QStringList{"add:1,10", "add:1,10", "add:5,20"} << "1-10 1-10 5-20" << "1-10 1-10 5-20" << 0;
        // Deleting the current item makes the one before it current: 1 becomes 0 here and 2
        // becomes 1 in the next row, while deleting item 0 leaves 0.
        QTest::newRow("delete second of three")
            << QStringList{"add:1,2", "add:3,4", "add:5,6", "sel:1", "del"} << "1-2 5-6" << "1-2 5-6" << 0;
        QTest::newRow("delete last of three")
            << QStringList{"add:1,2", "add:3,4", "add:5,6", "sel:2", "del"} << "1-2 3-4" << "1-2 3-4" << 1;
        QTest::newRow("delete first of two")
            << QStringList{"add:1,2", "add:3,4", "sel:0", "del"} << "3-4" << "3-4" << 0;
        QTest::newRow("delete the only range") << QStringList{"add:0,1000", "del"} << "" << "" << -1;
        QTest::newRow("delete on empty list") << QStringList{"del", "del"} << "" << "" << -1;
        QTest::newRow("add after deleting")
            << QStringList{"add:1,2", "del", "add:7,8"} << "7-8" << "7-8" << 0;
        QTest::newRow("negative numbers") << QStringList{"add:-3,-1"} << "-3--1" << "-3--1" << 0;
    }

    void listOperations()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, ranges);
        QFETCH(QString, items);
        QFETCH(int, current);
        SumUpCtrl w;
        for (const QString &s : steps)
            applyStep(w, s);
        QCOMPARE(rangesText(w), ranges);
        QCOMPARE(itemsText(w), items);
        QCOMPARE(w.SumUps->currentIndex(), current);
        // Item i and range i belong together, so the two lists must have equal length.
        QCOMPARE(w.ranges.size(), w.SumUps->count());
        for (const SumUpRange &r : qAsConst(w.ranges))
            QCOMPARE(r.reserved, 0);
    }

    void japanese()
    {
        QTranslator translator;
        // Installed before the panel is built, so that its texts are looked up through the
        // translator.
        QVERIFY(installTranslation(translator));
        SumUpCtrl w;
        QCOMPARE(w.windowTitle(), QStringLiteral("積算制御"));
        QCOMPARE(w.AddSumUp->text(), QStringLiteral("追加"));
        QCOMPARE(w.DelSumUp->text(), QStringLiteral("削除"));
        // Keeps the translation out of the tests that follow; if a comparison fails and returns
        // earlier, the translator's destructor removes it.
        QCoreApplication::removeTranslator(&translator);
    }

    void grab()
    {
        SumUpCtrl w;
        applyStep(w, QStringLiteral("add:0,1000"));
        applyStep(w, QStringLiteral("add:20,40"));
        w.show();
        const QImage img = w.grab().toImage();
        // The image is in device pixels, the widget's size in logical ones: 950 by 41 at a ratio
        // of 2 gives 1900 by 82.
        QCOMPARE(img.size(), w.size() * img.devicePixelRatio());
        // Unset or empty means that no picture is written.
        const QString dir = qEnvironmentVariable("SORBENTINE_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(img.save(dir + QStringLiteral("/SumUpCtrl.png")));
    }
};

QTEST_MAIN(TestSumUpCtrl)
#include "tst_sumupctrl.moc"
