#pragma once
// The launcher's one platform layer for loading plug-in libraries and finding its own folder.
// Libraries stay loaded until the process ends: plug-ins may leave threads behind after Release.

#include <string>

namespace launcher {

class Library {
public:
    Library() = default;
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    /// Loads the library at path, resolving every symbol now; on failure error says why.
    bool open(const std::string &path, std::string *error);
    bool isOpen() const { return m_handle != nullptr; }
    /// An exported symbol, or null.
    void *symbol(const char *name) const;

    template <class Fn>
    Fn function(const char *name) const
    {
        return reinterpret_cast<Fn>(symbol(name));
    }

private:
    void *m_handle = nullptr;
};

/// The folder of the running program, without a trailing separator.
std::string executableDirectory();

/// The platform's file name of library "name": "libname.so" on Linux, "name.dll" on Windows.
std::string libraryFileName(const std::string &name);

/// path joined to dir unless it is absolute.
std::string resolvePath(const std::string &dir, const std::string &path);

} // namespace launcher
