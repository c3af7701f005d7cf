/*
 * Wraps dynamic loading and path building behind one interface, with a Windows and a POSIX half
 * chosen at compile time. Both halves must offer the same functions and treat failure alike: open
 * returns false with a reason, and symbol gives null when nothing is loaded. A handle is not
 * closed here, so symbols obtained from it stay valid.
 */
#include "platform/launcher/LibraryLoader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <vector>

namespace launcher {

#if defined(_WIN32)

bool Library::open(const std::string &path, std::string *error)
{
    m_handle = reinterpret_cast<void *>(LoadLibraryA(path.c_str()));
    if (!m_handle && error)
        *error = "error " + std::to_string(GetLastError());
    return m_handle != nullptr;
}

void *Library::symbol(const char *name) const
{
    return m_handle ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(m_handle), name)) : nullptr;
}

std::string executableDirectory()
{
    // 32768 characters hold the longest path Windows allows. On failure n is 0, the path is empty
    // and the result is ".".
    std::vector<char> buf(32768);
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), DWORD(buf.size()));
    std::string path(buf.data(), n);
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string libraryFileName(const std::string &name)
{
    return name + ".dll";
}

std::string resolvePath(const std::string &dir, const std::string &path)
{
    // Counts as absolute: a drive prefix such as "C:", or a leading separator, which includes
    // network paths.
    const bool absolute = (path.size() > 1 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
    std::string resolved = absolute || dir.empty() ? path : dir + "\\" + path;
    // One kind of separator in what the log shows and LoadLibrary gets.
    for (char &c : resolved)
        if (c == '/')
            c = '\\';
    return resolved;
}

#else

bool Library::open(const std::string &path, std::string *error)
{
    // RTLD_NOW makes a missing symbol fail here instead of at its first call; RTLD_LOCAL keeps one
    // plug-in's symbols from resolving another's.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle && error) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char *why = dlerror();
        *error = why ? why : "unknown error";
    }
    return m_handle != nullptr;
}

void *Library::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

std::string executableDirectory()
{
    std::vector<char> buf(PATH_MAX + 1);
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return ".";
    std::string path(buf.data(), std::size_t(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string libraryFileName(const std::string &name)
{
    return "lib" + name + ".so";
}

std::string resolvePath(const std::string &dir, const std::string &path)
{
    // The whole "||" test is the condition: "/a/b.so" stays, "b.so" with dir "/opt" gives
    // "/opt/b.so".
    return (!path.empty() && path[0] == '/') || dir.empty() ? path : dir + "/" + path;
}

#endif

} // namespace launcher
