// An exact solve of a copy of the system, run on a worker thread so that the
// interface thread never waits for a factorisation: the grid hands it the
// energy, the rows and the right-hand sides, goes on with its work, and
// collects the answer on its own thread once Ready() says it is there. The
// job uses the grid's direct solver while it runs; nothing else touches
// the solver until the answer is collected. Started in the foreground (no
// interface: the batch tool, the tests) it is done when Start returns, so
// that no result depends on a thread's timing.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "solver/SparseRow.h"

class CDirectSolver;

class CSolverJob {
 public:
  // What the job solves: K [x; mu] = [fh; fb], K = [H G'; G 0] with the
  // rows G, from the start x (see CDirectSolver::Solve).
  struct CInput {
    std::shared_ptr<const CCsrMatrix> H;
    std::vector<CSparseRow> rows;
    std::vector<double> fh;  // empty: zero
    std::vector<double> fb;
    std::vector<double> x;
  };
  struct COutput {
    bool prepared = false;  // the factorisation is there (else `error` says why)
    bool solved = false;    // and the solution is finite
    std::string error;
    std::vector<double> x, mu;
  };

  CSolverJob() = default;
  CSolverJob(const CSolverJob&) = delete;
  CSolverJob& operator=(const CSolverJob&) = delete;
  // Waits for a solve still running.
  ~CSolverJob();

  // Starts solving `input` with `solver`, on a worker thread when
  // `background` is set. `kind` and `tag` are the caller's: they say what
  // the answer is for. Only one job runs at a time (Busy() must be false).
  void Start(CDirectSolver& solver, CInput input, bool background, int kind, int tag);
  // Started and not collected yet.
  bool Busy() const { return m_bBusy; }
  // Busy, and the answer is there: Collect will not wait.
  bool Ready() const;
  // The answer, waiting for it when needed; the job is then free.
  COutput Collect();
  int Kind() const { return m_iKind; }
  int Tag() const { return m_iTag; }

 private:
  std::future<COutput> m_Answer;
  COutput m_Done;  // the answer of a solve made in the foreground
  bool m_bBusy = false, m_bBackground = false;
  int m_iKind = 0, m_iTag = 0;
};
