// sleeper N: a program the control agent starts in tests on Windows, where no "sleep" or "true" is
// at hand. Waits N seconds (0: ends at once) and exits 0.
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 0));
    return 0;
}
