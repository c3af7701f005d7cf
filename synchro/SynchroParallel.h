#pragma once
// Spreads the per-file work of the synchronisation (stamps, copies, digests) over a few threads:
// the time of many small files goes to waiting for the file system, which serves several at once.

#include <functional>

namespace synchro {

/// Threads one step of one computer uses: the machine's cores, at least 2 and at most 8.
int workerThreads();

/// Calls work(begin, end) for consecutive blocks of [0, count) of `blockSize` items, from up to
/// `threads` threads (the caller's among them) that take the blocks in order; returns when all are
/// done. `work` must be safe to call from several threads at once for different blocks.
void parallelBlocks(int count, int blockSize, int threads, const std::function<void(int begin, int end)> &work);

} // namespace synchro
