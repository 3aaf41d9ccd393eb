// The report filter of tsan-qt-locks, built without the checker's instrumentation: the checker
// calls it while it holds its own locks, so it may neither access instrumented memory nor call
// an intercepted function (the C library's string functions among them).
//
// Qt's locks inside Qt (its event queues, its thread pool, the file dialogs' gatherer threads,
// its connection lists) are invisible to the checker, so that two accesses that Qt orders
// itself look like a race. A report whose two accesses are both made inside Qt, glib or the C
// library is left out: the innermost frame of each access, past the checker's interceptors (a
// memmove or a free that Qt calls) and the wrappers of this library (which only pass calls on),
// lies in one of them. Every report with an access made by the program's own code is printed,
// and so is every report whose access stacks the checker could not restore.
// SORBENTINE_TSAN_KEEP_ALL=1 keeps them all (tests/tsan/classify.py sorts them).

#include <atomic>
#include <cstdio>
#include <cstdlib>

extern "C" {
int __tsan_get_report_data(void *report, const char **description, int *count, int *stackCount, int *mopCount,
                           int *locCount, int *mutexCount, int *threadCount, int *uniqueTidCount, void **sleepTrace,
                           unsigned long traceSize);
int __tsan_get_report_mop(void *report, unsigned long idx, int *tid, void **addr, int *size, int *write,
                          int *atomic, void **trace, unsigned long traceSize);
int __sanitizer_get_module_and_offset_for_pc(void *pc, char *moduleName, unsigned long moduleNameLen,
                                             void **pcOffset);
}

namespace {

std::atomic<int> leftOut{0};
bool keepAll = false;

bool same(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool startsWith(const char *text, const char *prefix)
{
    while (*prefix && *text == *prefix) {
        ++text;
        ++prefix;
    }
    return !*prefix;
}

// The file name of the module that holds pc ("" when the checker knows none).
const char *moduleOf(void *pc, char *path, unsigned long size)
{
    void *offset = nullptr;
    if (!__sanitizer_get_module_and_offset_for_pc(pc, path, size, &offset))
        path[0] = 0;
    const char *name = path;
    for (const char *c = path; *c; ++c) {
        if (*c == '/')
            name = c + 1;
    }
    return name;
}

// Whether the access numbered idx of the report was made inside Qt, glib or the C library.
bool madeInLibrary(void *report, int idx)
{
    void *trace[64] = {};
    int tid = 0, size = 0, write = 0, atomic = 0;
    void *addr = nullptr;
    if (!__tsan_get_report_mop(report, (unsigned long)idx, &tid, &addr, &size, &write, &atomic, trace, 64))
        return false;
    for (void *pc : trace) {
        if (!pc)
            return false; // nothing past the interceptors: not known to be a library's
        char path[512];
        const char *module = moduleOf(pc, path, sizeof path);
        if (startsWith(module, "libtsan.so") || startsWith(module, "libtsan-qt-locks.so"))
            continue;
        return startsWith(module, "libQt5") || startsWith(module, "libglib-2.0.so") || startsWith(module, "libc.so")
               || startsWith(module, "ld-linux");
    }
    return false;
}

struct Setup
{
    Setup()
    {
        const char *v = std::getenv("SORBENTINE_TSAN_KEEP_ALL");
        keepAll = v && *v && !same(v, "0");
    }
    ~Setup()
    {
        if (const int n = leftOut.load())
            std::fprintf(stderr,
                         "tsan-qt-locks: %d reports with both accesses inside Qt, glib or the C library left out\n", n);
    }
} setup;

} // namespace

namespace __tsan {
struct ReportDesc;

// Called by the checker for every report before it is printed; true leaves it out.
bool OnReport(const ReportDesc *rep, bool suppressed)
{
    if (suppressed || keepAll)
        return suppressed;
    void *report = const_cast<ReportDesc *>(rep);
    const char *description = nullptr;
    int count = 0, stacks = 0, mops = 0, locs = 0, mutexes = 0, threads = 0, tids = 0;
    void *sleep[1] = {};
    if (!__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locs, &mutexes, &threads, &tids, sleep,
                                1)
        || !description || !same(description, "data-race") || mops < 2)
        return false;
    for (int k = 0; k < mops; ++k) {
        if (!madeInLibrary(report, k))
            return false;
    }
    leftOut.fetch_add(1, std::memory_order_relaxed);
    return true;
}
} // namespace __tsan
