#pragma once
// Spreads the per-file work of the synchronisation (stamps, copies, digests) over a few threads:
// the time of many small files goes to waiting for the file system, which serves several at once.

#include <functional>

namespace synchro {

/// Threads one step of one computer uses: the machine's cores, at least 2 and at most 8.
int workerThreads();

/// Calls work(i, thread) for every i of [0, count) from up to `threads` threads (the caller's among
/// them; `thread` in [0, threads) tells which, for what a thread keeps from item to item).
/// Each thread starts on its own stretch of consecutive items and goes through it in order, so that
/// the threads work in different folders (their creations and renames do not wait for one another
/// on a folder's lock); one that runs out takes the second half of the longest stretch left, so a
/// few large files at the end do not keep a single thread busy while the others wait.
void parallelStretches(int count, int threads, const std::function<void(int index, int thread)> &work);

} // namespace synchro
