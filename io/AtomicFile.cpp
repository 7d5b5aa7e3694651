#include "io/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

CAtomicFile::CAtomicFile(const std::string& target)
    : m_Target(target), m_Temp(target + ".tmp" + std::to_string(static_cast<long>(getpid()))) {
  m_Stream.open(m_Temp, std::ios::out | std::ios::trunc);
}

CAtomicFile::~CAtomicFile() {
  if (m_bDone) return;
  if (m_Stream.is_open()) m_Stream.close();
  std::remove(m_Temp.c_str());
}

bool CAtomicFile::Commit(std::string& error) {
  if (!m_Stream.is_open()) {
    error = "cannot create " + m_Temp + ": " + std::strerror(errno);
    return false;
  }
  m_Stream.flush();
  const bool written = static_cast<bool>(m_Stream);
  m_Stream.close();
  if (!written || m_Stream.fail()) {
    error = "cannot write " + m_Temp;
    std::remove(m_Temp.c_str());
    m_bDone = true;
    return false;
  }
  if (std::rename(m_Temp.c_str(), m_Target.c_str()) != 0) {
    error = "cannot replace " + m_Target + ": " + std::strerror(errno);
    std::remove(m_Temp.c_str());
    m_bDone = true;
    return false;
  }
  m_bDone = true;
  return true;
}
