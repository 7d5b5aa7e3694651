// The subdivision record: a complete tree of the same shape as the cell tree
// that stores only which nodes are leaves and which are selected. It is what
// the user edits, what the grid file stores and what each resolution keeps;
// the cell tree is rebuilt from it.
#pragma once

#include <iosfwd>

class CQuadT;

class CSaveQuadT {
public:
  CSaveQuadT();
  ~CSaveQuadT();
  CSaveQuadT(const CSaveQuadT&) = delete;
  CSaveQuadT& operator=(const CSaveQuadT&) = delete;

  // A complete tree with `depth` levels below this node; only the bottom
  // nodes are leaves, nothing selected.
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

  int HasChildren() const { return m_pChild[0] != nullptr; }
  // Number of leaves of the recorded subdivision below this node.
  int CountLeaves() const;

  int m_bLeaf;
  int m_bSelected;
  CSaveQuadT* m_pChild[4];
};
