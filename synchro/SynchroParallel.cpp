#include "synchro/SynchroParallel.h"

#include <QThread>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace synchro {

int workerThreads()
{
    return std::clamp(QThread::idealThreadCount(), 2, 8);
}

namespace {

/// The items [next, end) a thread has still to do; its lock is held only to take one or to split.
struct Stretch {
    std::mutex lock;
    int next = 0;
    int end = 0;
};

} // namespace

void parallelStretches(int count, int threads, const std::function<void(int, int)> &work)
{
    if (count <= 0)
        return;
    threads = std::clamp(threads, 1, count);
    std::vector<Stretch> stretches(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        stretches[size_t(t)].next = int(qint64(count) * t / threads);
        stretches[size_t(t)].end = int(qint64(count) * (t + 1) / threads);
    }
    const auto take = [&](int t) -> int {
        Stretch &own = stretches[size_t(t)];
        std::lock_guard<std::mutex> lock(own.lock);
        return own.next < own.end ? own.next++ : -1;
    };
    // The longest stretch left loses its second half to thread t; false when nothing is left.
    const auto steal = [&](int t) -> bool {
        for (;;) {
            int longest = -1;
            int longestLeft = 0;
            for (int s = 0; s < threads; ++s) {
                Stretch &other = stretches[size_t(s)];
                std::lock_guard<std::mutex> lock(other.lock);
                if (other.end - other.next > longestLeft) {
                    longestLeft = other.end - other.next;
                    longest = s;
                }
            }
            if (longest < 0)
                return false;
            Stretch &victim = stretches[size_t(longest)];
            int begin = 0;
            int end = 0;
            {
                std::lock_guard<std::mutex> lock(victim.lock);
                const int left = victim.end - victim.next;
                if (left <= 0)
                    continue; // taken meanwhile: look again
                // Its owner keeps the item it would take next unless that is the last one.
                begin = left == 1 ? victim.next : victim.next + (left + 1) / 2;
                end = victim.end;
                victim.end = begin;
            }
            Stretch &own = stretches[size_t(t)];
            std::lock_guard<std::mutex> lock(own.lock);
            own.next = begin;
            own.end = end;
            return true;
        }
    };
    const auto body = [&](int t) {
        for (;;) {
            const int item = take(t);
            if (item >= 0)
                work(item, t);
            else if (!steal(t))
                return;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(body, t);
    body(0);
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace synchro
