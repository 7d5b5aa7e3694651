// Safe saves; see AtomicFile.h.
#include "io/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <locale>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// The number of significant digits of the shortest text that reads back
// as `v` (finite).
int RoundTripDigits(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  int first = -1, last = -1, k = 0;
  for (const char* p = buf; p < r.ptr && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (*p != '0') {
      if (first < 0) first = k;
      last = k;
    }
    ++k;
  }
  return first < 0 ? 1 : last - first + 1;
}

// Writes numbers as the default facet does, and notes every double that is
// not finite: such a file could not be read back, so Commit refuses it.
// With `exact` set, a double in the default float format that the stream's
// precision would round to another double gets the digits it needs.
class CFiniteNumPut : public std::num_put<char> {
 public:
  CFiniteNumPut(bool* seen, const bool* exact, const double* bound, double* beyond)
      : m_pbSeen(seen), m_pbExact(exact), m_pdBound(bound), m_pdBeyond(beyond) {}

 protected:
  iter_type do_put(iter_type out, std::ios_base& str, char fill, double v) const override {
    if (!std::isfinite(v)) {
      *m_pbSeen = true;
    } else if (*m_pdBound > 0.0 && std::fabs(v) > *m_pdBound && *m_pdBeyond == 0.0) {
      *m_pdBeyond = v;
    }
    if (std::isfinite(v) && *m_pbExact && (str.flags() & std::ios_base::floatfield) == 0) {
      const std::streamsize given = str.precision();
      const int digits = RoundTripDigits(v);
      if (digits > std::max<std::streamsize>(given, 1)) {
        str.precision(digits);
        out = std::num_put<char>::do_put(out, str, fill, v);
        str.precision(given);
        return out;
      }
    }
    return std::num_put<char>::do_put(out, str, fill, v);
  }
  iter_type do_put(iter_type out, std::ios_base& str, char fill, long double v) const override {
    if (!std::isfinite(v)) *m_pbSeen = true;
    return std::num_put<char>::do_put(out, str, fill, v);
  }

 private:
  bool* m_pbSeen;
  const bool* m_pbExact;
  const double* m_pdBound;
  double* m_pdBeyond;
};

std::string ShortestText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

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
int (*g_pfnFailureSeam)(CAtomicFile::Step) = nullptr;

// The error a test makes a step fail with (0: the step runs).
int SeamError(CAtomicFile::Step step) { return g_pfnFailureSeam ? g_pfnFailureSeam(step) : 0; }

// The temporary name adds a dot before and ".PID.XXXXXX" after the
// target's name; a long name is cut so that the whole stays a name the
// folder takes (the pid and the random part keep it unique).
constexpr size_t kMaxPidDigits = 10;
constexpr size_t kMaxTempBase = NAME_MAX - 1 - (1 + kMaxPidDigits) - (1 + 16);

// The pid of a temporary named `name` (prefix already taken off: the rest
// must be "PID.XXXXXX"), or 0 when the rest has another form.
long TempOwner(const std::string& rest) {
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos || dot > kMaxPidDigits || rest[0] == '0') return 0;
  long pid = 0;
  for (size_t k = 0; k < dot; ++k) {
    if (rest[k] < '0' || rest[k] > '9') return 0;
    pid = pid * 10 + (rest[k] - '0');
  }
  const std::string random = rest.substr(dot + 1);
  if (random.empty() || random.size() > 16) return 0;
  for (char c : random)
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid > INT_MAX ? 0 : pid;
}

}  // namespace

void CAtomicFile::SetTempSuffixSource(std::string (*next)()) {
  g_pfnTempSuffix = next ? next : RandomSuffix;
}

void CAtomicFile::SetFailureSeam(int (*fail)(Step)) { g_pfnFailureSeam = fail; }

std::string CAtomicFile::TempPrefix(const std::string& real) {
  return FolderOf(real) + "/." + BaseOf(real).substr(0, kMaxTempBase) + ".";
}

