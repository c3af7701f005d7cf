#pragma once
// How many more files and sockets this process may open, the agent's measure of when to stop
// accepting clients: every client holds one, and starting a program needs several.

namespace descriptors {

/// Descriptors still free under the process's limit; -1 where the system sets no small limit of
/// its own (Windows handles) or it cannot be told.
int freeCount();

} // namespace descriptors
