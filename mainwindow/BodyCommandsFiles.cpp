// Batch commands of the image stacks: clearing and loading, the loaders' thinning and trimming,
// and how each image gets its energy.
#include "mainwindow/Body.h"

#include "app/Log.h"
#include "panels/EOFSetup.h"
#include "panels/SelectDataFiles.h"
#include "mainwindow/BodyCommands.h"

#include <QDir>

namespace BatchCommands {
namespace {

// The I1 stack's panel, or the I0 stack's.
SelectDataFiles *i1(Body &b) { return b.SelectI1Files; }
SelectDataFiles *i0(Body &b) { return b.SelectI0Files; }
EOFSetup *eof1(Body &b) { return b.SelectI1Files->eofSetup; }
EOFSetup *eof0(Body &b) { return b.SelectI0Files->eofSetup; }

bool isNew(const QString &mode)
{
    return mode.toUpper() == QLatin1String("NEW");
}

// The line is answered when this very load ends.
Answer startLoad(Body &b, const QStringList &files, const QString &mode, bool i1Stack)
{
    if (i1Stack)
        b.readI1Files(files, isNew(mode));
    else
        b.readI0Files(files, isNew(mode));
    b.awaitLoad(i1Stack ? Body::BatchWait::I1Load : Body::BatchWait::I0Load);
    return Answer::Later;
}

Answer loadFiles(Body &b, const CmdLine &c, bool i1Stack)
{
    if (c.args.size() < 2)
        return Answer::Now;
    return startLoad(b, c.args.mid(1), c.arg(0), i1Stack);
}

// The regular files of the directory a1 that match a2, a3, ... (all without filters), sorted
// by name so that their order, and the energies given by position, never depend on the file
// system; each is prefixed with a1 exactly as written.
Answer loadFilesOfPattern(Body &b, const CmdLine &c, bool i1Stack)
{
    const QString dir = c.arg(1);
    const QStringList filters = c.args.mid(2);
    QStringList files;
    if (!QDir(dir).exists())
        logFailure().noquote() << "Can not open folder" << dir;
    for (const QString &name : QDir(dir).entryList(filters, QDir::Files, QDir::Name))
        files.append(dir + name);
    return startLoad(b, files, c.arg(0), i1Stack);
}

void setEnergyRef(EOFSetup *e, const QString &file)
{
    e->FromRefFile->setChecked(!file.isEmpty());
    e->RefFilePath->setText(file);
    if (!file.isEmpty())
        e->refFileSelected(file);
}

void setDisplayUnit(EOFSetup *e, int n)
{
    if (n >= 0 && n < e->DisplayUnit->count())
        e->DisplayUnit->setCurrentIndex(n);
}

} // namespace

const QVector<Entry> &fileCommands()
{
    static const QVector<Entry> commands = {
        {0, [](Body &b, const CmdLine &) { b.clearI1Files(); return Answer::Now; }},
        {1, [](Body &b, const CmdLine &) { b.clearI0Files(); return Answer::Now; }},
        {2, [](Body &b, const CmdLine &c) { eof1(b)->Pattern->setText(c.arg(0)); return Answer::Now; }},
        {3, [](Body &b, const CmdLine &c) { eof0(b)->Pattern->setText(c.arg(0)); return Answer::Now; }},
        {4, [](Body &b, const CmdLine &c) { return loadFiles(b, c, true); }},
        {5, [](Body &b, const CmdLine &c) { return loadFiles(b, c, false); }},
        {6, [](Body &b, const CmdLine &c) { return loadFilesOfPattern(b, c, true); }},
        {7, [](Body &b, const CmdLine &c) { return loadFilesOfPattern(b, c, false); }},
        // From here on the I0 twin comes first.
        {8, [](Body &b, const CmdLine &c) { i0(b)->CutFirst->setText(QString::number(toInt(c.arg(0)))); return Answer::Now; }},
        {9, [](Body &b, const CmdLine &c) { i1(b)->CutFirst->setText(QString::number(toInt(c.arg(0)))); return Answer::Now; }},
        {10, [](Body &b, const CmdLine &c) { i0(b)->CutLast->setText(QString::number(toInt(c.arg(0)))); return Answer::Now; }},
        {11, [](Body &b, const CmdLine &c) { i1(b)->CutLast->setText(QString::number(toInt(c.arg(0)))); return Answer::Now; }},
        {12, [](Body &b, const CmdLine &c) { i0(b)->Skip->setText(QString::number(toInt(c.arg(0)))); return Answer::Now; }},
        {13, [](Body &b, const CmdLine &c) { i1(b)->Skip->setText(QString::number(toInt(c.arg(0)))); return Answer::Now; }},
        {14, [](Body &b, const CmdLine &c) { i0(b)->ShowLatest->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {15, [](Body &b, const CmdLine &c) { i1(b)->ShowLatest->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {16, [](Body &b, const CmdLine &) { eof0(b)->FromFileName->setChecked(true); return Answer::Now; }},
        {17, [](Body &b, const CmdLine &) { eof1(b)->FromFileName->setChecked(true); return Answer::Now; }},
        {18, [](Body &b, const CmdLine &c) { eof0(b)->Pattern->setText(c.arg(0)); return Answer::Now; }},
        {19, [](Body &b, const CmdLine &c) { eof1(b)->Pattern->setText(c.arg(0)); return Answer::Now; }},
        {20, [](Body &b, const CmdLine &c) { eof0(b)->Factor->setText(g6(toReal(c.arg(0)))); return Answer::Now; }},
        {21, [](Body &b, const CmdLine &c) { eof1(b)->Factor->setText(g6(toReal(c.arg(0)))); return Answer::Now; }},
        {22, [](Body &b, const CmdLine &c) { eof0(b)->FromFileNum->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {23, [](Body &b, const CmdLine &c) { eof1(b)->FromFileNum->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {24, [](Body &b, const CmdLine &c) { eof0(b)->Start->setText(g6(toReal(c.arg(0)))); eof0(b)->newStart(); return Answer::Now; }},
        {25, [](Body &b, const CmdLine &c) { eof1(b)->Start->setText(g6(toReal(c.arg(0)))); eof1(b)->newStart(); return Answer::Now; }},
        {26, [](Body &b, const CmdLine &c) { eof0(b)->Delta->setText(g6(toReal(c.arg(0)))); eof0(b)->newDelta(); return Answer::Now; }},
        {27, [](Body &b, const CmdLine &c) { eof1(b)->Delta->setText(g6(toReal(c.arg(0)))); eof1(b)->newDelta(); return Answer::Now; }},
        {28, [](Body &b, const CmdLine &c) { eof0(b)->End->setText(g6(toReal(c.arg(0)))); eof0(b)->newEnd(); return Answer::Now; }},
        {29, [](Body &b, const CmdLine &c) { eof1(b)->End->setText(g6(toReal(c.arg(0)))); eof1(b)->newEnd(); return Answer::Now; }},
        {30, [](Body &b, const CmdLine &c) { eof0(b)->NumOfPoints->setText(QString::number(toInt(c.arg(0)))); eof0(b)->newNumOfPoints(); return Answer::Now; }},
        {31, [](Body &b, const CmdLine &c) { eof1(b)->NumOfPoints->setText(QString::number(toInt(c.arg(0)))); eof1(b)->newNumOfPoints(); return Answer::Now; }},
        {32, [](Body &b, const CmdLine &c) { eof0(b)->EvenInEnergy->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {33, [](Body &b, const CmdLine &c) { eof1(b)->EvenInEnergy->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {34, [](Body &b, const CmdLine &c) { eof0(b)->EvenInAngle->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {35, [](Body &b, const CmdLine &c) { eof1(b)->EvenInAngle->setChecked(isOn(c.arg(0))); return Answer::Now; }},
        {36, [](Body &b, const CmdLine &c) { setDisplayUnit(eof0(b), toInt(c.arg(0))); return Answer::Now; }},
        {37, [](Body &b, const CmdLine &c) { setDisplayUnit(eof1(b), toInt(c.arg(0))); return Answer::Now; }},
        {38, [](Body &b, const CmdLine &c) { setEnergyRef(eof0(b), c.arg(0)); return Answer::Now; }},
        {39, [](Body &b, const CmdLine &c) { setEnergyRef(eof1(b), c.arg(0)); return Answer::Now; }},
        // The I0 loader reads an I0 spectrum (or an HDF5 file's I0) into flat I0 images.
        {LoadI0SpectrumCode, [](Body &b, const CmdLine &c) {
             return c.arg(0).isEmpty() ? Answer::Now : startLoad(b, {c.arg(0)}, QStringLiteral("NEW"), false);
         }},
    };
    return commands;
}

} // namespace BatchCommands