void CAtomicFile::RemoveStaleTemporaries() const {
  const std::string prefix = TempPrefix(m_sReal);
  const std::string folder = FolderOf(m_sReal);
  const std::string start = prefix.substr(folder.size() + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const long self = static_cast<long>(::getpid());
  std::vector<std::string> stale;
  while (const struct dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, start.size(), start) != 0) continue;
    const long pid = TempOwner(name.substr(start.size()));
    // A process that still runs (or that we may not signal) keeps its file.
    if (pid <= 0 || pid == self || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    stale.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  // Only our own regular files: never a link, a folder or another user's file.
  for (const std::string& path : stale) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
}

int CAtomicFile::CreateUnique(const std::string& prefix, std::string& name, int& err) const {
  // O_CREAT | O_EXCL never opens a name that exists, and so never follows
  // a link planted at it (O_NOFOLLOW says the same once more); a taken name
  // makes the next attempt draw another one.
  const std::string owned = prefix + std::to_string(::getpid()) + ".";
  err = EEXIST;
  for (int attempt = 0; attempt < kTempAttempts && err == EEXIST; ++attempt) {
    const std::string candidate = owned + g_pfnTempSuffix();
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    err = errno;
  }
  name.clear();
  return -1;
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

  RemoveStaleTemporaries();
  // Ignore SIGXFSZ before anything is written: past a file-size limit the
  // write then fails with EFBIG and the save is reported.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  m_bSignalSaved = ::sigaction(SIGXFSZ, &ignore, &m_OldSignal) == 0;
  int err = 0;
  m_iFd = CreateUnique(TempPrefix(m_sReal), m_sTemp, err);
  if (m_iFd < 0) {
    Fail("cannot create a temporary file in " + FolderOf(m_sReal), err);
    return;
  }
  m_pBuf = std::make_unique<CFdStreamBuf>(m_iFd);
  m_Stream.imbue(std::locale(std::locale::classic(),
                             new CFiniteNumPut(&m_bNonFinite, &m_bExact, &m_dBound, &m_dBeyond)));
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
    if (m_iFd >= 0 && m_sError.empty() && m_dBeyond != 0.0)
      Fail("cannot write " + m_sTarget + ": the value " + ShortestText(m_dBeyond) +
               " is beyond the " + ShortestText(m_dBound) + " that the format holds",
           0);
    if (m_iFd >= 0 && m_sError.empty()) {
      if (const int seam = SeamError(STEP_WRITE)) m_pBuf->SetError(seam);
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
      int seam = 0;
      if (::fchmod(m_iFd, static_cast<mode_t>(m_uMode)) != 0)
        Fail("cannot set the permissions of " + m_sTarget, errno);
      else if ((seam = SeamError(STEP_SYNC)) != 0)
        Fail("cannot write " + m_sTarget, seam);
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

bool CAtomicFile::Replace() {
  // A second name for the file being replaced, so that a failure after the
  // rename can put it back (without one, where the folder takes no links,
  // such a failure leaves the new file).
  std::string backup;
  if (m_lUid >= 0) {
    for (int attempt = 0; attempt < kTempAttempts && backup.empty(); ++attempt) {
      const std::string name =
          TempPrefix(m_sReal) + std::to_string(::getpid()) + "." + g_pfnTempSuffix();
      if (::link(m_sReal.c_str(), name.c_str()) == 0)
        backup = name;
      else if (errno != EEXIST)
        break;
    }
  }
  int err = SeamError(STEP_RENAME);
  if (err == 0 && ::rename(m_sTemp.c_str(), m_sReal.c_str()) != 0) err = errno;
  if (err != 0) {
    if (!backup.empty()) ::unlink(backup.c_str());
    Fail("cannot replace " + m_sTarget, err);
    return false;
  }
  m_sTemp.clear();  // renamed: nothing left to remove
  // The rename lasts through a crash only once the folder is on disk too.
  const std::string folder = FolderOf(m_sReal);
  err = SeamError(STEP_FOLDER_SYNC);
  if (err == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
      err = errno;
    else if (::fsync(fd) != 0 && errno != EINVAL)
      err = errno;
    if (fd >= 0) ::close(fd);
  }
  if (err != 0) {
    // Not known to be on disk: the old file (or no file) is what stays.
    if (!backup.empty())
      ::rename(backup.c_str(), m_sReal.c_str());
    else if (m_lUid < 0)
      ::unlink(m_sReal.c_str());
    Fail("cannot sync the folder " + folder + " after writing " + m_sTarget, err);
    return false;
  }
  if (!backup.empty()) ::unlink(backup.c_str());
  return true;
}

bool CAtomicFile::Commit(std::string& error) {
  Flush(error);
  if (m_sError.empty()) Replace();
  Discard();
  error = m_sError;
  return m_sError.empty();
}
