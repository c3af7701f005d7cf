// The checksum step's same-work reference: what a small tool does that writes one checksum file
// per input as the step must. For every path of a list (each ended by a '\0'): the raw SHA-256 of
// the file's content written to path + ".hash" through a temporary file beside it and a rename.
//   hash_files <list file>
// Exits 0 when every file was read and every checksum file written whole; 1 otherwise (the first
// failure on stderr). Plain C++ and libcrypto: fair.py runs several at once, each a whole process.

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool fail(const std::string &what, const std::string &path)
{
    std::fprintf(stderr, "hash_files: %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
    return false;
}

/// Adds the file `fd` to the digest, a block at a time, to its end.
bool digestAll(int fd, std::vector<char> &block, EVP_MD_CTX *ctx)
{
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (EVP_DigestUpdate(ctx, block.data(), size_t(got)) != 1)
            return false;
    }
}

bool writeAll(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= size_t(put);
    }
    return true;
}

bool hashOne(const std::string &path, std::vector<char> &block, EVP_MD_CTX *ctx)
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail("open", path);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool read = EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 && digestAll(in, block, ctx)
        && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    ::close(in);
    if (!read)
        return fail("read", path);
    const size_t slash = path.rfind('/');
    const std::string final = path + ".hash";
    const std::string temporary = path.substr(0, slash + 1) + ".~" + path.substr(slash + 1) + ".hash";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return fail("create", temporary);
    const bool written = writeAll(out, digest, length);
    const bool closed = ::close(out) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), final.c_str()) != 0) {
        fail("write", final);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hash_files <list of paths, each ended by a NUL>\n");
        return 2;
    }
    std::FILE *list = std::fopen(argv[1], "rb");
    if (!list) {
        fail("open", argv[1]);
        return 1;
    }
    std::vector<char> block(256 << 10); // the block the checksum step reads
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    std::string path;
    bool ok = ctx != nullptr;
    for (int c; ok && (c = std::fgetc(list)) != EOF;) {
        if (c != '\0') {
            path.push_back(char(c));
            continue;
        }
        ok = hashOne(path, block, ctx);
        path.clear();
    }
    ok = ok && !std::ferror(list);
    std::fclose(list);
    EVP_MD_CTX_free(ctx);
    return ok ? 0 : 1;
}
