#include "grid/SaveQuadT.h"

#include <iostream>

#include "grid/QuadT.h"

CSaveQuadT::CSaveQuadT() : m_bLeaf(0), m_bSelected(0), m_pChild{nullptr, nullptr, nullptr, nullptr} {}

// The four children are one array (CSaveQuadT[4]): the complete record has
// millions of nodes.
CSaveQuadT::~CSaveQuadT() { delete[] m_pChild[0]; }

void CSaveQuadT::Create(int depth) {
  m_bSelected = 0;
  m_bLeaf = depth == 0 ? 1 : 0;
  if (depth == 0) return;
  if (!m_pChild[0]) {
    CSaveQuadT* block = new CSaveQuadT[4];
    for (int k = 0; k < 4; ++k) m_pChild[k] = block + k;
  }
  for (CSaveQuadT* c : m_pChild) c->Create(depth - 1);
}

void CSaveQuadT::SetLevel(int L) {
  m_bLeaf = L == 0 ? 1 : 0;
  if (!HasChildren()) return;
  for (CSaveQuadT* c : m_pChild) c->SetLevel(L - 1);
}

void CSaveQuadT::subdiv() {
  if (!HasChildren()) {
    std::cout << "Error: Attempt to subdivise a leaf in CSaveQuadT" << std::endl;
    return;
  }
  m_bLeaf = 0;
  for (CSaveQuadT* c : m_pChild) c->m_bLeaf = 1;
}

namespace {

// Returns false when the walk must stop (a selected bottom node).
bool SubdivSelectedWalk(CSaveQuadT* n) {
  if (n->m_bSelected) {
    if (!n->HasChildren()) {
      std::cout << "Error CSaveQuadT::subdivSelected()  Attempt to subdivise a highest level cell"
                << std::endl;
      return false;
    }
    n->subdiv();
    n->m_bSelected = 0;
    for (CSaveQuadT* c : n->m_pChild) c->m_bSelected = 1;
    return true;
  }
  if (!n->HasChildren()) return true;
  for (CSaveQuadT* c : n->m_pChild)
    if (!SubdivSelectedWalk(c)) return false;
  return true;
}

}  // namespace

void CSaveQuadT::subdivSelected() { SubdivSelectedWalk(this); }

void CSaveQuadT::MergeSelected() {
  if (!HasChildren()) return;
  bool all = true;
  for (CSaveQuadT* c : m_pChild) all = all && c->m_bSelected;
  if (all) {
    for (CSaveQuadT* c : m_pChild) {
      c->m_bSelected = 0;
      c->m_bLeaf = 0;
    }
    m_bLeaf = 1;
    m_bSelected = 1;
    return;
  }
  for (CSaveQuadT* c : m_pChild) c->MergeSelected();
}

void CSaveQuadT::ClearSelection() {
  if (m_bSelected) {
    m_bSelected = 0;
    return;
  }
  if (!HasChildren()) return;
  for (CSaveQuadT* c : m_pChild) c->ClearSelection();
}

void CSaveQuadT::SubdivideToFinest(double u, double v, CQuadT* root) {
  CSaveQuadT* node = this;
  CQuadT* cell = root->getManualSetCell(u, v, &node);
  if (!cell) return;
  while (node->HasChildren() && cell->HasChildren()) {
    node->subdiv();
    const int k = CQuadT::Quadrant(u, v, cell->CenterI(), cell->CenterJ());
    node = node->m_pChild[k];
    cell = cell->m_pChild[k];
  }
}

int CSaveQuadT::CountLeaves() const {
  if (m_bLeaf || !HasChildren()) return 1;
  int n = 0;
  for (const CSaveQuadT* c : m_pChild) n += c->CountLeaves();
  return n;
}
