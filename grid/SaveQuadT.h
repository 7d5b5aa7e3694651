// The subdivision record: a tree of the same shape as the cell tree that
// stores only which nodes are leaves and which are selected. It is what the
// user edits, what the grid file stores and what each resolution keeps; the
// cell tree is rebuilt from it. Nodes are made where the record is split or
// walked into; a node that is not a leaf and has no children stands for the
// finest subdivision below it (what a uniform record at the max level is),
// so that record costs one node until it is edited.
#pragma once

#include <iosfwd>

class CQuadT;

class CSaveQuadT {
 public:
  CSaveQuadT();
  ~CSaveQuadT();
  CSaveQuadT(const CSaveQuadT&) = delete;
  CSaveQuadT& operator=(const CSaveQuadT&) = delete;

  // A record with `depth` levels below this node: the finest subdivision
  // (only the bottom nodes are leaves), nothing selected, no node made yet.
  void Create(int depth);
  // Leaves exactly at depth L below this node.
  void SetLevel(int L);
  // Splits this leaf one level.
  void subdiv();
  // Every selected leaf split one level, its children the new selection.
  void subdivSelected();
  // Every node whose four children are all selected becomes a selected leaf.
  void MergeSelected();
  // Clears m_bSelected down every path to the first selected node.
  void ClearSelection();
  // Splits the record leaf containing grid point (u, v) down to the bottom.
  void SubdivideToFinest(double u, double v, CQuadT* root);

  // --- text form (grid/SaveQuadTFile.cpp) -----------------------------------
  // Writes the record depth first: "N" for a leaf, otherwise "b", the four
  // children separated by "v", and "e"; no separators, no line end.
  void WriteInFile(std::ostream& os) const;
  // Reads one record from the current position (whitespace skipped before
  // every character). Returns false, with the console line "Error
  // CSaveQuadT::ReadInFile\t\tNon valid Character" (no line end), on a
  // character out of place, at the end of the input, or where the text goes
  // deeper than this record; the nodes read so far keep their new values.
  bool ReadInFile(std::istream& is);

  // Whether the node is above the bottom of the record, so that it can be split.
  int CanSplit() const { return m_iLevel > 0; }
  // Whether the four children exist. A node that can be split may have none:
  // then it is a leaf, or it stands for the finest subdivision below it.
  int HasChildren() const { return m_pChild[0] != nullptr; }
  // Makes the four children if they do not exist: the finest subdivision
  // below this node, nothing selected. Nothing at the bottom.
  void MakeChildren();
  // Number of leaves of the recorded subdivision below this node.
  int CountLeaves() const;

  int m_bLeaf;
  int m_bSelected;
  // Levels below this node down to the bottom of the record (0 there).
  int m_iLevel;
  CSaveQuadT* m_pChild[4];
};
