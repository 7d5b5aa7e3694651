// Tells the host that long work runs for as long as this object lives, so
// that the window shows what is being done (and a busy cursor while the work
// holds the event loop). Put one around a load, an export or a change of
// resolution; nested ones show the innermost.
#pragma once

#include "grid/Grid.h"
#include "grid/GridHost.h"

class CLongTask {
 public:
  CLongTask(CGrid& grid, const char* what, bool blocking = true) : m_Host(grid.Host()) {
    m_Host.BeginLongTask(what, blocking);
  }
  ~CLongTask() { m_Host.EndLongTask(); }
  CLongTask(const CLongTask&) = delete;
  CLongTask& operator=(const CLongTask&) = delete;

 private:
  CGridHost& m_Host;
};
