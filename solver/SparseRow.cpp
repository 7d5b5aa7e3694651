#include "solver/SparseRow.h"

int NextPowerOfTwoAbove(int n) {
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
  const int count = Count();
  if (count >= Capacity()) m_vEntries.reserve(NextPowerOfTwoAbove(count));
  m_vEntries.push_back({column, value});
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
