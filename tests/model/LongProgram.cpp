// A program for the tests that start one (the agent's remote program, the campaign's DD partner)
// and runs on Linux and Windows alike: it prints the arguments after its first on one line, as a
// shell's echo would, then stays up for the seconds its first argument gives (30 without one)
// until it is closed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char *argv[])
{
    if (argc > 2) {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY); // "\n" as echo writes it
#endif
        for (int i = 2; i < argc; ++i)
            std::printf(i + 1 < argc ? "%s " : "%s\n", argv[i]);
        std::fflush(stdout);
    }
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 30;
    std::this_thread::sleep_for(std::chrono::seconds(seconds > 0 ? seconds : 30));
    return 0;
}
