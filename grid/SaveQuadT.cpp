#include "grid/SaveQuadT.h"

#include <iostream>

#include "grid/QuadT.h"

CSaveQuadT::CSaveQuadT()
    : m_bLeaf(0), m_bSelected(0), m_iLevel(0), m_pChild{nullptr, nullptr, nullptr, nullptr} {}

// The four children are one array (CSaveQuadT[4]): an edited record at a
// high max level has millions of nodes.
CSaveQuadT::~CSaveQuadT() { delete[] m_pChild[0]; }

void CSaveQuadT::Create(int depth) {
  delete[] m_pChild[0];
  for (CSaveQuadT*& c : m_pChild) c = nullptr;
  m_iLevel = depth;
  m_bSelected = 0;
  m_bLeaf = depth == 0 ? 1 : 0;
}

void CSaveQuadT::MakeChildren() {
  if (HasChildren() || !CanSplit()) return;
  CSaveQuadT* block = new CSaveQuadT[4];
  for (int k = 0; k < 4; ++k) {
    block[k].m_iLevel = m_iLevel - 1;
    block[k].m_bLeaf = m_iLevel - 1 == 0 ? 1 : 0;
    m_pChild[k] = block + k;
  }
}

// Leaves at depth L need the nodes down to there; a uniform record at the
// bottom needs none below a node that has none.
void CSaveQuadT::SetLevel(int L) {
  m_bLeaf = L == 0 ? 1 : 0;
  if (L > 0 && L < m_iLevel) MakeChildren();
  if (!HasChildren()) return;
  for (CSaveQuadT* c : m_pChild) c->SetLevel(L - 1);
}

void CSaveQuadT::subdiv() {
  if (!CanSplit()) {
    std::cout << "Error: Attempt to subdivise a leaf in CSaveQuadT" << std::endl;
    return;
  }
  MakeChildren();
  m_bLeaf = 0;
  for (CSaveQuadT* c : m_pChild) c->m_bLeaf = 1;
}

namespace {

// Returns false when the walk must stop (a selected bottom node).
bool SubdivSelectedWalk(CSaveQuadT* n) {
  if (n->m_bSelected) {
    if (!n->CanSplit()) {
      std::cout << "Error CSaveQuadT::subdivSelected()  Attempt to subdivise a highest level cell"
                << std::endl;
      return false;
    }
    n->subdiv();
    n->m_bSelected = 0;
    for (CSaveQuadT* c : n->m_pChild) c->m_bSelected = 1;
    return true;
  }
  // Below a node without children nothing is selected.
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
  while (node->CanSplit() && cell->CanSplit()) {
    node->subdiv();
    cell->MakeChildren();
    const int k = CQuadT::Quadrant(u, v, cell->CenterI(), cell->CenterJ());
    node = node->m_pChild[k];
    cell = cell->m_pChild[k];
  }
}

int CSaveQuadT::CountLeaves() const {
  if (m_bLeaf) return 1;
  // The finest subdivision below a node without children: 4^level leaves.
  if (!HasChildren()) return 1 << (2 * m_iLevel);
  int n = 0;
  for (const CSaveQuadT* c : m_pChild) n += c->CountLeaves();
  return n;
}
