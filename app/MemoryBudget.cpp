#include "app/MemoryBudget.h"

#include "app/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/resource.h>

#include <atomic>
#include <limits>
#include <mutex>

namespace {

std::atomic<qint64> fakeAvailable {-1};

constexpr qint64 MB = 1024 * 1024;

// The value of a "Name:   1234 kB" line of a /proc file, in bytes; -1 when it is not there.
qint64 procKiloBytes(const char *file, const QByteArray &name)
{
    QFile f(QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A /proc file reports a size of 0, so it is read to its end in one go rather than line by
    // line up to its "end".
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith(name))
            continue;
        const QByteArray rest = line.mid(name.size()).trimmed();
        const int space = rest.indexOf(' ');
        bool ok = false;
        const qint64 kB = (space < 0 ? rest : rest.left(space)).toLongLong(&ok);
        return ok && kB >= 0 ? kB * 1024 : -1;
    }
    return -1;
}

// Room left under a resource limit whose use the /proc/self/status line `used` gives; -1 when
// the limit is not set.
qint64 roomUnderLimit(int resource, const QByteArray &used)
{
    rlimit lim {};
    if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return -1;
    const qint64 limit = lim.rlim_cur > rlim_t(std::numeric_limits<qint64>::max())
                             ? std::numeric_limits<qint64>::max()
                             : qint64(lim.rlim_cur);
    const qint64 inUse = qMax<qint64>(0, procKiloBytes("/proc/self/status", used));
    return qMax<qint64>(0, limit - inUse);
}

// The control groups' files, replaced by tests.
struct CgroupFiles
{
    std::mutex lock;
    QString root = QStringLiteral("/sys/fs/cgroup");
    QByteArray self; // the text of /proc/self/cgroup; empty: read the real one
};

CgroupFiles &cgroupFiles()
{
    static CgroupFiles c;
    return c;
}

// The number a control-group file holds (its first word); -1 when the file cannot be read,
// holds "max", or holds no number. A limit at or above 2^62 is the first version's "no limit".
qint64 cgroupNumber(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.read(64).trimmed();
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok && v >= 0 && v < (qint64(1) << 62) ? v : -1;
}

// The room under the limit in `dir`: the limit less the usage, 0 when the usage is above it;
// -1 when the folder sets no limit.
qint64 roomIn(const QString &dir, const char *limitFile, const char *usageFile)
{
    const qint64 limit = cgroupNumber(dir + QLatin1Char('/') + QLatin1String(limitFile));
    if (limit < 0)
        return -1;
    const qint64 usage = qMax<qint64>(0, cgroupNumber(dir + QLatin1Char('/') + QLatin1String(usageFile)));
    return qMax<qint64>(0, limit - usage);
}

// The smallest room under the limits of `dir` and of the folders above it up to `top`.
qint64 roomUpTo(const QString &top, QString dir, const char *limitFile, const char *usageFile)
{
    qint64 best = -1;
    for (;;) {
        const qint64 room = roomIn(dir, limitFile, usageFile);
        if (room >= 0 && (best < 0 || room < best))
            best = room;
        if (dir.size() <= top.size())
            return best;
        dir = QFileInfo(dir).path();
    }
}

void takeSmaller(qint64 &best, qint64 v)
{
    if (v >= 0 && (best < 0 || v < best))
        best = v;
}

// The figures of the open load scopes: read at the first question, less what was let through.
struct Scopes
{
    std::mutex lock;
    int open = 0;
    bool read = false;   // figure holds a reading
    qint64 figure = -1;  // availableBytes() as read; -1 when nothing is known
    qint64 granted = 0;  // let through since it was read, less what was let go for it
};

Scopes &scopes()
{
    static Scopes s;
    return s;
}

} // namespace

