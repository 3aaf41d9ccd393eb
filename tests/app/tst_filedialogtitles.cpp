// Every file dialog the program builds tells in its title what it opens or saves, in English
// and, with the translation installed, in Japanese. A dialog with an empty title would show
// only Qt's generic "Open" or "Save As". Its name filters are translated too, with their
// patterns kept, it opens large enough to show the name, size, type and date of a file, and
// in the working directory when its folder is missing.

#include "app/Globals.h"
#include "app/Startup.h"
#include "mainwindow/Body.h"
#include "panels/Analyzer.h"
#include "panels/BatchCtrl.h"
#include "panels/CalibCtrl.h"
#include "panels/EOFSetup.h"
#include "panels/LCFReference.h"
#include "panels/SelectDataFiles.h"
#include "panels/SelectImgDialog.h"
#include "panels/XafsFileSelect.h"
#include "support/BodyForm.h"
#include "support/TestSupport.h"
#include "widgets/Tavrinel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using DialogOf = QFileDialog *(*)(Body &);

struct NamedDialog
{
    const char *name;
    DialogOf dialog;
    const char *title; // English
};

// The dialogs by their owners, with the titles they should carry.
const NamedDialog namedDialogs[] = {
    {"dark image", [](Body &b) -> QFileDialog * { return b.parts().darkDialog(); }, "Dark Image"},
    {"I1 images", [](Body &b) -> QFileDialog * { return formWidget<SelectDataFiles>(b, "SelectI1Files")->dialog(); },
     "I1 Images"},
    {"I0 images", [](Body &b) -> QFileDialog * { return formWidget<SelectDataFiles>(b, "SelectI0Files")->dialog(); },
     "I0 Images"},
    {"I1 energy reference",
     [](Body &b) -> QFileDialog * { return formWidget<SelectDataFiles>(b, "SelectI1Files")->eofSetup->refDialog(); },
     "Energy Reference File"},
    {"background spectrum", [](Body &b) -> QFileDialog * { return b.parts().bgFileSelect.dialog(); }, "BG Spectrum"},
    {"total I0 of I1",
     [](Body &b) -> QFileDialog * { return formWidget<XafsFileSelect>(b, "TotalI0ofI1XAFS")->dialog(); },
     "Total I0 of I1"},
    {"total I0 of I0",
     [](Body &b) -> QFileDialog * { return formWidget<XafsFileSelect>(b, "TotalI0ofI0XAFS")->dialog(); },
     "Total I0 of I0"},
    {"save image", [](Body &b) -> QFileDialog * { return b.parts().saveImageDialog(); }, "Save Image"},
    {"save data", [](Body &b) -> QFileDialog * { return b.parts().saveDataDialog(); }, "Save Data"},
    {"save each spectrum", [](Body &b) -> QFileDialog * { return b.parts().saveEachDialog(); }, "Save Each Spectrum"},
    {"save calibration map", [](Body &b) -> QFileDialog * { return b.parts().calibCtrl->saveDialog(); },
     "Save Energy Shift Map"},
    {"load calibration map", [](Body &b) -> QFileDialog * { return b.parts().calibCtrl->loadDialog(); },
     "Load Energy Shift Map"},
    {"spectrum view", [](Body &b) -> QFileDialog * { return b.parts().spectrumView->saveDialog(); }, "Save Spectra"},
    {"analysis view", [](Body &b) -> QFileDialog * { return b.parts().analyzer->view->saveDialog(); }, "Save Spectra"},
    {"map 1", [](Body &b) -> QFileDialog * { return b.parts().analyzer->map1Dialog(); }, "Energy Shift Map 1"},
    {"map 2", [](Body &b) -> QFileDialog * { return b.parts().analyzer->map2Dialog(); }, "Energy Shift Map 2"},
    {"reference 1", [](Body &b) -> QFileDialog * { return b.parts().analyzer->refs[0]->XFS->dialog(); },
     "Reference Spectrum 1"},
    {"reference 4", [](Body &b) -> QFileDialog * { return b.parts().analyzer->refs[3]->XFS->dialog(); },
     "Reference Spectrum 4"},
    {"save batch", [](Body &b) -> QFileDialog * { return b.parts().batchCtrl->saveDialog(); }, "Save Batch File"},
    {"load batch", [](Body &b) -> QFileDialog * { return b.parts().batchCtrl->loadDialog(); }, "Load Batch File"},
};

