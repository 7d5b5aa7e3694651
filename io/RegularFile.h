// Opening input files safely: every reader of the program (grid files,
// images) takes only a regular file of a size it is willing to read, so a
// folder, a device such as /dev/zero or a FIFO is refused with a message
// instead of read without end or waited for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct CFileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, CFileCloser>;

// Opens `path` for binary reading when it names a regular file (symlinks
// are followed) of at most `maxBytes` bytes; `size` gets its length.
// Returns null, with the reason in `error` (the system's error text where
// there is one), otherwise. Never blocks on a FIFO.
FilePtr OpenRegularFile(const char* path, uint64_t maxBytes, uint64_t& size, std::string& error);

// Reads the whole of such a file into `data`; false with the reason in
// `error`. Stops at maxBytes even if the file grows while it is read.
bool ReadRegularFile(const char* path, uint64_t maxBytes, std::string& data, std::string& error);
