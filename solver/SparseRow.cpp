#include "solver/SparseRow.h"

void CSparseRow::Add(int column, double value) {
  for (CSparseEntry& e : m_vEntries) {
    if (e.m_iColumn == column) {
      e.m_dValue += value;
      return;
    }
  }
  m_vEntries.push_back({column, value});
}

double CSparseRow::Dot(const double* v) const {
  double s = 0.0;
  for (const CSparseEntry& e : m_vEntries) s += e.m_dValue * v[e.m_iColumn];
  return s;
}
