// Preloaded into the thread tests of the ThreadSanitizer build (tools/tsan.sh): Qt is not built
// with the checker, and its mutex, wait condition and semaphore block through futexes that the
// checker does not see, so data handed over under a Qt lock would look unguarded. These
// wrappers take the place of Qt's exported functions for every caller outside Qt, call the real
// ones and tell the checker what they did: a lock acquires the object, an unlock releases it.
// The inline fast path of QBasicMutex works on the same address with atomics that the checker
// sees in the program's own code.
//
// Events: a queued call or posted event carries data from the thread that sends it to the one
// that receives it, through Qt's event queue. Every send from the program (a signal, an
// invokeMethod, a postEvent) releases one object, and so does every allocation Qt makes during
// the send (the event, the copies of the arguments) and every copy of an argument of one of the
// program's registered types. Every delivery acquires it: an event filter or the receiver's
// event() as the program's classes inherit it. What was written before a send, and the event
// itself, are so seen as written before whatever the delivery runs. One object for all events
// is coarser than the queue itself (it can hide a race between threads that both use events);
// it never reports one that is not there.
//
// Threads: a QThread's end is recorded after its function returned, and QThread::wait returns
// only after that record, so that what the thread did comes before what follows the wait.
//
// Calls inside Qt bind to Qt's own functions and are not seen here; the report filter
// (reportfilter.cpp) leaves out the reports whose accesses are both made inside Qt, glib or
// the C library.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMetaType>
#include <QObject>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sanitizer/tsan_interface.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

class QEvent;
class QWidget;
class QMainWindow;

namespace {

char eventQueue; // the object every send releases and every delivery acquires

// Sends under way on this thread (a send may run direct slots that send again).
__thread int sendDepth = 0;

struct Send
{
    Send()
    {
        ++sendDepth;
        __tsan_release(&eventQueue);
    }
    ~Send() { --sendDepth; }
    Send(const Send &) = delete;
    Send &operator=(const Send &) = delete;
};

// A functor's slot object handed to invokeMethodImpl, wrapped (see there).
class HandOffSlot : public QtPrivate::QSlotObjectBase
{
public:
    explicit HandOffSlot(QtPrivate::QSlotObjectBase *inner)
        : QSlotObjectBase(&impl)
        , inner(inner)
    {
    }

private:
    static void impl(int which, QSlotObjectBase *base, QObject *receiver, void **args, bool *ret)
    {
        auto *self = static_cast<HandOffSlot *>(base);
        switch (which) {
        case Destroy:
            __tsan_acquire(&eventQueue); // a dropped event: the slot object was made by the sender
            __tsan_acquire(self);
            self->inner->destroyIfLastRef();
            delete self;
            break;
        case Call:
            self->inner->call(receiver, args);
            __tsan_release(self);
            break;
        case Compare:
            *ret = self->inner->compare(args);
            break;
        default:
            break;
        }
    }

    QtPrivate::QSlotObjectBase *inner;
};

// Threads started and ended per argument of pthread_create (a QThread starts its thread with
// itself as the argument), under a lock the checker sees.
std::mutex threadMutex;

std::unordered_map<void *, std::pair<unsigned, unsigned>> &threadRuns() // started, ended
{
    // Made on first use: a thread may start before this library's static objects are made.
    static auto *runs = new std::unordered_map<void *, std::pair<unsigned, unsigned>>;
    return *runs;
}

struct ThreadRun
{
    void *(*start)(void *);
    void *arg;
};

void threadStarted(void *arg)
{
    std::lock_guard<std::mutex> lock(threadMutex);
    ++threadRuns()[arg].first;
}

void threadEnded(void *arg)
{
    std::lock_guard<std::mutex> lock(threadMutex);
    ++threadRuns()[arg].second;
}

void *runThread(void *p)
{
    const ThreadRun run = *static_cast<ThreadRun *>(p);
    delete static_cast<ThreadRun *>(p);
    void *result = run.start(run.arg);
    threadEnded(run.arg);
    return result;
}

// Waits until every thread started with arg has ended past its function (the waiting thread
// then holds, through the lock, everything those threads did).
void awaitThreadEnd(void *arg)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(threadMutex);
            const auto it = threadRuns().find(arg);
            if (it == threadRuns().end() || it->second.first == it->second.second)
                return;
        }
        sched_yield();
    }
}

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

