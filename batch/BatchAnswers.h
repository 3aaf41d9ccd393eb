#ifndef SORBENTINE_BATCHANSWERS_H
#define SORBENTINE_BATCHANSWERS_H

// The answers to the batch interpreter: every line it sends is carried out on the main thread
// and answered at most once, by an answer that names the line (CmdLine::serial), at the moment
// the line's work is done. What answers a line:
//   - most lines: their handler returning (Answer::Now); a line inside a comment block
//     (inRem) is answered at once without being carried out; "quit" is never answered;
//   - a line that started a load (awaitLoad): the end of that very loader call. The end of an
//     earlier call, which the new list superseded, does not answer it. An I1 load whose file
//     brings its flats along as an I0 load answers once both calls have ended, in either order;
//   - a line that started a 2D run (awaitRun): the end of that very run (its maps complete, or
//     the run cannot go on). A run started by hand while the line waits, or while no line
//     waits, answers nothing; a run stopped by Stop answers nothing either;
//   - a line that started a holding pass and asked for it (answerAtPassEnd): the pass
//     completing. A stopped pass answers nothing;
//   - a line that started a step of the phase analysis (awaitPhaseStep): the end of that very
//     step, complete or failed. A stopped step answers nothing, as a stopped run.
// A new wait replaces the one before: only the latest line waits.
//
// Holding passes (residual absorption, calibration, spectra export, sum-up, Fourier
// diagnostic) run on the run engine while the event loop goes on; a line that arrives while
// one runs is kept, not carried out, and the kept lines are carried out in their order after
// the pass has ended (completed or stopped), each from the event loop, as they would follow a
// pass that held the main thread. A pass started while another holds stops that one first.
//
// What the window does for the lines comes in through Hooks, which the window fills when it
// builds this object: carryOut runs a line's handler and says when the line is answered;
// answered sends an answer to the interpreter (and tells whoever listens).
//
// Threads: everything here is called on the main thread; the interpreter reaches it through
// queued signals, the loaders and the run engine through the window's slots. Nothing of it is
// read by a pool thread.
//
// Closing: after close() no line is carried out or kept any more, including the kept lines
// whose turn is still queued; the work that was under way may still answer its line.

#include "batch/CmdLine.h"
#include "runs/RunEngine.h"

#include <QObject>
#include <QPair>
#include <QVector>

#include <functional>

class BatchAnswers : public QObject
{
    Q_OBJECT

public:
    // When a line is answered: as soon as its handler returns, by the work it started when that
    // ends, or never ("quit").
    enum class Answer { Now, Later, Never };
    // What the waiting line waits for.
    enum class Wait { None, I1Load, I0Load, Run, PhaseStep };

    struct Hooks
    {
        std::function<Answer(const CmdLine &)> carryOut;
        std::function<void(quint64 line)> answered;
    };

    BatchAnswers(RunEngine &engine, Hooks hooks, QObject *parent = nullptr);

    // A line from the interpreter (or a kept line whose turn has come).
    void execute(const CmdLine &cmd, bool inRem);
    // The window is closing: see above.
    void close();

    // The line being carried out, or the last one carried out; 0 before the first.
    quint64 currentLine() const { return line; }
    // What the waiting line waits for (None once it is answered).
    Wait waiting() const { return wait; }

    // The line being carried out waits for the loader call numbered `call` of `stack` (calls
    // counted per stack from 1 in the order requested); flatsCall, for an I1 load, the I0
    // call that loads its file's flats (0 when none).
    void awaitLoad(Wait stack, quint64 call, quint64 flatsCall);
    // The loader call numbered `call` of `stack` has ended; i0Ended: the I0 calls ended so far.
    void loadEnded(Wait stack, quint64 call, quint64 i0Ended);
    // The line being carried out waits for the 2D run numbered `run`.
    void awaitRun(quint64 run);
    // The 2D run numbered `run` has ended (its maps complete, or it cannot go on).
    void runEnded(quint64 run);
    // The line being carried out waits for the phase-analysis step numbered `step`; the step
    // numbered `step` has ended (complete or failed).
    void awaitPhaseStep(quint64 step);
    void phaseStepEnded(quint64 step);

    // Starts pass on the engine as a holding pass; its own finished and stopped run first.
    template<class Record>
    void startHoldingPass(RunEngine::Pass<Record> pass);
    // A holding pass is under way: lines that arrive now are kept.
    bool holding() const { return holdingPass; }
    // For the line that has just started a pass: true when a holding pass is under way, which
    // then answers that line when it completes.
    bool answerAtPassEnd();

private:
    void answer(quint64 answeredLine);
    void holdingPassEnded(bool completed);

    RunEngine &engine;
    Hooks hooks;
    bool closed = false;
    quint64 line = 0;

    Wait wait = Wait::None;
    quint64 waitCall = 0;  // the loader call or run waited for
    quint64 waitFlats = 0; // the I0 call an I1 wait also waits for, 0 when none
    quint64 waitLine = 0;

    bool holdingPass = false;
    QVector<QPair<CmdLine, bool>> kept;
    bool passAnswerPending = false; // passAnswerLine waits for the holding pass
    quint64 passAnswerLine = 0;
};

template<class Record>
void BatchAnswers::startHoldingPass(RunEngine::Pass<Record> pass)
{
    const std::function<void()> finished = std::move(pass.finished);
    const std::function<void()> stopped = std::move(pass.stopped);
    pass.finished = [this, finished] {
        if (finished)
            finished();
        holdingPassEnded(true);
    };
    pass.stopped = [this, stopped] {
        if (stopped)
            stopped();
        holdingPassEnded(false);
    };
    // A pass under way is stopped (and ends its holding) before this one holds.
    engine.start(std::move(pass));
    holdingPass = true;
}

#endif
