// Safe saves: the bytes go to a fresh temporary file beside the target,
// which replaces the target only once it is completely written and synced,
// so that a failure never leaves a half-written or emptied file where a
// good one was; the folder is synced after the rename so that the new name
// survives a crash. Every writer of the program (grid file, exports,
// images) saves this way.
//
// The temporary is named ".NAME.PID.XXXXXX" (PID the saving process, XXXXXX
// random): a save removes the temporaries of its target that a process no
// longer running left behind (killed during its save), and nothing else.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include <signal.h>

class CFdStreamBuf;

class CAtomicFile {
 public:
  // Prepares a save to `target`. A symlink is followed to the file it names
  // (the link stays a link); a target that exists must be a regular file,
  // and a write-protected one is refused unless `force` is set. The
  // temporary file has a unique name made in the real target's folder and
  // is created exclusively (never through a planted link). On failure
  // IsOpen() is false and Error() says why, with the system's error text.
  explicit CAtomicFile(const std::string& target, bool force = false);
  // Removes the temporary file unless Commit succeeded.
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  bool IsOpen() const { return m_iFd >= 0; }
  // The text or bytes of the file. Writing to a file that is not open, or
  // after a write has failed, does nothing; Commit reports it. A double that
  // is not finite makes Commit refuse the file (it could not be read back).
  std::ostream& Stream() { return m_Stream; }
  // From now on doubles written to Stream() in the default float format
  // get the stream's precision or, when that would not read back as the
  // same double, the fewest digits that do (a file that is read back).
  void WriteExactNumbers() { m_bExact = true; }
  // From now on a double written to Stream() whose size passes `bound`
  // (what the format holds, FLT_MAX for a float) makes Commit refuse the
  // file, naming the value.
  void LimitNumbers(double bound) { m_dBound = bound; }
  // Writes raw bytes (for writers that produce blocks, such as images).
  void Write(const void* data, size_t size);
  // Marks the save as failed with a reason of the writer's own (a value it
  // refuses to write); Commit then removes the temporary and returns false.
  void Abandon(const std::string& reason);
  // Writes everything out, gives the file the target's permissions (0666
  // less the umask for a new file) and renames it onto the target. Returns
  // false, with the reason in `error`, when anything failed; the target is
  // then as it was and the temporary file is gone.
  bool Commit(std::string& error);
  // Does all of Commit but the rename: the bytes are on disk in the
  // temporary file, which the destructor still removes unless Commit
  // follows. A writer of several files flushes them all before it commits
  // any, so that a failure leaves none of them behind.
  bool Flush(std::string& error);
  // Why the save cannot go on (empty while all is well).
  const std::string& Error() const { return m_sError; }
  // The file the rename will replace: the target with its symlinks resolved.
  const std::string& RealTarget() const { return m_sReal; }

  // Names tried for the temporary file before the save gives up.
  static constexpr int kTempAttempts = 100;
  // Replaces the source of the temporary names' random part (null: the
  // system's random source again), so that a test can plant links at every
  // name a save will try.
  static void SetTempSuffixSource(std::string (*next)());

  // The steps of a save that can fail once the temporary is open; a test
  // makes one of them fail to show what a failure there leaves.
  enum Step { STEP_WRITE, STEP_SYNC, STEP_RENAME, STEP_FOLDER_SYNC };
  // `fail` (null: none) is asked before each step and makes it fail with
  // the error it returns (0: the step runs).
  static void SetFailureSeam(int (*fail)(Step));
  // The name prefix ".NAME." of the temporaries of a target's real name.
  static std::string TempPrefix(const std::string& real);

 private:
  void Fail(const std::string& what, int err);
  void Discard();
  // Removes the temporaries of this target left by processes that no
  // longer run.
  void RemoveStaleTemporaries() const;
  // Opens a fresh file at prefix + PID + "." + random; its name or "".
  int CreateUnique(const std::string& prefix, std::string& name, int& err) const;
  // Renames the temporary onto the target and syncs the folder; a failure
  // puts the old file back.
  bool Replace();

  std::string m_sTarget;
  std::string m_sReal;
  std::string m_sTemp;
  int m_iFd = -1;
  unsigned m_uMode = 0;
  // Owner of the file replaced (-1: a new file).
  long m_lUid = -1, m_lGid = -1;
  std::unique_ptr<CFdStreamBuf> m_pBuf;
  std::ostream m_Stream;
  std::string m_sError;
  bool m_bFlushed = false;
  bool m_bNonFinite = false;  // a double written to Stream() was NaN or infinite
  bool m_bExact = false;      // doubles get the digits that read back
  double m_dBound = 0.0;      // largest size a double written may have (0: any)
  double m_dBeyond = 0.0;     // the first double written beyond it (0: none)
  // SIGXFSZ is ignored while the file is open, so that a file-size limit
  // makes the write fail (and be reported) instead of killing the process.
  bool m_bSignalSaved = false;
  struct sigaction m_OldSignal;
};

// Whether saving to `target` would overwrite a write-protected file (the
// program asks the user before it saves with force).
bool IsWriteProtected(const std::string& target);
