#ifndef SORBENTINE_PIXELMEMORY_H
#define SORBENTINE_PIXELMEMORY_H

#include <cstddef>

// Memory for the pixels of an image. A stack of images is mostly memory that the process has
// never touched, and on a virtual machine the first touch of every 4 KiB page is expensive:
// large blocks come straight from the kernel, 2 MiB aligned and backed by huge pages where
// they fill one, and go back to it when freed. Small blocks come from the heap.
// A block may be allocated in one thread and released in another.
namespace PixelMemory {

// Aligned for any pixel type; null when bytes is 0 or the memory cannot be had. The contents
// are unspecified.
unsigned char *allocate(size_t bytes);
// p and bytes as they were allocated; a null p is ignored.
void release(unsigned char *p, size_t bytes);
// Asks for the pages of bytes [offset, offset + length) of a block from allocate (block and
// blockBytes as allocated) to be made present now, in one go, rather than one fault at a time
// while they are written. Only a hint; nothing for blocks from the heap.
void prefault(unsigned char *block, size_t blockBytes, size_t offset, size_t length);

} // namespace PixelMemory

#endif
