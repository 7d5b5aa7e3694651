/*
 * Runs one Prepare-then-Solve on the direct solver, inside Start or through std::async. The flag
 * stored by Start decides whether Ready and Collect use the finished output or the future.
 */
#include "solver/SolverJob.h"

#include <chrono>
#include <utility>

#include "solver/DirectSolver.h"

namespace {

CSolverJob::COutput Solve(CDirectSolver& solver, const CSolverJob::CInput& in) {
  CSolverJob::COutput out;
  const int m = static_cast<int>(in.rows.size());
  out.prepared = solver.Prepare(*in.H, in.rows.data(), m);
  if (!out.prepared) {
    out.error = solver.Error();
    return out;
  }
  out.x = in.x;
  out.mu.assign(m, 0.0);
  out.solved = solver.Solve(in.fh.empty() ? nullptr : in.fh.data(), in.fb.data(), out.x.data(),
                            out.mu.data());
  return out;
}

}  // namespace

CSolverJob::~CSolverJob() {
  // The future is not valid before a background start, nor after Collect, whose get() empties it.
  if (m_Answer.valid()) m_Answer.wait();
}

void CSolverJob::Start(CDirectSolver& solver, CInput input, bool background, int kind, int tag) {
  m_iKind = kind;
  m_iTag = tag;
  m_bBusy = true;
  m_bBackground = background;
  if (!background) {
    m_Done = Solve(solver, input);
    return;
  }
  // The input moves into the task, so the worker owns its vectors; the solver is captured by
  // reference and must outlive the run.
  m_Answer = std::async(std::launch::async,
                        [&solver, in = std::move(input)] { return Solve(solver, in); });
}

bool CSolverJob::Ready() const {
  if (!m_bBusy) return false;
  if (!m_bBackground) return true;
  return m_Answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

CSolverJob::COutput CSolverJob::Collect() {
  m_bBusy = false;
  if (!m_bBackground) return std::move(m_Done);
  return m_Answer.get();
}