QSet<QFileDialog *> fileDialogsNow()
{
    QSet<QFileDialog *> dialogs;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w))
            dialogs.insert(d);
    return dialogs;
}

bool hasJapanese(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff))
            return true;
    }
    return false;
}

// The patterns of a name filter, "(*.dat *.img)" of "Image Files (*.dat *.img)".
QString patternsOf(const QString &filter)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^()]*)\\)$")).match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The filters the dialog offers; the save-data dialog sets its own when it is opened.
QStringList filtersOf(Body &body, QFileDialog *d)
{
    if (d == body.parts().saveDataDialog()) {
        body.showSaveDataDialog();
        d->hide();
    }
    return d->nameFilters();
}

// Shown, the dialog's list gives each of its four columns room for its title and for a typical
// entry, and shows the four side by side without scrolling.
void checkColumns(QFileDialog *d)
{
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    auto *list = d->findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(list);
    QHeaderView *header = list->header();
    QVERIFY(header->count() >= 4);
    const QFontMetrics fm(list->font());
    const QString samples[] = {QStringLiteral("cu_9100_0001.tif"), QStringLiteral("888.88 KB"),
                               QCoreApplication::translate("QFileDialog", "%1 File").arg(QStringLiteral("tiff")),
                               QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
    int total = 0;
    for (int i = 0; i < 4; ++i) {
        const QString title = list->model()->headerData(i, Qt::Horizontal).toString();
        const int need = qMax(fm.horizontalAdvance(title), fm.horizontalAdvance(samples[i]));
        QVERIFY2(header->sectionSize(i) > need,
                 qPrintable(QStringLiteral("%1: column %2").arg(d->windowTitle()).arg(i)));
        total += header->sectionSize(i);
    }
    QVERIFY2(list->viewport()->width() >= total, qPrintable(d->windowTitle()));
    d->hide();
}

} // namespace

class TestFileDialogTitles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QMultiHash<QString, QString> englishPatterns; // by English title, in filter order
    static QFileDialog *d0(Body &b) { return namedDialogs[0].dialog(b); }

