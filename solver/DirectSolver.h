// The exact solve of the constrained minimum: the heights h that minimise
// h'Hh subject to G h = b, with the multipliers mu of the rows
// (H h + G'mu = 0). It serves the direct solve mode and the iterative
// modes' convergence test. The energy part is factorised once by CHOLMOD;
// the constraint rows are a Schur complement bordered on that factor, so a
// value change costs two back-substitutions and a moved, added or removed
// constraint one more per changed row.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "solver/SparseRow.h"

class CDirectSolver {
 public:
  CDirectSolver();
  ~CDirectSolver();
  CDirectSolver(const CDirectSolver&) = delete;
  CDirectSolver& operator=(const CDirectSolver&) = delete;

  // Makes the solver answer for the energy H (n x n, symmetric, positive
  // semidefinite) and the rows G[0 .. m) over the same n columns. H is
  // factorised anew only when it differs from the factorised one; otherwise
  // only rows not seen before cost a back-substitution each. False when the
  // factorisation fails (Error() says why); the solver is then empty.
  bool Prepare(const CCsrMatrix& H, const CSparseRow* G, int m);

  // Solves K [x; mu] = [fh; fb], K = [H G'; G 0], by iterative refinement
  // from the start x (n heights on input; fh may be null for zero): with
  // fb = b and fh = 0 this is the constrained minimum for the values b, and
  // with a zero start and a residual on the right the smallest correction
  // of an iterate. With fewer constraints than the energy's null space
  // needs, the part of the start the rows leave free is kept and the rest
  // is exact. False when the result is not finite (x and mu are then left
  // as they were).
  bool Solve(const double* fh, const double* fb, double* x, double* mu);

  // Drops the factorisation and the rows.
  void Clear();
  bool Factorised() const;
  // Statistics for tests and benchmarks: factorisations made, back-
  // substitutions made for new rows, bytes held (factor, rows, Schur block).
  int Factorisations() const;
  int RowSolves() const;
  size_t Bytes() const;
  const std::string& Error() const;

 private:
  struct CImpl;
  std::unique_ptr<CImpl> m_pImpl;
};

// Deletes a solver: lets a class that holds one by pointer (the grid) be
// destroyed where the solver's type is not complete.
struct CDirectSolverDeleter {
  void operator()(CDirectSolver* s) const;
};
