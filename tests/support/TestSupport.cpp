#include "support/TestSupport.h"

#include "app/Globals.h"
#include "app/ParamStore.h"
#include "app/Startup.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QVector>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

void initTestGlobals()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStandardPaths::setTestModeEnabled(true);
    initGlobals();
    initSorbentineResources();
}

DesktopFont::DesktopFont()
    : saved(QApplication::font())
{
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

DesktopFont::~DesktopFont()
{
    QApplication::setFont(saved);
}

void addLanguageRows()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

Language::Language(bool japanese)
    : wanted(japanese)
{
    if (japanese)
        loaded = installTranslation(translator);
}

void Language::leave()
{
    if (loaded)
        QCoreApplication::removeTranslator(&translator);
    loaded = false;
    wanted = false;
}

void rejectModalDialogs()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (auto *w = QApplication::activeModalWidget()) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        }
    });
    timer->start(50);
}

bool writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void parseTestArgs(ParamStore &store, const QList<QByteArray> &args)
{
    QList<QByteArray> copy = args;
    QVector<char *> argv;
    for (QByteArray &a : copy)
        argv << a.data();
    store.parseArgs(argv.size(), argv.data());
}
