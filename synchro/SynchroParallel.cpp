#include "synchro/SynchroParallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace synchro {

int workerThreads()
{
    return std::clamp(QThread::idealThreadCount(), 2, 8);
}

void parallelBlocks(int count, int blockSize, int threads, const std::function<void(int, int)> &work)
{
    if (count <= 0)
        return;
    blockSize = std::max(blockSize, 1);
    const int blocks = (count + blockSize - 1) / blockSize;
    threads = std::clamp(threads, 1, blocks);
    std::atomic<int> next{0};
    const auto body = [&] {
        for (;;) {
            const int block = next.fetch_add(1);
            if (block >= blocks)
                return;
            const int begin = block * blockSize;
            work(begin, std::min(count, begin + blockSize));
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(body);
    body();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace synchro
