// One row of a sparse matrix: unordered (column, value) entries, each column
// at most once. Rows of the energy matrix hold a few tens of entries (one
// point's stencils), so Add searches linearly; the solver only needs Dot.
#pragma once

#include <cstddef>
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
  std::vector<CSparseEntry>::const_iterator begin() const { return m_vEntries.begin(); }
  std::vector<CSparseEntry>::const_iterator end() const { return m_vEntries.end(); }

  std::vector<CSparseEntry> m_vEntries;
};

// A read-only view of one row of a CCsrMatrix: its entries in the row's own
// order, with CSparseRow's Count, Get and Dot.
class CCsrRow {
 public:
  CCsrRow(const int* column, const double* value, int count)
      : m_piColumn(column), m_pdValue(value), m_iCount(count) {}
  int Count() const { return m_iCount; }
  double Get(int column) const {
    for (int e = 0; e < m_iCount; ++e)
      if (m_piColumn[e] == column) return m_pdValue[e];
    return 0.0;
  }
  double Dot(const double* v) const {
    double s = 0.0;
    for (int e = 0; e < m_iCount; ++e) s += m_pdValue[e] * v[m_piColumn[e]];
    return s;
  }
  // Iterates the entries as (column, value) pairs.
  class CIterator {
   public:
    CIterator(const CCsrRow* row, int at) : m_pRow(row), m_iAt(at) {}
    CSparseEntry operator*() const { return {m_pRow->m_piColumn[m_iAt], m_pRow->m_pdValue[m_iAt]}; }
    CIterator& operator++() {
      ++m_iAt;
      return *this;
    }
    bool operator!=(const CIterator& o) const { return m_iAt != o.m_iAt; }

   private:
    const CCsrRow* m_pRow;
    int m_iAt;
  };
  CIterator begin() const { return {this, 0}; }
  CIterator end() const { return {this, m_iCount}; }

 private:
  const int* m_piColumn;
  const double* m_pdValue;
  int m_iCount;
};

// A sparse matrix in compressed rows: one contiguous array of entries, each
// row in its own order (the order its columns were first met while it was
// assembled), so that a product sums in exactly the order CSparseRow::Dot
// does on the same row and gives the same bits.
class CCsrMatrix {
 public:
  // Copies the first `count` rows.
  void Assign(const CSparseRow* rows, int count);
  // Frees every row.
  void Clear();
  // Keeps the first `rows` rows, or adds empty rows up to that many.
  void Resize(int rows);
  int Rows() const { return m_viStart.empty() ? 0 : static_cast<int>(m_viStart.size()) - 1; }
  int NonZeros() const { return m_viStart.empty() ? 0 : m_viStart.back(); }
  int RowCount(int r) const { return m_viStart[r + 1] - m_viStart[r]; }
  CCsrRow operator[](int r) const {
    return {m_viColumn.data() + m_viStart[r], m_vdValue.data() + m_viStart[r], RowCount(r)};
  }
  // Row r's sum of value * v[column], as CSparseRow::Dot.
  double Dot(int r, const double* v) const {
    double s = 0.0;
    for (int e = m_viStart[r], end = m_viStart[r + 1]; e < end; ++e)
      s += m_vdValue[e] * v[m_viColumn[e]];
    return s;
  }
  // out[r] = Dot(r, v) for every row.
  void Times(const double* v, double* out) const;
  // Bytes held by the three arrays.
  size_t Bytes() const {
    return m_viStart.capacity() * sizeof(int) + m_viColumn.capacity() * sizeof(int) +
           m_vdValue.capacity() * sizeof(double);
  }
  bool operator==(const CCsrMatrix& o) const {
    return m_viStart == o.m_viStart && m_viColumn == o.m_viColumn && m_vdValue == o.m_vdValue;
  }
  bool operator!=(const CCsrMatrix& o) const { return !(*this == o); }

  std::vector<int> m_viStart;  // Rows() + 1 offsets
  std::vector<int> m_viColumn;
  std::vector<double> m_vdValue;
};