namespace MemoryBudget {

qint64 availableBytes()
{
    const qint64 fake = fakeAvailable.load();
    if (fake >= 0)
        return fake;
    qint64 best = -1;
    takeSmaller(best, procKiloBytes("/proc/meminfo", QByteArrayLiteral("MemAvailable:")));
    takeSmaller(best, roomUnderLimit(RLIMIT_AS, QByteArrayLiteral("VmSize:")));
    takeSmaller(best, roomUnderLimit(RLIMIT_DATA, QByteArrayLiteral("VmData:")));
    takeSmaller(best, cgroupRoom());
    return best;
}

qint64 cgroupRoom()
{
    QString root;
    QByteArray self;
    {
        CgroupFiles &c = cgroupFiles();
        std::lock_guard<std::mutex> lock(c.lock);
        root = c.root;
        self = c.self;
    }
    if (self.isEmpty()) {
        QFile f(QStringLiteral("/proc/self/cgroup"));
        if (f.open(QIODevice::ReadOnly))
            self = f.read(64 * 1024);
    }
    // "0::/path" names the group of the unified hierarchy, "N:memory:/path" (or a list of
    // controllers with memory among them) that of the first version's memory controller.
    QString unified;
    QString v1;
    for (const QByteArray &line : self.split('\n')) {
        const int a = line.indexOf(':');
        const int b = a < 0 ? -1 : line.indexOf(':', a + 1);
        if (b < 0)
            continue;
        const QByteArray controllers = line.mid(a + 1, b - a - 1);
        // ".." or "." would lead out of the folder: such a path is not followed.
        const QString path = QDir::cleanPath(QString::fromUtf8(line.mid(b + 1)));
        if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("..")))
            continue;
        if (line.left(a) == "0" && controllers.isEmpty())
            unified = path;
        else if (controllers.split(',').contains("memory"))
            v1 = path;
    }
    auto within = [](const QString &top, const QString &path) {
        const QString dir = path == QLatin1String("/") ? top : top + path;
        return QFileInfo(dir).isDir() ? dir : top;
    };
    qint64 best = -1;
    if (QFileInfo::exists(root + QStringLiteral("/cgroup.controllers"))) {
        takeSmaller(best, roomUpTo(root, within(root, unified), "memory.max", "memory.current"));
    } else {
        const QString top = root + QStringLiteral("/memory");
        takeSmaller(best, roomUpTo(top, within(top, v1), "memory.limit_in_bytes", "memory.usage_in_bytes"));
    }
    return best;
}

void setCgroupForTest(const QString &root, const QByteArray &selfCgroup)
{
    CgroupFiles &c = cgroupFiles();
    std::lock_guard<std::mutex> lock(c.lock);
    c.root = root.isEmpty() ? QStringLiteral("/sys/fs/cgroup") : root;
    c.self = selfCgroup;
}

QString refusal(const QString &what, qint64 needed, qint64 available)
{
    const qint64 neededMB = (qMax<qint64>(needed, 0) + MB - 1) / MB;
    const qint64 availableMB = qMax<qint64>(available, 0) / MB;
    return QCoreApplication::translate("MemoryBudget", "Not enough memory for %1: %2 MB needed, %3 MB available")
        .arg(what, QString::number(neededMB), QString::number(availableMB));
}

bool enoughFor(qint64 needed, const QString &what, qint64 freed)
{
    freed = qMax<qint64>(freed, 0);
    auto fits = [&](qint64 figure, qint64 granted, qint64 &available) {
        available = figure < 0 ? -1 : figure - granted + freed;
        return available < 0 || needed <= available;
    };
    qint64 available = -1;
    {
        Scopes &s = scopes();
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.open > 0) {
            if (!s.read || !fits(s.figure, s.granted, available)) {
                s.figure = availableBytes();
                s.granted = 0;
                s.read = true;
            }
            if (fits(s.figure, s.granted, available)) {
                s.granted += needed - freed;
                return true;
            }
        } else if (fits(availableBytes(), 0, available)) {
            return true;
        }
    }
    logFailure(refusal(what, needed, available));
    return false;
}

bool enoughForAll(qint64 needed, const QString &what)
{
    qint64 figure = -1;
    qint64 granted = 0;
    {
        Scopes &s = scopes();
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.open > 0 && s.read) {
            figure = s.figure;
            granted = s.granted;
        }
    }
    if (figure < 0 || needed > figure - granted) {
        // Asked of fresh figures, as enoughFor does before it refuses.
        figure = availableBytes();
        granted = 0;
    }
    const qint64 available = figure < 0 ? -1 : figure - granted;
    if (available < 0 || needed <= available)
        return true;
    logFailure(refusal(what, needed, available));
    return false;
}

void setAvailableForTest(qint64 bytes)
{
    fakeAvailable = bytes < 0 ? -1 : bytes;
}

LoadScope::LoadScope()
{
    Scopes &s = scopes();
    std::lock_guard<std::mutex> lock(s.lock);
    ++s.open;
}

LoadScope::~LoadScope()
{
    Scopes &s = scopes();
    std::lock_guard<std::mutex> lock(s.lock);
    if (--s.open == 0) {
        s.read = false;
        s.figure = -1;
        s.granted = 0;
    }
}

} // namespace MemoryBudget
