// The answers to the batch interpreter: which line is answered, and when.
#include "batch/BatchAnswers.h"

BatchAnswers::BatchAnswers(RunEngine &engine, Hooks hooks, QObject *parent)
    : QObject(parent), engine(engine), hooks(std::move(hooks))
{
}

void BatchAnswers::execute(const CmdLine &cmd, bool inRem)
{
    if (closed)
        return;
    // Kept unanswered and in order until holdingPassEnded runs them again.
    if (holdingPass) {
        kept.append(qMakePair(cmd, inRem));
        return;
    }
    // Set before carryOut, because the await functions and answerAtPassEnd take the line they will
    // answer from here.
    line = cmd.serial;
    // A line in a rem is answered without being carried out.
    if (inRem || hooks.carryOut(cmd) == Answer::Now)
        answer(cmd.serial);
}

void BatchAnswers::close()
{
    closed = true;
}

void BatchAnswers::answer(quint64 answeredLine)
{
    hooks.answered(answeredLine);
}

// There is one wait at a time, and a new one replaces the last.
void BatchAnswers::awaitLoad(Wait stack, quint64 call, quint64 flatsCall)
{
    wait = stack;
    waitCall = call;
    waitFlats = (stack == Wait::I1Load) ? flatsCall : 0;
    waitLine = line;
}

void BatchAnswers::loadEnded(Wait stack, quint64 call, quint64 i0Ended)
{
    if (wait != stack || call != waitCall)
        return;
    // An I1 load is answered only once its flats are in too. Waiting for flats call 5 with i0Ended
    // at 4, the wait turns into one for I0 load 5; with i0Ended at 5 the answer goes out now.
    if (stack == Wait::I1Load && waitFlats > i0Ended) {
        wait = Wait::I0Load;
        waitCall = waitFlats;
        waitFlats = 0;
        return;
    }
    // Cleared before answering, so that a wait begun from within the answered hook is not wiped
    // out.
    wait = Wait::None;
    answer(waitLine);
}

void BatchAnswers::awaitRun(quint64 run)
{
    wait = Wait::Run;
    waitCall = run;
    waitFlats = 0;
    waitLine = line;
}

void BatchAnswers::runEnded(quint64 run)
{
    // An end that belongs to another run is ignored.
    if (wait != Wait::Run || run != waitCall)
        return;
    wait = Wait::None;
    answer(waitLine);
}

void BatchAnswers::awaitPhaseStep(quint64 step)
{
    wait = Wait::PhaseStep;
    waitCall = step;
    waitFlats = 0;
    waitLine = line;
}

void BatchAnswers::phaseStepEnded(quint64 step)
{
    if (wait != Wait::PhaseStep || step != waitCall)
        return;
    wait = Wait::None;
    answer(waitLine);
}

// On false nothing is recorded, and the answer remains the caller's to give.
bool BatchAnswers::answerAtPassEnd()
{
    if (!holdingPass || !engine.isActive())
        return false;
    passAnswerPending = true;
    passAnswerLine = line;
    return true;
}

void BatchAnswers::holdingPassEnded(bool completed)
{
    holdingPass = false;
    // A pass that did not complete drops its pending answer.
    const bool answerNow = completed && passAnswerPending;
    passAnswerPending = false;
    if (answerNow)
        answer(passAnswerLine);
    if (kept.isEmpty())
        return;
    const QVector<QPair<CmdLine, bool>> lines = std::move(kept);
    kept.clear();
    // The kept lines run from the event loop, after the present call has returned. If one of them
    // starts another holding pass, execute keeps the rest again.
    QMetaObject::invokeMethod(
        this,
        [this, lines] {
            for (const QPair<CmdLine, bool> &l : lines)
                execute(l.first, l.second);
        },
        Qt::QueuedConnection);
}
