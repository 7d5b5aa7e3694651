// Undo and redo of the scene: before every edit the editing code calls
// BeginStep with the step's name, which keeps a snapshot of the scene as it
// is (rectangle, levels, resolution, constraints, curves, regions, both
// subdivision records, freeze marks and the heights, so that an undo does
// not make the surface start over). Undo and Redo exchange the scene with a
// kept snapshot. The history also knows whether the scene differs from the
// one last saved or opened.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

class CGrid;
struct CSceneSnapshot;
struct CSceneSnapshotDeleter {
  void operator()(CSceneSnapshot* s) const;
};

class CSceneHistory {
 public:
  // Memory the kept snapshots may hold together; the oldest steps are
  // forgotten beyond it (the newest step is always kept).
  static constexpr size_t kDefaultLimitBytes = size_t{256} << 20;

  CSceneHistory();
  ~CSceneHistory();
  CSceneHistory(const CSceneHistory&) = delete;
  CSceneHistory& operator=(const CSceneHistory&) = delete;

  // Keeps the scene as it is now as the state before the step `name` (a
  // phrase such as "move constraint", shown as "Undo move constraint").
  // Forgets the steps that could be redone.
  void BeginStep(CGrid& grid, const std::string& name);
  // At the end of a gesture that may have changed nothing (a click that only
  // selected, a dialog cancelled): forgets the last step when the scene is
  // still the one it kept. True when the step was forgotten.
  bool DropIfUnchanged(CGrid& grid);

  bool CanUndo() const { return !m_Undo.empty(); }
  bool CanRedo() const { return !m_Redo.empty(); }
  // Name of the step Undo or Redo would take back or do again; empty if none.
  std::string UndoName() const;
  std::string RedoName() const;
  // Restores the scene kept before the last step (the scene now can be
  // redone); false when there is nothing to undo. Resumes the solver.
  bool Undo(CGrid& grid);
  bool Redo(CGrid& grid);
  // Forgets every step (the scene itself is not touched).
  void Clear();

  // Whether the scene has edits that are not in its file.
  bool IsModified() const { return m_iCurrent != m_iSaved; }
  // The scene now is the one in its file (saved, or just opened).
  void MarkSaved() { m_iSaved = m_iCurrent; }
  // The scene now is an edit: a change that no step records.
  void MarkModified() { m_iSaved = -1; }

  void SetLimitBytes(size_t bytes);
  size_t LimitBytes() const { return m_iLimit; }
  // Memory the kept snapshots hold.
  size_t Bytes() const { return m_iBytes; }
  size_t UndoCount() const { return m_Undo.size(); }
  size_t RedoCount() const { return m_Redo.size(); }

  // Whether the scene of `grid` is the one `snapshot` holds (heights and
  // selections aside).
  static bool SameScene(const CSceneSnapshot& snapshot, const CGrid& grid);
  // Gives the scene the world rectangle (x0, y0) ... (x1, y1): constraints,
  // curves and regions move with it, the subdivision, the freeze marks and
  // the heights stay on their grid points. No step is made.
  static void MoveToRectangle(CGrid& grid, double x0, double y0, double x1, double y1);

 private:
  using Snapshot = std::unique_ptr<CSceneSnapshot, CSceneSnapshotDeleter>;
  static Snapshot Take(const CGrid& grid, const std::string& name, int id);
  static void Restore(CGrid& grid, const CSceneSnapshot& s);
  void Trim();

  std::deque<Snapshot> m_Undo;  // oldest first
  std::deque<Snapshot> m_Redo;  // the next to redo last
  size_t m_iLimit = kDefaultLimitBytes;
  size_t m_iBytes = 0;
  // Each state of the scene gets a number: the current one, the one in the
  // file, and the next to give.
  int m_iCurrent = 0;
  int m_iSaved = 0;
  int m_iNextId = 1;
};
