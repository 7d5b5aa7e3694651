// One row of a sparse matrix: unordered (column, value) entries. Rows of the
// energy matrix hold a few tens of entries, so a linear search is enough.
#pragma once

#include <vector>

struct CSparseEntry {
  int m_iColumn;
  double m_dValue;
};

class CSparseRow {
public:
  // Adds value into the entry of this column, appending one if none exists.
  void Add(int column, double value);
  // Sum of value * v[column] over the entries; 0 for an empty row.
  double Dot(const double* v) const;
  void Clear() { m_vEntries.clear(); }
  int Count() const { return static_cast<int>(m_vEntries.size()); }

  std::vector<CSparseEntry> m_vEntries;
};
