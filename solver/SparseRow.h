// One row of a sparse matrix: unordered (column, value) entries, each column
// at most once. Rows of the energy matrix hold a few tens of entries (one
// point's stencils), so Add searches linearly; the solver only needs Dot.
#pragma once

#include <vector>

struct CSparseEntry {
  int m_iColumn;  // point number
  double m_dValue;
};

// The smallest power of two strictly greater than n (n >= 0): the growth
// rule shared by the rows and the growable constraint arrays.
int NextPowerOfTwoAbove(int n);

class CSparseRow {
 public:
  // Adds value into the entry of this column, or appends {column, value}.
  // When the row is full its capacity grows to the smallest power of two
  // strictly greater than the count (1, 2, 4, 8, ...); it never shrinks.
  void Add(int column, double value);
  // Appends {column, value} for a column the row does not hold yet, with
  // Add's growth rule (the caller knows the column is absent).
  void Append(int column, double value) {
    const int count = Count();
    if (count >= Capacity()) m_vEntries.reserve(NextPowerOfTwoAbove(count));
    m_vEntries.push_back({column, value});
  }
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

// A compressed-row copy of an array of rows, for the products of the solver:
// one contiguous array of entries in each row's own order, so that a product
// sums in exactly the order CSparseRow::Dot does and gives the same bits.
class CCsrMatrix {
 public:
  // Copies the first `rows` rows.
  void Assign(const CSparseRow* rows, int count);
  void Clear();
  int Rows() const { return static_cast<int>(m_viStart.size()) - 1; }
  int NonZeros() const { return m_viStart.empty() ? 0 : m_viStart.back(); }
  // Row r's sum of value * v[column], as CSparseRow::Dot.
  double Dot(int r, const double* v) const {
    double s = 0.0;
    for (int e = m_viStart[r], end = m_viStart[r + 1]; e < end; ++e)
      s += m_vdValue[e] * v[m_viColumn[e]];
    return s;
  }
  // out[r] = Dot(r, v) for every row.
  void Times(const double* v, double* out) const;
  bool operator==(const CCsrMatrix& o) const {
    return m_viStart == o.m_viStart && m_viColumn == o.m_viColumn && m_vdValue == o.m_vdValue;
  }
  bool operator!=(const CCsrMatrix& o) const { return !(*this == o); }

  std::vector<int> m_viStart;  // Rows() + 1 offsets
  std::vector<int> m_viColumn;
  std::vector<double> m_vdValue;
};