// Wrappers of the constructor and destructor of a registered type (see registerNormalizedType
// below).
namespace {

using Destructor = void (*)(void *);
using Constructor = void *(*)(void *, const void *);

constexpr int typeSlots = 256; // far more types than the program registers
struct TypeSlot
{
    std::atomic<Destructor> destruct{nullptr};
    std::atomic<Constructor> construct{nullptr};
};
TypeSlot typeSlot[typeSlots];
std::mutex typeSlotMutex;
int typeSlotsUsed = 0;

template<int K>
void *constructThenRelease(void *where, const void *copy)
{
    void *made = typeSlot[K].construct.load(std::memory_order_acquire)(where, copy);
    __tsan_release(&eventQueue);
    return made;
}

template<int K>
void acquireThenDestruct(void *where)
{
    __tsan_acquire(&eventQueue);
    typeSlot[K].destruct.load(std::memory_order_acquire)(where);
}

template<int... K>
constexpr std::array<std::pair<Destructor, Constructor>, sizeof...(K)> makeWrappers(std::integer_sequence<int, K...>)
{
    return {{{&acquireThenDestruct<K>, &constructThenRelease<K>}...}};
}
const auto wrappers = makeWrappers(std::make_integer_sequence<int, typeSlots>());

// The wrappers of this pair of functions (the same pair, registered again, gets the same ones);
// the functions themselves when every slot is taken.
std::pair<Destructor, Constructor> wrapped(Destructor destruct, Constructor construct)
{
    std::lock_guard<std::mutex> lock(typeSlotMutex);
    for (int k = 0; k < typeSlotsUsed; ++k) {
        if (typeSlot[k].destruct.load(std::memory_order_relaxed) == destruct
            && typeSlot[k].construct.load(std::memory_order_relaxed) == construct)
            return wrappers[size_t(k)];
    }
    if (typeSlotsUsed == typeSlots) {
        std::fprintf(stderr, "tsan-qt-locks: more than %d types registered, the rest unwrapped\n", typeSlots);
        return {destruct, construct};
    }
    const int k = typeSlotsUsed++;
    typeSlot[k].destruct.store(destruct, std::memory_order_release);
    typeSlot[k].construct.store(construct, std::memory_order_release);
    return wrappers[size_t(k)];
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
    static const auto real
        = realFunction<bool (*)(void *, void *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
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
    Send send;
    real(sender, m, index, argv);
}

void _ZN11QMetaObject8activateEP7QObjectiPPv(QObject *sender, int index, void **argv)
{
    static const auto real = realFunction<void (*)(QObject *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    Send send;
    real(sender, index, argv);
}

void _ZN11QMetaObject8activateEP7QObjectiiPPv(QObject *sender, int offset, int local, void **argv)
{
    static const auto real =
        realFunction<void (*)(QObject *, int, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    Send send;
    real(sender, offset, local, argv);
}

// QMetaObject::invokeMethodImpl (the functor form) and invokeMethod (by name). The functor's slot
// object is called where the event is delivered and destroyed by whichever side drops it last
// (the sender's call returns after the post and drops its hold then); Qt counts the holds with
// atomics inside Qt, so the slot object is wrapped in one that releases after each call and
// acquires before the destruction.
bool _ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    static const auto real
        = realFunction<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
            "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    QtPrivate::QSlotObjectBase *handOff = new HandOffSlot(slot);
    Send send;
    return real(object, handOff, type, ret);
}

bool _ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_(
    QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
    QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
    QGenericArgument a6, QGenericArgument a7, QGenericArgument a8, QGenericArgument a9)
{
    using Fn = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                        QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto real = realFunction<Fn>("_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGener"
                                              "icReturnArgument16QGenericArgumentS7_S7_"
                                              "S7_S7_S7_S7_S7_S7_S7_");
    Send send;
    return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
}

// QCoreApplication::postEvent(QObject *, QEvent *, int)
void _ZN16QCoreApplication9postEventEP7QObjectP6QEventi(QObject *receiver, QEvent *event, int priority)
{
    static const auto real =
        realFunction<void (*)(QObject *, QEvent *, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    Send send;
    real(receiver, event, priority);
}

// operator new(size_t): Qt makes a queued call's event, and the copy of every argument, with it,
// after the send released the queue; a release after each allocation made during a send puts
// the allocation (which the checker counts as a write) before the delivery.
void *_Znwm(std::size_t size)
{
    static std::atomic<void *(*)(std::size_t)> real{nullptr};
    auto fn = real.load(std::memory_order_acquire);
    if (!fn) {
        fn = realFunction<void *(*)(std::size_t)>("_Znwm");
        real.store(fn, std::memory_order_release);
    }
    void *p = fn(size);
    if (sendDepth > 0)
        __tsan_release(&eventQueue);
    return p;
}

// QMetaType::registerNormalizedType(name, Destructor, Constructor, size, flags, metaObject): how
// qRegisterMetaType registers the program's own types. A queued call copies each argument of
// such a type into its event with the registered constructor, after the send released the
// queue above and before Qt posts the event; the copy is destroyed where the event is
// delivered (or dropped). The registered functions are replaced by ones that call them and then
// release the queue (construction), or first acquire it (destruction), so that the copy is
// seen as made before whatever reads or destroys it on the other thread.
int _ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject(
    const QByteArray &name, Destructor destruct, Constructor construct, int size, QMetaType::TypeFlags flags,
    const QMetaObject *metaObject)
{
    using Fn = int (*)(const QByteArray &, Destructor, Constructor, int, QMetaType::TypeFlags, const QMetaObject *);
    static const auto real = realFunction<Fn>(
        "_ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject");
    if (!destruct || !construct)
        return real(name, destruct, construct, size, flags, metaObject);
    const auto w = wrapped(destruct, construct);
    return real(name, w.first, w.second, size, flags, metaObject);
}

// QCoreApplicationPrivate::sendThroughApplicationEventFilters and sendThroughObjectEventFilters:
// the widgets library calls them for every event it delivers, before the receiver's event(), so
// that an event filter of the program reads the event after the acquire.
bool _ZN23QCoreApplicationPrivate34sendThroughApplicationEventFiltersEP7QObjectP6QEvent(QObject *receiver, QEvent *e)
{
    static const auto real = realFunction<bool (*)(QObject *, QEvent *)>(
        "_ZN23QCoreApplicationPrivate34sendThroughApplicationEventFiltersEP7QObjectP6QEvent");
    __tsan_acquire(&eventQueue);
    return real(receiver, e);
}

bool _ZN23QCoreApplicationPrivate29sendThroughObjectEventFiltersEP7QObjectP6QEvent(QObject *receiver, QEvent *e)
{
    static const auto real = realFunction<bool (*)(QObject *, QEvent *)>(
        "_ZN23QCoreApplicationPrivate29sendThroughObjectEventFiltersEP7QObjectP6QEvent");
    __tsan_acquire(&eventQueue);
    return real(receiver, e);
}

// pthread_create, as QThread::start calls it: the thread's function is wrapped so that the end
// of the thread is recorded under a lock the checker sees. QThread::wait(QDeadlineTimer) and
// wait(unsigned long): Qt wakes the waiter from inside the ending thread, just before its
// function returns; once the wait says the thread ended, the wrapper waits for that record, so
// that everything the thread did is seen as done before what follows the wait (deleting the
// thread's objects).
int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    static const auto real =
        realFunction<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>("pthread_create");
    auto *run = new ThreadRun{start, arg};
    threadStarted(arg);
    const int rc = real(thread, attr, &runThread, run);
    if (rc != 0) {
        threadEnded(arg);
        delete run;
    }
    return rc;
}

// QThread::quit() and exit(int): a message to the thread, like an event: what the thread runs
// after its event loop (deleting its objects later) comes after what was done before the quit.
void _ZN7QThread4quitEv(void *self)
{
    static const auto real = realFunction<void (*)(void *)>("_ZN7QThread4quitEv");
    Send send;
    real(self);
}

void _ZN7QThread4exitEi(void *self, int returnCode)
{
    static const auto real = realFunction<void (*)(void *, int)>("_ZN7QThread4exitEi");
    Send send;
    real(self, returnCode);
}

bool _ZN7QThread4waitE14QDeadlineTimer(void *self, QDeadlineTimer deadline)
{
    static const auto real = realFunction<bool (*)(void *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(self, deadline);
    if (ended)
        awaitThreadEnd(self);
    return ended;
}

bool _ZN7QThread4waitEm(void *self, unsigned long time)
{
    static const auto real = realFunction<bool (*)(void *, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = real(self, time);
    if (ended)
        awaitThreadEnd(self);
    return ended;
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
