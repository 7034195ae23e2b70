#include "platform/nand/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace nand {

namespace {

std::string errno_text() { return std::strerror(errno); }

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// False with errno set on a failed write.
bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return false;
        if (w == 0) {
            errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The standard output or error when `st` is the very file it writes to
// (/dev/stdout with the console sent to a file): written there, where it
// stands, so neither the console's lines nor the output are lost.
int own_stream(const struct stat& st) {
    for (int fd : {1, 2}) {
        struct stat s;
        if (::fstat(fd, &s) == 0 && s.st_dev == st.st_dev && s.st_ino == st.st_ino) return fd;
    }
    return -1;
}

}  // namespace

TempFile::TempFile(const std::string& final_path) : final_(final_path), tmp_(final_path + ".tmp") {
    // A leftover may be a link planted to redirect the write: drop the name.
    if (::unlink(tmp_.c_str()) != 0 && errno != ENOENT)
        fail("cannot remove the leftover " + tmp_ + ": " + errno_text());
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("cannot create " + tmp_ + ": " + errno_text());
    created_ = true;
}

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !renamed_) ::unlink(tmp_.c_str());
}

void TempFile::write(const uint8_t* p, size_t n) {
    if (!write_all(fd_, p, n)) fail("cannot write " + tmp_ + ": " + errno_text());
}

void TempFile::close() {
    if (::fsync(fd_) != 0) fail("cannot write " + tmp_ + ": " + errno_text());
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot write " + tmp_ + ": " + errno_text());
}

void TempFile::commit() {
    if (::rename(tmp_.c_str(), final_.c_str()) != 0)
        fail("cannot rename " + tmp_ + " to " + final_ + ": " + errno_text());
    renamed_ = true;
}

bool write_output(const std::string& path, const void* data, size_t size, std::string& error) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    try {
        struct stat lst, st;
        const bool exists = ::lstat(path.c_str(), &lst) == 0;
        const bool link = exists && S_ISLNK(lst.st_mode);
        const bool target = exists && ::stat(path.c_str(), &st) == 0;
        std::string replace;  // the regular file to replace whole, if any
        if (!exists) {
            replace = path;
        } else if (target && S_ISREG(st.st_mode)) {
            const int fd = own_stream(st);
            if (fd >= 0) {
                std::fflush(fd == 1 ? stdout : stderr);
                if (!write_all(fd, bytes, size)) fail(errno_text());
                return true;
            }
            replace = path;
            if (link) {
                char real[PATH_MAX];
                if (!::realpath(path.c_str(), real)) fail("cannot follow the link: " + errno_text());
                replace = real;
            }
        }
        if (!replace.empty()) {
            TempFile t(replace);
            t.write(bytes, size);
            t.close();
            t.commit();
            return true;
        }
        // A FIFO, a device or a link to nowhere: written where it is, never
        // replaced.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (target ? 0 : O_CREAT | O_TRUNC), 0666);
        if (fd < 0) fail(errno_text());
        const bool ok = write_all(fd, bytes, size);
        const int e = errno;
        if (::close(fd) != 0 && ok) fail(errno_text());
        errno = e;
        if (!ok) fail(errno_text());
        return true;
    } catch (const std::runtime_error& e) {
        error = "cannot write " + path + ": " + e.what();
        return false;
    }
}

}  // namespace nand
