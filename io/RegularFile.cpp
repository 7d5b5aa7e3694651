// Opening input files safely; see RegularFile.h.
#include "io/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FilePtr OpenRegularFile(const char* path, uint64_t maxBytes, uint64_t& size, std::string& error) {
  const std::string name = path ? path : "";
  if (name.empty()) {
    error = "no file name was given";
    return nullptr;
  }
  // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is
  // refused below, and cleared for regular files, where it means nothing.
  const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + name + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "cannot read " + name + ": " + std::strerror(EISDIR)
                                : "cannot read " + name + ": it is not a regular file";
    ::close(fd);
    return nullptr;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    error = "cannot read " + name + ": it has " + std::to_string(st.st_size) +
            " bytes, more than the " + std::to_string(maxBytes) + " this reader takes";
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  size = static_cast<uint64_t>(st.st_size);
  return FilePtr(f);
}

bool ReadRegularFile(const char* path, uint64_t maxBytes, std::string& data, std::string& error) {
  uint64_t size = 0;
  FilePtr f = OpenRegularFile(path, maxBytes, size, error);
  if (!f) return false;
  std::string text;
  text.resize(static_cast<size_t>(size));
  size_t got = size ? std::fread(&text[0], 1, text.size(), f.get()) : 0;
  if (got < text.size()) text.resize(got);  // the file shrank meanwhile
  // Bytes added after the length was taken are read up to the bound.
  char chunk[4096];
  while (got == size && text.size() < maxBytes) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(sizeof chunk, maxBytes - text.size()));
    const size_t n = std::fread(chunk, 1, want, f.get());
    if (n == 0) break;
    text.append(chunk, n);
  }
  if (std::ferror(f.get())) {
    error = "cannot read " + std::string(path) + ": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  data.swap(text);
  return true;
}
