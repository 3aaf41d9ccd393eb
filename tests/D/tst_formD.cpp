// The main-window form of this build: one pixel less tall, the file group without its two
// vertical separators and one column narrower, the suggestion block of the earlier build.
// The forms come in through the classes' headers, which find this build's generated form
// headers; a test that included ui_<Form>.h itself would get the shared form made for it.
#include "panels/LCFReference.h"
#include "panels/SelectDataFiles.h"
#include "mainwindow/Body.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

struct Form
{
    QMainWindow window;
    Ui_Body ui;
    Form() { ui.setupUi(&window); }
};

QList<QObject *> formObjects(QMainWindow &window, const QString &name)
{
    QList<QObject *> found;
    for (QObject *o : window.findChildren<QObject *>(name)) {
        bool inPanel = false;
        for (const QObject *p = o->parent(); p && p != &window; p = p->parent())
            inPanel = inPanel || p->inherits("SelectDataFiles") || p->inherits("XafsFileSelect");
        if (!inPanel)
            found << o;
    }
    return found;
}

} // namespace

class TestFormD : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initTestGlobals(); }

    void fileGroup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QList<int>>("cell"); // row, column, row span, column span
        struct Row
        {
            const char *name, *cls;
            int r, c, rs, cs;
        };
        const Row rows[] = {
            {"SelectI1Files", "SelectDataFiles", 0, 1, 1, 11},
            {"frame_4", "QFrame", 0, 12, 4, 1},
            {"line_3", "QFrame", 1, 1, 1, 11},
            {"UseI0", "QCheckBox", 2, 0, 1, 1},
            {"SelectI0Files", "SelectDataFiles", 2, 1, 1, 11},
            {"line_2", "QFrame", 3, 1, 1, 11},
            {"FluoType", "QCheckBox", 4, 0, 1, 1},
            {"SelectDark", "QPushButton", 4, 1, 1, 1},
            {"ClearDark", "QPushButton", 4, 2, 1, 1},
            {"DarkFileName", "QLabel", 4, 3, 1, 1},
            {"SelectBG", "QPushButton", 4, 4, 1, 1},
            {"ShowBG", "QPushButton", 4, 5, 1, 1},
            {"line_4", "QFrame", 4, 6, 1, 1},
            {"label_12", "QLabel", 4, 7, 1, 1},
            {"TotalI0ofI1XAFS", "XafsFileSelect", 4, 8, 1, 1},
            {"label_13", "QLabel", 4, 9, 1, 1},
            {"TotalI0ofI0XAFS", "XafsFileSelect", 4, 10, 1, 1},
        };
        for (const Row &r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.cls)
                                  << QList<int>({r.r, r.c, r.rs, r.cs});
    }
    void fileGroup()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QList<int>, cell);
        Form f;
        const QList<QObject *> found = formObjects(f.window, name);
        QCOMPARE(found.size(), 1);
        auto *w = qobject_cast<QWidget *>(found.first());
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
        QCOMPARE(w->parentWidget(), f.ui.frame_7);
        int r = -1, c = -1, rs = -1, cs = -1;
        f.ui.gridLayout_12->getItemPosition(f.ui.gridLayout_12->indexOf(w), &r, &c, &rs, &cs);
        QCOMPARE(QList<int>({r, c, rs, cs}), cell);
    }

    void window()
    {
        Form f;
        QCOMPARE(f.window.size(), QSize(986, 992));
        QCOMPARE(f.window.windowTitle(), QStringLiteral("Sorbentine"));
        for (const char *gone :
             {"line_8", "line_10", "UseSuggestElm", "ThJumpSigma", "frame_15", "label_16", "label_17"})
            QVERIFY2(formObjects(f.window, QString::fromLatin1(gone)).isEmpty(), gone);
        // 17 objects in the file group: the table's and the spacer at (4, 11).
        QCOMPARE(f.ui.gridLayout_12->count(), 18);
        QLayoutItem *spacer = f.ui.gridLayout_12->itemAtPosition(4, 11);
        QVERIFY(spacer && spacer->spacerItem());
        QCOMPARE(spacer->spacerItem()->sizeHint(), QSize(40, 20));
        QCOMPARE(spacer->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(f.ui.gridLayout_12->columnCount(), 13);

        // The earlier build's suggestion block and texts; the states of the file group.
        QCOMPARE(f.ui.gridLayout_6->count(), 2);
        QCOMPARE(f.ui.SuggestElm->text(), QStringLiteral("Suggest Elm."));
        QVERIFY(!f.ui.SuggestElm->isChecked());
        QCOMPARE(f.ui.DPreE->text(), QStringLiteral("-20"));
        QCOMPARE(f.ui.DPostS->text(), QStringLiteral("20"));
        QVERIFY(f.ui.UseI0->isChecked());
        QCOMPARE(f.ui.UseI0->text(), QStringLiteral("Use"));
        QVERIFY(!f.ui.FluoType->isChecked());
        QCOMPARE(f.ui.ClearDark->maximumWidth(), 50);
        QCOMPARE(f.ui.ShowBG->maximumWidth(), 50);
        QCOMPARE(f.ui.label_12->text(), QStringLiteral("Total I0 of I1"));
        QCOMPARE(f.ui.SelectI1Files->minimumHeight(), 10);
    }

    // The reference row and the file panel are the earlier build's.
    void otherForms()
    {
        QFrame row;
        Ui_LCFReference ref;
        ref.setupUi(&row);
        QCOMPARE(row.size(), QSize(1092, 22));
        QVERIFY(ref.IsVictreen->isChecked());
        QFrame panel;
        Ui_SelectDataFiles files;
        files.setupUi(&panel);
        QVERIFY(panel.findChildren<QObject *>(QStringLiteral("IgnoreLiveFiles")).isEmpty());
        QCOMPARE(files.gridLayout->columnCount(), 17);
    }
};

QTEST_MAIN(TestFormD)
#include "tst_formD.moc"
