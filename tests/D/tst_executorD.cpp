// The batch executor of this build: the I0 switch and the six edge-suggestion words are
// unknown words here, logged as "Err: <line>" and answered at once, and they change nothing;
// the shared words still act.
#include "app/Globals.h"
#include "mainwindow/Body.h"
#include "mainwindow/BodyTestKit.h"
#include "panels/BatchCtrl.h"
#include "support/BodyForm.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace BodyTestKit;

// Each test function builds its own Body, hands lines straight to execCmdSlot without an
// interpreter, and judges them by the finishBatchExec signals, the text added to the batch log and
// the state of the form.
class TestExecutorD : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initTestGlobals();
        // No user is there to close a modal dialog, and an open one would block the run.
        rejectModalDialogs();
    }

    // The arguments are values that would show in the form if a word acted: "Use_I0 0", for
    // instance, would clear a box that starts checked.
    void missingWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("Use_I0") << "Use_I0 0";
        QTest::newRow("use_i0 in lower case") << "use_i0 0";
        QTest::newRow("Suggest_Elm") << "Suggest_Elm 1";
        QTest::newRow("Suggesting_Elm") << "Suggesting_Elm Fe";
        // The comment in this row makes the expected log text differ from the raw line.
        QTest::newRow("Suggesting_Edge") << "Suggesting_Edge 2 # L2";
        QTest::newRow("Suggesting_Edge_eV") << "Suggesting_Edge_eV 7112";
        QTest::newRow("Suggesting_Pre_End_eV") << "Suggesting_Pre_End_eV -5";
        QTest::newRow("Suggesting_Post_Start_eV") << "Suggesting_Post_Start_eV 5";
    }
    void missingWords()
    {
        QFETCH(QString, line);
        Body b(nullptr);
        // The form is read before the command and compared with itself afterwards, so the test
        // does not depend on the start values.
        const bool useI0 = formWidget<QCheckBox>(b, "UseI0")->isChecked();
        const bool suggest = formWidget<QCheckBox>(b, "SuggestElm")->isChecked();
        const QStringList fields
            = {formWidget<QLineEdit>(b, "SuggestingElm")->text(),
               formWidget<QComboBox>(b, "SuggestingEdge")->currentText(),
               formWidget<QLineEdit>(b, "SuggestingEeV")->text(), formWidget<QLineEdit>(b, "DPreE")->text(),
               formWidget<QLineEdit>(b, "DPostS")->text()};
        const QString logBefore = b.parts().batchCtrl->BatchLogs->toPlainText();
        QSignalSpy answered(&b, &Body::finishBatchExec);
        b.execCmdSlot(cmdLine(line), false);
        // No event loop runs between the call and this check, so the answer must have been given
        // inside execCmdSlot; a missing one or a second one fails.
        QCOMPARE(answered.size(), 1);
        // The line as it stands without its comment.
        const QString text = cmdLine(line).text;
        // Cutting off the earlier log leaves just what this command added.
        QCOMPARE(b.parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size()),
                 QStringLiteral("Err: %1\n").arg(text));
        QCOMPARE(formWidget<QCheckBox>(b, "UseI0")->isChecked(), useI0);
        QCOMPARE(formWidget<QCheckBox>(b, "SuggestElm")->isChecked(), suggest);
        QCOMPARE(QStringList({formWidget<QLineEdit>(b, "SuggestingElm")->text(),
                              formWidget<QComboBox>(b, "SuggestingEdge")->currentText(),
                              formWidget<QLineEdit>(b, "SuggestingEeV")->text(),
                              formWidget<QLineEdit>(b, "DPreE")->text(), formWidget<QLineEdit>(b, "DPostS")->text()}),
                 fields);
    }

    void sharedWordsStillAct()
    {
        Body b(nullptr);
        const QString logBefore = b.parts().batchCtrl->BatchLogs->toPlainText();
        QSignalSpy answered(&b, &Body::finishBatchExec);
        b.execCmdSlot(cmdLine(QStringLiteral("set_band_w 4")), false);
        b.execCmdSlot(cmdLine(QStringLiteral("set_fluo_type 1")), false);
        // The spy counts on through the whole test: 2 here, 4 after the next two lines, 5 at the
        // end.
        QCOMPARE(answered.size(), 2);
        QCOMPARE(formWidget<QLineEdit>(b, "HWidth")->text(), QStringLiteral("4"));
        QVERIFY(formWidget<QCheckBox>(b, "FluoType")->isChecked());
        // Control words handled by the interpreter write nothing; a misspelt word is reported.
        b.execCmdSlot(cmdLine(QStringLiteral(":next L")), false);
        b.execCmdSlot(cmdLine(QStringLiteral("set_band_ww 5")), false);
        QCOMPARE(answered.size(), 4);
        QCOMPARE(b.parts().batchCtrl->BatchLogs->toPlainText().mid(logBefore.size()),
                 QStringLiteral("Err: set_band_ww 5\n"));
        // Lines inside a comment block are answered without being looked at.
        b.execCmdSlot(cmdLine(QStringLiteral("Use_I0 0")), true);
        // The second argument, true, marks the line as inside a comment block. It still needs its
        // answer, and the box must stay checked despite the 0.
        QCOMPARE(answered.size(), 5);
        QVERIFY(formWidget<QCheckBox>(b, "UseI0")->isChecked());
    }
};

// Body is a widget, so unlike the command word test this one needs a full GUI application.
QTEST_MAIN(TestExecutorD)
#include "tst_executorD.moc"
