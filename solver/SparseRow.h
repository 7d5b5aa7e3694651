// One row of a sparse matrix: unordered (column, value) entries, each column
// at most once. Rows of the energy matrix hold a few tens of entries (one
// point's stencils), so Add searches linearly; the solver only needs Dot.
#pragma once

#include <vector>

struct CSparseEntry {
  int m_iColumn;    // point number
  double m_dValue;
};

class CSparseRow {
public:
  // Adds value into the entry of this column, or appends {column, value}.
  // When the row is full its capacity grows to the smallest power of two
  // strictly greater than the count (1, 2, 4, 8, ...); it never shrinks.
  void Add(int column, double value);
  // Sum of value * v[column] over the entries; 0 for an empty row. v must
  // hold every column the row refers to.
  double Dot(const double* v) const;
  // Empties the row, keeping its capacity.
  void Clear() { m_vEntries.clear(); }
  int Count() const { return static_cast<int>(m_vEntries.size()); }
  int Capacity() const { return static_cast<int>(m_vEntries.capacity()); }
  // Value at a column, 0 when the row has no entry there.
  double Get(int column) const;

  std::vector<CSparseEntry> m_vEntries;
};

// The smallest power of two strictly greater than n (n >= 0): the growth
// rule shared by the rows and the growable constraint arrays.
int NextPowerOfTwoAbove(int n);
