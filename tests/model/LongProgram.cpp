// A remote program for the agent tests that runs on Linux and Windows alike: it stays up for the
// seconds its first argument gives (30 without one), whatever else the command line holds, until
// it is closed.
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char *argv[])
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 30;
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 30));
    return 0;
}
