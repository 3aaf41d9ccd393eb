#ifndef SORBENTINE_MEMORYBUDGET_H
#define SORBENTINE_MEMORYBUDGET_H

#include <QString>
#include <QtGlobal>

// What a run, a load or an export may still allocate, checked before it allocates: the
// smallest of the system's available memory (MemAvailable in /proc/meminfo), the room left
// under the address-space and data limits (RLIMIT_AS, RLIMIT_DATA) when they are set, and the
// room left under the memory limit of the process's control group (a container's limit, which
// MemAvailable does not show): memory.max less memory.current, or under the first version of
// control groups memory.limit_in_bytes less memory.usage_in_bytes. Any thread.
namespace MemoryBudget {

// Bytes that may still be allocated; -1 when nothing is known (no /proc, no limit).
qint64 availableBytes();

// True when `needed` bytes fit in what is available (or nothing is known), counting as
// available too the `freed` bytes that are let go before the allocation. Otherwise false, after
// the failure line "Not enough memory for <what>: <N> MB needed, <M> MB available".
bool enoughFor(qint64 needed, const QString &what, qint64 freed = 0);

// The refusal's message, in whole MB (rounded up for the need, down for what is available).
QString refusal(const QString &what, qint64 needed, qint64 available);

// For tests: availableBytes() answers `bytes` until called again with a negative value.
void setAvailableForTest(qint64 bytes);

// Room left under the control group's memory limit; -1 when no limit is set or none can be
// read. The group's folder is found through /proc/self/cgroup under /sys/fs/cgroup (the
// folder itself when the group's own is not there, as inside a container).
qint64 cgroupRoom();
// For tests: the folder taken for /sys/fs/cgroup, and the text taken for /proc/self/cgroup
// (empty: the real ones again).
void setCgroupForTest(const QString &root, const QByteArray &selfCgroup);

// Like enoughFor, but lets nothing through: a question about the whole of something that is
// then allocated piece by piece, each piece asking enoughFor (a stack of images before its
// first image is read).
bool enoughForAll(qint64 needed, const QString &what);

// While one of these is open, in any thread, enoughFor reads the figures once, at its first
// question, and answers the later ones from them less what it has let through since, so that a
// load of many images reads /proc once and not once per image. The scopes of loads that run at
// the same time share the figures and what each lets through. A question the figures would
// refuse is asked again of fresh ones, so that a refusal comes at the same point, with the same
// message, as without the scope, and memory let go in the meantime is seen.
class LoadScope
{
public:
    LoadScope();
    ~LoadScope();
    LoadScope(const LoadScope &) = delete;
    LoadScope &operator=(const LoadScope &) = delete;
};

} // namespace MemoryBudget

#endif
