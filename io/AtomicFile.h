// Writing a file so that a failure never leaves a half-written or emptied
// file where a good one was: the text goes to a temporary file beside the
// target, which replaces the target only once it is completely written.
#pragma once

#include <fstream>
#include <string>

class CAtomicFile {
public:
  // Opens "<target>.tmp<pid>" for writing (text).
  explicit CAtomicFile(const std::string& target);
  // Removes the temporary file unless Commit succeeded.
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  // False when the temporary file could not be created.
  bool IsOpen() const { return m_Stream.is_open(); }
  std::ostream& Stream() { return m_Stream; }
  // Flushes and closes the temporary file and renames it onto the target.
  // Returns false, with a reason in `error`, when any write failed or the
  // rename did not happen; the target is then left as it was.
  bool Commit(std::string& error);

private:
  std::string m_Target;
  std::string m_Temp;
  std::ofstream m_Stream;
  bool m_bDone = false;
};
