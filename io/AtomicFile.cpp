// Safe saves; see AtomicFile.h.
#include "io/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <locale>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// An output buffer over a file descriptor that remembers the first error.
class CFdStreamBuf : public std::streambuf {
 public:
  explicit CFdStreamBuf(int fd) : m_iFd(fd), m_Buffer(1 << 16) {
    setp(m_Buffer.data(), m_Buffer.data() + m_Buffer.size());
  }
  int Error() const { return m_iError; }
  void SetError(int err) {
    if (!m_iError) m_iError = err;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes out what the buffer holds; false once a write has failed.
  bool Drain() {
    const char* p = pbase();
    size_t left = static_cast<size_t>(pptr() - pbase());
    while (left > 0 && !m_iError) {
      const ssize_t n = ::write(m_iFd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        m_iError = errno;
      } else if (n == 0) {
        m_iError = EIO;
      } else {
        p += n;
        left -= static_cast<size_t>(n);
      }
    }
    setp(m_Buffer.data(), m_Buffer.data() + m_Buffer.size());
    return !m_iError;
  }

  int m_iFd;
  std::vector<char> m_Buffer;
  int m_iError = 0;
};

namespace {

// Writes numbers as the default facet does, and notes every double that is
// not finite: such a file could not be read back, so Commit refuses it.
class CFiniteNumPut : public std::num_put<char> {
 public:
  explicit CFiniteNumPut(bool* seen) : m_pbSeen(seen) {}

 protected:
  iter_type do_put(iter_type out, std::ios_base& str, char fill, double v) const override {
    if (!std::isfinite(v)) *m_pbSeen = true;
    return std::num_put<char>::do_put(out, str, fill, v);
  }
  iter_type do_put(iter_type out, std::ios_base& str, char fill, long double v) const override {
    if (!std::isfinite(v)) *m_pbSeen = true;
    return std::num_put<char>::do_put(out, str, fill, v);
  }