private slots:
    void initTestCase()
    {
        initTestGlobals();
        rejectModalDialogs();
        QVERIFY(dir.isValid());
        DataRoot = dir.path();
        BatchRoot = dir.path();
    }

    void titlesInEnglish()
    {
        const QSet<QFileDialog *> before = fileDialogsNow();
        auto body = std::make_unique<Body>(nullptr);
        for (const NamedDialog &d : namedDialogs)
            QVERIFY2(d.dialog(*body)->windowTitle() == QLatin1String(d.title), d.name);
        // Any other dialog of the program has a title too.
        const QSet<QFileDialog *> made = fileDialogsNow() - before;
        QVERIFY(made.size() >= int(sizeof(namedDialogs) / sizeof(namedDialogs[0])));
        for (QFileDialog *d : made) {
            QVERIFY2(!d->windowTitle().isEmpty(), qPrintable(d->nameFilters().join(QLatin1Char(';'))));
            for (const QString &f : filtersOf(*body, d))
                englishPatterns.insert(d->windowTitle(), patternsOf(f));
        }
    }

    // Without the data and batch folders (a fresh installation's "C:/Data"), every dialog starts
    // in the working directory with nothing typed into its name field.
    void missingFoldersLeaveTheNameEmpty()
    {
        const QString data = DataRoot, batch = BatchRoot;
        DataRoot = BatchRoot = QStringLiteral("C:/Data");
        const QSet<QFileDialog *> before = fileDialogsNow();
        auto body = std::make_unique<Body>(nullptr);
        DataRoot = data;
        BatchRoot = batch;
        // Made after the folders are back: each keeps the folder it was given at the start.
        for (const NamedDialog &d : namedDialogs)
            QVERIFY2(d.dialog(*body), d.name);
        QVERIFY(fileDialogsNow().size() - before.size() >= int(sizeof(namedDialogs) / sizeof(namedDialogs[0])));
        for (QFileDialog *d : fileDialogsNow() - before) {
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir::current().canonicalPath());
            d->show();
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QVERIFY2(name->text().isEmpty(), qPrintable(d->windowTitle() + QStringLiteral(": ") + name->text()));
            d->hide();
        }
    }

    // The window makes no file dialog at start (each would read its folder); a dialog is made
    // when first opened, once, and opens again as the same dialog.
    void madeWhenFirstOpened_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("dark") << "SelectDark"
                              << "Dark Image";
        QTest::newRow("image") << "SaveImage"
                               << "Save Image";
        QTest::newRow("data") << "SaveData"
                              << "Save Data";
        QTest::newRow("each") << "SaveEachSpectrum"
                              << "Save Each Spectrum";
        QTest::newRow("I1") << "SelectI1Files/Select"
                            << "I1 Images";
        QTest::newRow("total I0 of I0") << "TotalI0ofI0XAFS/Select"
                                        << "Total I0 of I0";
    }
    void madeWhenFirstOpened()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        const QSet<QFileDialog *> before = fileDialogsNow();
        auto body = std::make_unique<Body>(nullptr);
        QVERIFY(fileDialogsNow() == before);
        QObject *owner = body.get();
        const QStringList path = button.split(QLatin1Char('/'));
        for (const QString &name : path.mid(0, path.size() - 1))
            owner = owner->findChild<QWidget *>(name);
        QVERIFY(owner);
        auto *b = owner->findChild<QAbstractButton *>(path.last());
        QVERIFY(b);
        for (int click = 0; click < 2; ++click) {
            b->click();
            const QSet<QFileDialog *> made = fileDialogsNow() - before;
            QCOMPARE(made.size(), 1);
            QFileDialog *d = *made.begin();
            QCOMPARE(d->windowTitle(), title);
            QVERIFY(d->isVisible());
            QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
            d->hide();
        }
    }

    void columnsShown()
    {
        auto body = std::make_unique<Body>(nullptr);
        for (const NamedDialog &d : namedDialogs)
            checkColumns(d.dialog(*body));
    }

    void titlesInJapanese()
    {
        QTranslator translator;
        QVERIFY(installTranslation(translator));
        const QSet<QFileDialog *> before = fileDialogsNow();
        auto body = std::make_unique<Body>(nullptr);
        for (const NamedDialog &d : namedDialogs)
            QVERIFY2(hasJapanese(d.dialog(*body)->windowTitle()),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(d.name), d.dialog(*body)->windowTitle())));
        for (QFileDialog *d : fileDialogsNow() - before)
            QVERIFY2(hasJapanese(d->windowTitle()), qPrintable(d->windowTitle()));
        // The same filters, translated, with the patterns of the English ones.
        for (const NamedDialog &d : namedDialogs) {
            QFileDialog *dialog = d.dialog(*body);
            const QStringList filters = filtersOf(*body, dialog);
            QVERIFY(!filters.isEmpty());
            QStringList patterns;
            for (const QString &f : filters) {
                QVERIFY2(hasJapanese(f), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(d.name), f)));
                patterns << patternsOf(f);
            }
            QStringList english = englishPatterns.values(QString::fromLatin1(d.title));
            std::reverse(english.begin(), english.end());
            QCOMPARE(patterns, english.mid(0, patterns.size()));
        }
        checkColumns(d0(*body));
        body.reset();
    }
};

QTEST_MAIN(TestFileDialogTitles)
#include "tst_filedialogtitles.moc"
