#include "image/PixelMemory.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

// Under AddressSanitizer every block comes from the heap, where overruns and leaks are seen.
#if defined(__SANITIZE_ADDRESS__)
#define SORBENTINE_PIXELS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORBENTINE_PIXELS_SANITIZED 1
#endif
#endif

#if (defined(__unix__) || defined(__APPLE__)) && !defined(SORBENTINE_PIXELS_SANITIZED)
#include <sys/mman.h>
#include <unistd.h>
#define SORBENTINE_PIXELS_MAPPED 1
#endif

namespace {
#ifdef SORBENTINE_PIXELS_MAPPED
// Below this a mapping of its own costs more than it saves, and would round small images up
// to whole pages.
constexpr size_t mappedFrom = size_t(256) << 10;
constexpr size_t hugePage = size_t(2) << 20;

bool isMapped(size_t bytes)
{
    return bytes >= mappedFrom;
}

size_t pageSize()
{
    static const size_t size = size_t(sysconf(_SC_PAGESIZE));
    return size;
}

// n rounded up to a multiple of the power of two to; 0 when that overflows.
size_t roundUp(size_t n, size_t to)
{
    return n > std::numeric_limits<size_t>::max() - (to - 1) ? 0 : (n + to - 1) & ~(to - 1);
}

unsigned char *fromKernel(size_t bytes)
{
    const size_t length = roundUp(bytes, pageSize());
    if (length == 0)
        return nullptr;
    // Huge pages need a 2 MiB aligned start: reserve enough to find one, then hand back both
    // ends so the mapping is exactly the block and no partial huge page can be filled.
    const size_t slack = length >= hugePage ? hugePage - pageSize() : 0;
    if (length > std::numeric_limits<size_t>::max() - slack)
        return nullptr;
    const size_t reserved = length + slack;
    void *r = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (r == MAP_FAILED)
        return nullptr;
    auto *base = static_cast<unsigned char *>(r);
    if (slack == 0)
        return base;
    const size_t head = roundUp(uintptr_t(base), hugePage) - uintptr_t(base);
    if (head > 0)
        munmap(base, head);
    const size_t tail = reserved - head - length;
    if (tail > 0)
        munmap(base + head + length, tail);
#ifdef MADV_HUGEPAGE
    madvise(base + head, length, MADV_HUGEPAGE);
#endif
    return base + head;
}
#endif
} // namespace

namespace PixelMemory {

unsigned char *allocate(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
#ifdef SORBENTINE_PIXELS_MAPPED
    if (isMapped(bytes))
        return fromKernel(bytes);
#endif
    return static_cast<unsigned char *>(std::malloc(bytes));
}

void release(unsigned char *p, size_t bytes)
{
    if (!p)
        return;
#ifdef SORBENTINE_PIXELS_MAPPED
    if (isMapped(bytes)) {
        munmap(p, roundUp(bytes, pageSize()));
        return;
    }
#else
    (void)bytes;
#endif
    std::free(p);
}

void prefault(unsigned char *block, size_t blockBytes, size_t offset, size_t length)
{
#if defined(SORBENTINE_PIXELS_MAPPED) && defined(MADV_POPULATE_WRITE)
    if (!block || !isMapped(blockBytes) || offset >= blockBytes || length == 0)
        return;
    const size_t end = length > blockBytes - offset ? blockBytes : offset + length;
    const size_t first = offset & ~(pageSize() - 1);
    // Kernels before 5.14 refuse the advice; the pages then come one fault at a time.
    madvise(block + first, roundUp(end, pageSize()) - first, MADV_POPULATE_WRITE);
#else
    (void)block, (void)blockBytes, (void)offset, (void)length;
#endif
}

} // namespace PixelMemory