 private:
  bool* m_pbSeen;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symlinks from `path` to the name that a save must replace: the
// first name that is not a link (or does not exist yet). False with errno
// set when the chain is too long or cannot be read.
bool ResolveLinks(const std::string& path, std::string& real) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      real = p;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      real = p;
      return true;
    }
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= buf.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(buf.data(), static_cast<size_t>(n));
    p = (!link.empty() && link[0] == '/') ? link : FolderOf(p) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

bool ModeIsWriteProtected(const std::string& path, const struct stat& st) {
  // root may write anything; what counts for it is the file's own bits.
  if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666u & ~static_cast<unsigned>(mask);
}

// Six characters from the system's random source; the folder of the target
// may be shared with others, so the name must not be guessable.
std::string RandomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getentropy(bytes, sizeof bytes) != 0) {
    // No entropy source: the exclusive create still keeps the save safe.
    static unsigned long counter = 0;
    unsigned long v = static_cast<unsigned long>(::getpid()) * 2654435761ul + ++counter;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(v >>= 5);
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

std::string (*g_pfnTempSuffix)() = RandomSuffix;

}  // namespace

void CAtomicFile::SetTempSuffixSource(std::string (*next)()) {
  g_pfnTempSuffix = next ? next : RandomSuffix;
}

bool IsWriteProtected(const std::string& target) {
  std::string real;
  struct stat st;
  if (!ResolveLinks(target, real) || ::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  return ModeIsWriteProtected(real, st);
}

CAtomicFile::CAtomicFile(const std::string& target, bool force)
    : m_sTarget(target), m_Stream(nullptr) {
  m_Stream.setstate(std::ios::badbit);
  if (target.empty()) {
    Fail("cannot write a file without a name", 0);
    return;
  }
  if (!ResolveLinks(target, m_sReal)) {
    Fail("cannot write " + target, errno);
    return;
  }
  struct stat st;
  if (::stat(m_sReal.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      Fail("cannot write " + target + ": it is a folder", 0);
      return;
    }
    if (!S_ISREG(st.st_mode)) {
      Fail("cannot write " + target + ": it is not a regular file", 0);
      return;
    }
    if (!force && ModeIsWriteProtected(m_sReal, st)) {
      Fail("cannot write " + target + ": the file is write-protected", 0);
      return;
    }
    m_uMode = st.st_mode & 07777;
    m_lUid = static_cast<long>(st.st_uid);
    m_lGid = static_cast<long>(st.st_gid);
  } else if (errno == ENOENT) {
    m_uMode = NewFileMode();
  } else {
    Fail("cannot write " + target, errno);
    return;
  }

  // The temporary name adds a dot before and a dot and the random part
  // after the target's name; a long name is cut so that the whole stays a
  // name the folder takes (the random part keeps it unique).
  constexpr size_t kMaxTempBase = NAME_MAX - 2 - 16;
  const std::string prefix =
      FolderOf(m_sReal) + "/." + BaseOf(m_sReal).substr(0, kMaxTempBase) + ".";
  // Ignore SIGXFSZ before anything is written: past a file-size limit the
  // write then fails with EFBIG and the save is reported.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  m_bSignalSaved = ::sigaction(SIGXFSZ, &ignore, &m_OldSignal) == 0;
  // O_CREAT | O_EXCL never opens a name that exists, and so never follows
  // a link planted at it (O_NOFOLLOW says the same once more); a taken name
  // makes the next attempt draw another one.
  int err = EEXIST;
  for (int attempt = 0; attempt < kTempAttempts && m_iFd < 0 && err == EEXIST; ++attempt) {
    const std::string name = prefix + g_pfnTempSuffix();
    m_iFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_iFd >= 0)
      m_sTemp = name;
    else
      err = errno;
  }
  if (m_iFd < 0) {
    Fail("cannot create a temporary file in " + FolderOf(m_sReal), err);
    return;
  }
  m_pBuf = std::make_unique<CFdStreamBuf>(m_iFd);
  m_Stream.imbue(std::locale(std::locale::classic(), new CFiniteNumPut(&m_bNonFinite)));
  m_Stream.rdbuf(m_pBuf.get());
  m_Stream.clear();
}

CAtomicFile::~CAtomicFile() { Discard(); }

void CAtomicFile::Fail(const std::string& what, int err) {
  if (!m_sError.empty()) return;
  m_sError = err ? what + ": " + std::strerror(err) : what;
}

void CAtomicFile::Write(const void* data, size_t size) {
  m_Stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void CAtomicFile::Abandon(const std::string& reason) {
  Fail(reason, 0);
  m_Stream.setstate(std::ios::badbit);
}

// Closes and removes the temporary file (if any) and restores SIGXFSZ.
void CAtomicFile::Discard() {
  m_Stream.rdbuf(nullptr);
  m_Stream.setstate(std::ios::badbit);
  if (m_iFd >= 0) {
    ::close(m_iFd);
    m_iFd = -1;
  }
  if (!m_sTemp.empty()) {
    ::unlink(m_sTemp.c_str());
    m_sTemp.clear();
  }
  if (m_bSignalSaved) {
    ::sigaction(SIGXFSZ, &m_OldSignal, nullptr);
    m_bSignalSaved = false;
  }
}

bool CAtomicFile::Flush(std::string& error) {
  if (!m_bFlushed) {
    m_bFlushed = true;
    if (m_iFd >= 0 && m_sError.empty() && m_bNonFinite)
      Fail(
          "cannot write " + m_sTarget +
              ": a value to be written is not a finite number, and the file could not be read back",
          0);
    if (m_iFd >= 0 && m_sError.empty()) {
      m_Stream.flush();
      const int err = m_pBuf->Error();
      if (err)
        Fail("cannot write " + m_sTarget, err);
      else if (!m_Stream)
        Fail("cannot write " + m_sTarget, EIO);
    }
    if (m_iFd >= 0 && m_sError.empty()) {
      // Keep the owner where we may (only root can give a file away); a
      // failure leaves the file ours, which is what a new file would be.
      if (m_lUid >= 0 &&
          ::fchown(m_iFd, static_cast<uid_t>(m_lUid), static_cast<gid_t>(m_lGid)) != 0)
        errno = 0;
      if (::fchmod(m_iFd, static_cast<mode_t>(m_uMode)) != 0)
        Fail("cannot set the permissions of " + m_sTarget, errno);
      else if (::fsync(m_iFd) != 0 && errno != EINVAL)
        Fail("cannot write " + m_sTarget, errno);
    }
    if (m_iFd >= 0 && m_sError.empty()) {
      const int fd = m_iFd;
      m_iFd = -1;
      if (::close(fd) != 0) Fail("cannot write " + m_sTarget, errno);
    }
  }
  if (!m_sError.empty())
    Discard();
  else if (m_bSignalSaved) {
    ::sigaction(SIGXFSZ, &m_OldSignal, nullptr);
    m_bSignalSaved = false;
  }
  error = m_sError;
  return m_sError.empty();
}

bool CAtomicFile::Commit(std::string& error) {
  Flush(error);
  if (m_sError.empty() && ::rename(m_sTemp.c_str(), m_sReal.c_str()) != 0)
    Fail("cannot replace " + m_sTarget, errno);
  else if (m_sError.empty())
    m_sTemp.clear();  // renamed: nothing left to remove
  Discard();
  error = m_sError;
  return m_sError.empty();
}
