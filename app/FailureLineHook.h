#ifndef SORBENTINE_FAILURELINEHOOK_H
#define SORBENTINE_FAILURELINEHOOK_H

#include <functional>

// A hook of the calling thread, run there once before the next failure line it writes
// (logFailure) and then dropped; an empty one drops the hook set before. A loader that hands an
// image over only once the next file is read hands it over first, so that the line still
// follows it.
void beforeNextFailureLine(std::function<void()> hook);
// Runs and drops that hook now, before lines that do not go through logFailure.
void runBeforeNextFailureLine();

#endif
