/*
 * Accumulates sparse rows and packs them into flat arrays, where row r occupies positions
 * m_viStart[r] up to, but not including, m_viStart[r + 1]. Entries are never sorted, so sums keep
 * their order.
 */
#include "solver/SparseRow.h"

#include <cstddef>

int NextPowerOfTwoAbove(int n) {
  // Strictly above n: 0 gives 1, 3 gives 4, and 4 gives 8.
  int p = 1;
  while (p <= n) p <<= 1;
  return p;
}

void CSparseRow::Add(int column, double value) {
  for (CSparseEntry& e : m_vEntries) {
    if (e.m_iColumn == column) {
      e.m_dValue += value;
      return;
    }
  }
  Append(column, value);
}

double CSparseRow::Dot(const double* v) const {
  double s = 0.0;
  for (const CSparseEntry& e : m_vEntries) s += e.m_dValue * v[e.m_iColumn];
  return s;
}

double CSparseRow::Get(int column) const {
  for (const CSparseEntry& e : m_vEntries)
    if (e.m_iColumn == column) return e.m_dValue;
  return 0.0;
}

void CCsrMatrix::Assign(const CSparseRow* rows, int count) {
  m_viStart.assign(1, 0);
  m_viStart.reserve(count + 1);
  size_t total = 0;
  for (int r = 0; r < count; ++r) total += rows[r].m_vEntries.size();
  m_viColumn.resize(total);
  m_vdValue.resize(total);
  size_t at = 0;
  for (int r = 0; r < count; ++r) {
    for (const CSparseEntry& e : rows[r].m_vEntries) {
      m_viColumn[at] = e.m_iColumn;
      m_vdValue[at] = e.m_dValue;
      ++at;
    }
    // Rows of 2, 0 and 3 entries yield the offsets 0, 2, 2, 5.
    m_viStart.push_back(static_cast<int>(at));
  }
}

void CCsrMatrix::Clear() {
  // Swapping with an empty temporary releases the storage, which clear() would keep.
  std::vector<int>().swap(m_viStart);
  std::vector<int>().swap(m_viColumn);
  std::vector<double>().swap(m_vdValue);
}

void CCsrMatrix::Resize(int rows) {
  if (rows < 0) rows = 0;
  if (m_viStart.empty()) m_viStart.push_back(0);
  if (rows < Rows()) {
    m_viStart.resize(static_cast<size_t>(rows) + 1);
    m_viColumn.resize(static_cast<size_t>(m_viStart.back()));
    m_vdValue.resize(static_cast<size_t>(m_viStart.back()));
  } else {
    // Repeating the last offset gives each added row zero entries.
    m_viStart.resize(static_cast<size_t>(rows) + 1, m_viStart.back());
  }
}

void CCsrMatrix::Times(const double* v, double* out) const {
  const int n = Rows();
  // The output must not overlap v, which later rows still read.
  for (int r = 0; r < n; ++r) out[r] = Dot(r, v);
}
