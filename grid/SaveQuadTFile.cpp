// Text form of the subdivision record, as the grid file stores it.
#include <iostream>

#include "grid/SaveQuadT.h"

namespace {

void ClearBelow(CSaveQuadT* n) {
  if (!n->HasChildren()) return;
  for (CSaveQuadT* c : n->m_pChild) {
    c->m_bLeaf = 0;
    c->m_bSelected = 0;
    ClearBelow(c);
  }
}

bool NonValid() {
  std::cout << "Error CSaveQuadT::ReadInFile\t\tNon valid Character" << std::flush;
  return false;
}

// Reads one character after whitespace and tells whether it is `expected`.
bool Expect(std::istream& is, char expected) {
  char c = 0;
  if (!(is >> c) || c != expected) return false;
  return true;
}

// The text of the finest subdivision `level` levels deep.
void WriteFinest(std::ostream& os, int level) {
  if (level == 0) {
    os << 'N';
    return;
  }
  os << 'b';
  for (int k = 0; k < 4; ++k) {
    WriteFinest(os, level - 1);
    os << (k < 3 ? 'v' : 'e');
  }
}

}  // namespace

void CSaveQuadT::WriteInFile(std::ostream& os) const {
  if (m_bLeaf || !CanSplit()) {
    os << 'N';
    return;
  }
  if (!HasChildren()) {
    WriteFinest(os, m_iLevel);
    return;
  }
  os << 'b';
  for (int k = 0; k < 4; ++k) {
    m_pChild[k]->WriteInFile(os);
    os << (k < 3 ? 'v' : 'e');
  }
}

bool CSaveQuadT::ReadInFile(std::istream& is) {
  m_bLeaf = 0;
  m_bSelected = 0;
  char c = 0;
  if (!(is >> c)) return NonValid();
  if (c == 'N') {
    m_bLeaf = 1;
    ClearBelow(this);
    return true;
  }
  // A split node below the bottom of the record cannot be represented.
  if (c != 'b' || !CanSplit()) return NonValid();
  MakeChildren();
  for (int k = 0; k < 4; ++k) {
    if (!m_pChild[k]->ReadInFile(is)) return false;
    if (!Expect(is, k < 3 ? 'v' : 'e')) return NonValid();
  }
  return true;
}
