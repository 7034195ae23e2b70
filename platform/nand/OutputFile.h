// Writing files the job leaves behind, so that a stop at any moment leaves
// the previous contents whole and no leftover name can redirect a write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nand {

// A new file under PATH.tmp that replaces PATH on commit(). A leftover of
// that name (a file, a link, a hard link to anything) is removed first, never
// opened; the new one is created exclusively and never through a link.
// Dropped without commit(), it is removed. Throws std::runtime_error naming
// the file.
class TempFile {
public:
    explicit TempFile(const std::string& final_path);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const uint8_t* p, size_t n);
    // Flushes to the disk and closes; the rename comes with commit().
    void close();
    void commit();
    const std::string& name() const { return tmp_; }

private:
    std::string final_, tmp_;
    int fd_ = -1;
    bool created_ = false;
    bool renamed_ = false;
};

// Writes an output file whole. A missing or regular file is replaced through
// a TempFile; a link writes its target and stays a link; anything else that
// exists (a FIFO, a character device), or the file the standard output or
// error writes to, is written in place, never replaced.
// False with `error` (naming the path) when it cannot be written.
bool write_output(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace nand
