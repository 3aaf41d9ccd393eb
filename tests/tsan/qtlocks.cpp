// Preloaded into the thread tests of the ThreadSanitizer build (tools/tsan.sh): Qt is not built
// with the checker, and its mutex, wait condition and semaphore block through futexes that the
// checker does not see, so data handed over under a Qt lock would look unguarded. These
// wrappers take the place of Qt's exported lock functions for every caller outside Qt, call
// the real ones and tell the checker what they did: a lock acquires the object, an unlock
// releases it. The inline fast path of QBasicMutex works on the same address with atomics that
// the checker sees in the program's own code.
//
// Events: a queued call or posted event carries data from the thread that sends it to the one
// that receives it, through Qt's event queue. Every send from the program (a signal, an
// invokeMethod, a postEvent) releases one object, and every delivery to an object (its event()
// as the program's classes inherit it) acquires it, so that what was written before a send is
// seen as written before whatever the delivery runs. One object for all events is coarser than
// the queue itself (it can hide a race between threads that both use events); it never reports
// one that is not there.
//
// Calls inside Qt bind to Qt's own functions and are not seen here; the suppressions
// (tsan.supp) cover reports whose accesses are both inside Qt, glib or the C library.

#include <QDeadlineTimer>
#include <QObject>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <cstdio>
#include <cstdlib>

class QEvent;
class QWidget;
class QMainWindow;

namespace {

char eventQueue; // the object every send releases and every delivery acquires

template<class Fn>
Fn realFunction(const char *symbol)
{
    void *f = dlsym(RTLD_NEXT, symbol);
    if (!f) {
        std::fprintf(stderr, "tsan-qt-locks: %s not found\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Fn>(f);
}

} // namespace

// The symbols are Qt 5's; the first parameter is `this`.
extern "C" {

// QMutex::lock(), QMutex::tryLock(int), QMutex::unlock()
void _ZN6QMutex4lockEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN6QMutex4lockEv");
    real(self);
    __tsan_acquire(self);
}

bool _ZN6QMutex7tryLockEi(void *self, int timeout)
{
    static const auto real = realFunction<bool (*)(void *, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = real(self, timeout);
    if (locked)
        __tsan_acquire(self);
    return locked;
}

void _ZN6QMutex6unlockEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN6QMutex6unlockEv");
    __tsan_release(self);
    real(self);
}

// QBasicMutex::lockInternal(), lockInternal(int), unlockInternal(): the contended paths of the
// inline lock and unlock.
void _ZN11QBasicMutex12lockInternalEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN11QBasicMutex12lockInternalEv");
    real(self);
    __tsan_acquire(self);
}

bool _ZN11QBasicMutex12lockInternalEi(void *self, int timeout)
{
    static const auto real = realFunction<bool (*)(void *, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(self, timeout);
    if (locked)
        __tsan_acquire(self);
    return locked;
}

void _ZN11QBasicMutex14unlockInternalEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(self);
    real(self);
}

// QWaitCondition::wait(QMutex *, QDeadlineTimer), wait(QMutex *, unsigned long), wakeOne(),
// wakeAll(): the mutex is released while waiting and held again on return; a wake releases
// the condition, which the woken thread acquires.
bool _ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer(void *self, void *mutex, QDeadlineTimer deadline)
{
    static const auto real =
        realFunction<bool (*)(void *, void *, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(mutex);
    const bool woken = real(self, mutex, deadline);
    __tsan_acquire(mutex);
    __tsan_acquire(self);
    return woken;
}

bool _ZN14QWaitCondition4waitEP6QMutexm(void *self, void *mutex, unsigned long time)
{
    static const auto real = realFunction<bool (*)(void *, void *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(mutex);
    const bool woken = real(self, mutex, time);
    __tsan_acquire(mutex);
    __tsan_acquire(self);
    return woken;
}

void _ZN14QWaitCondition7wakeOneEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN14QWaitCondition7wakeOneEv");
    __tsan_release(self);
    real(self);
}

void _ZN14QWaitCondition7wakeAllEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN14QWaitCondition7wakeAllEv");
    __tsan_release(self);
    real(self);
}

// QSemaphore::acquire(int), tryAcquire(int), tryAcquire(int, int), release(int)
void _ZN10QSemaphore7acquireEi(void *self, int n)
{
    static const auto real = realFunction<void (*)(void *, int)>("_ZN10QSemaphore7acquireEi");
    real(self, n);
    __tsan_acquire(self);
}

bool _ZN10QSemaphore10tryAcquireEi(void *self, int n)
{
    static const auto real = realFunction<bool (*)(void *, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool got = real(self, n);
    if (got)
        __tsan_acquire(self);
    return got;
}

bool _ZN10QSemaphore10tryAcquireEii(void *self, int n, int timeout)
{
    static const auto real = realFunction<bool (*)(void *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool got = real(self, n, timeout);
    if (got)
        __tsan_acquire(self);
    return got;
}

void _ZN10QSemaphore7releaseEi(void *self, int n)
{
    static const auto real = realFunction<void (*)(void *, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(self);
    real(self, n);
}

// QMetaObject::activate (three forms): a signal, queued to its receivers in other threads.
void _ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject *sender, const QMetaObject *m, int index, void **argv)
{
    static const auto real = realFunction<void (*)(QObject *, const QMetaObject *, int, void **)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&eventQueue);
    real(sender, m, index, argv);
}

void _ZN11QMetaObject8activateEP7QObjectiPPv(QObject *sender, int index, void **argv)
{
    static const auto real = realFunction<void (*)(QObject *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    __tsan_release(&eventQueue);
    real(sender, index, argv);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(QObject *sender, int offset, int local, void **argv)
{
    static const auto real =
        realFunction<void (*)(QObject *, int, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    __tsan_release(&eventQueue);
    real(sender, offset, local, argv);
}

// QMetaObject::invokeMethodImpl (the functor form) and invokeMethod (by name).
bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, void *slot, Qt::ConnectionType type, void *ret)
{
    static const auto real = realFunction<bool (*)(QObject *, void *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    __tsan_release(&eventQueue);
    return real(object, slot, type, ret);
}

bool _ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
    QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
    QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
    QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9)
{
    using Fn = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto real = realFunction<Fn>(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_"
        "S7_S7_S7_S7_S7_S7_S7_");
    __tsan_release(&eventQueue);
    return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

// QCoreApplication::postEvent(QObject *, QEvent *, int)
void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event, int priority)
{
    static const auto real =
        realFunction<void (*)(QObject *, QEvent *, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&eventQueue);
    real(receiver, event, priority);
}

// QObject::event, QWidget::event, QMainWindow::event: reached through the program's vtables.
bool _ZN7QObject5eventEP6QEvent(QObject *self, QEvent *e)
{
    static const auto real = realFunction<bool (*)(QObject *, QEvent *)>("_ZN7QObject5eventEP6QEvent");
    __tsan_acquire(&eventQueue);
    return real(self, e);
}

bool _ZN7QWidget5eventEP6QEvent(QWidget *self, QEvent *e)
{
    static const auto real = realFunction<bool (*)(QWidget *, QEvent *)>("_ZN7QWidget5eventEP6QEvent");
    __tsan_acquire(&eventQueue);
    return real(self, e);
}

bool _ZN11QMainWindow5eventEP6QEvent(QMainWindow *self, QEvent *e)
{
    static const auto real = realFunction<bool (*)(QMainWindow *, QEvent *)>("_ZN11QMainWindow5eventEP6QEvent");
    __tsan_acquire(&eventQueue);
    return real(self, e);
}

} // extern "C"
