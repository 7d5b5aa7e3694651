/*
 * Keeps undo and redo lists of whole-scene copies and swaps them with the live grid. Take copies
 * the grid's constraints, subdivision records, heights and marks into a snapshot, and Restore
 * rebuilds the grid from one. BeginStep is called before an edit and files the scene as it still
 * is; Undo and Redo take the nearest snapshot, file the current scene on the opposite list and
 * restore the one taken. In both lists the back is the step next to the current scene. m_iBytes is
 * the sum of the sizes of all listed snapshots, so each push and pop has to adjust it, and Trim
 * uses it to hold the lists to the limit.
 */
#include "grid/SceneHistory.h"

#include <algorithm>
#include <iostream>
#include <list>
#include <sstream>
#include <utility>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

namespace {

// Bits of CGrid::m_piPointMask.
constexpr int kActivePoint = 8;
constexpr int kFrozenPoint = 128;
// What a list element costs beyond the record itself (links, allocation).
constexpr size_t kNodeOverhead = 48;

}  // namespace

// The scene as it was before a step.
struct CSceneSnapshot {
  // On the undo list, the step that led away from this scene; on the redo list, the step that
  // leads to it.
  std::string name;
  int id = 0;  // the number of the state it holds
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int level = 0, baseLevel = 0, maxLevel = 0, highRes = 0;
  // Saved and restored, but SameScene does not compare them.
  int pointLead = 0, curveLead = 0, regionLead = 0;
  PointCstrList points;
  std::list<std::unique_ptr<CCntrCtrl>> curves;
  RegionList regions;
  std::string tree, treeOther;  // the subdivision records in their text form
  // Heights of the active positions (the others are rebuilt by the solver),
  // and the grid positions that carry the freeze mark.
  std::vector<int> heightAt;
  // Runs parallel to heightAt: heights[k] belongs to grid position heightAt[k].
  std::vector<double> heights;
  std::vector<int> frozen;
  // The other resolution's heights and coefficients; empty while all zero.
  std::vector<double> heightsOther, coefsOther;
  // The depth map, shared with the scene (a map never changes once held).
  std::shared_ptr<const CDepthMap> depth;
  // Set once by Take. The history adds and subtracts this same number, so it must not change while
  // the snapshot is listed.
  size_t bytes = 0;
};

// The snapshot type is complete only in this file, so the delete has to be compiled here.
void CSceneSnapshotDeleter::operator()(CSceneSnapshot* s) const { delete s; }

namespace {

PointCstrList CopyPoints(const PointCstrList& from) {
  PointCstrList to;
  for (const auto& p : from) to.push_back(std::make_unique<CPointCstr>(*p));
  return to;
}

std::list<std::unique_ptr<CCntrCtrl>> CopyCurves(
    const std::list<std::unique_ptr<CCntrCtrl>>& from) {
  std::list<std::unique_ptr<CCntrCtrl>> to;
  for (const auto& c : from) to.push_back(std::make_unique<CCntrCtrl>(*c));
  return to;
}

// Copies field by field: a field added to CRegionCstr must be added here, and in SameRegions if a
// change of it counts as an edit.
RegionList CopyRegions(const RegionList& from) {
  RegionList to;
  for (const auto& r : from) {
    auto copy = std::make_unique<CRegionCstr>();
    copy->m_bClosed = r->m_bClosed;
    copy->m_lstCorners = CopyPoints(r->m_lstCorners);
    copy->m_iFlags = r->m_iFlags;
    copy->m_dValue0 = r->m_dValue0;
    copy->m_dValue1 = r->m_dValue1;
    to.push_back(std::move(copy));
  }
  return to;
}

// The text holds no selection, and a node without children writes the same text as its fully
// expanded form. Comparing two texts therefore compares the subdivisions alone. A null record
// gives an empty text.
std::string TreeText(const CSaveQuadT* record) {
  std::ostringstream os;
  if (record) record->WriteInFile(os);
  return os.str();
}

// Selections and the invalid bit (which the solver recomputes) aside.
bool SamePoint(const CPointCstr& a, const CPointCstr& b) {
  return a.m_dX == b.m_dX && a.m_dY == b.m_dY && a.m_dGradX == b.m_dGradX &&
         a.m_dGradY == b.m_dGradY && (a.m_iFlags | CSTR_INVALID) == (b.m_iFlags | CSTR_INVALID) &&
         (a.FollowsSurface() || a.m_dHeight == b.m_dHeight);
}

bool SamePoints(const PointCstrList& a, const PointCstrList& b) {
  // With both end iterators given, lists of different lengths compare unequal; the order of the
  // points counts too.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const auto& p, const auto& q) { return SamePoint(*p, *q); });
}

bool SameNode(const CCntrNode& a, const CCntrNode& b) {
  return SamePoint(a, b) && a.m_dCurvLeft == b.m_dCurvLeft && a.m_dCurvRight == b.m_dCurvRight &&
         a.m_dTorsLeft == b.m_dTorsLeft && a.m_dTorsRight == b.m_dTorsRight;
}

bool SameCurve(const CCntrCtrl& a, const CCntrCtrl& b) {
  return a.m_bClosed == b.m_bClosed && a.m_iType == b.m_iType && a.m_iAutoBump == b.m_iAutoBump &&
         a.m_dDistLeft == b.m_dDistLeft && a.m_dDistRight == b.m_dDistRight &&
         a.m_dOrientLeft == b.m_dOrientLeft && a.m_dOrientRight == b.m_dOrientRight &&
         std::equal(a.m_lstNodes.begin(), a.m_lstNodes.end(), b.m_lstNodes.begin(),
                    b.m_lstNodes.end(),
                    [](const auto& p, const auto& q) { return SameNode(*p, *q); });
}

bool SameRegions(const RegionList& a, const RegionList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& p, const auto& q) {
    return p->m_bClosed == q->m_bClosed && p->m_iFlags == q->m_iFlags &&
           p->m_dValue0 == q->m_dValue0 && p->m_dValue1 == q->m_dValue1 &&
           SamePoints(p->m_lstCorners, q->m_lstCorners);
  });
}

// Positions come out in ascending order, so two results can be compared directly as vectors.
std::vector<int> FrozenPositions(const CGrid& g) {
  std::vector<int> at;
  for (size_t p = 0; p < g.m_piPointMask.size(); ++p)
    if (g.m_piPointMask[p] & kFrozenPoint) at.push_back(static_cast<int>(p));
  return at;
}

bool AllZero(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
}

size_t PointsBytes(const PointCstrList& l) {
  return l.size() * (sizeof(CPointCstr) + kNodeOverhead);
}

// Uses capacities, not sizes, because they are what the vectors and strings occupy. The depth map
// is left out, as it is shared with the scene.
size_t Footprint(const CSceneSnapshot& s) {
  size_t b = sizeof(CSceneSnapshot) + s.name.capacity() + s.tree.capacity() +
             s.treeOther.capacity() + PointsBytes(s.points);
  for (const auto& c : s.curves)
    b += sizeof(CCntrCtrl) + kNodeOverhead +
         c->m_lstNodes.size() * (sizeof(CCntrNode) + kNodeOverhead);
  for (const auto& r : s.regions)
    b += sizeof(CRegionCstr) + kNodeOverhead + PointsBytes(r->m_lstCorners);
  b += s.heightAt.capacity() * sizeof(int) + s.frozen.capacity() * sizeof(int);
  b +=
      (s.heights.capacity() + s.heightsOther.capacity() + s.coefsOther.capacity()) * sizeof(double);
  return b;
}

// Sends std::cout nowhere while alive: a restore rebuilds the grid as a load
// does, but it is not a load and writes none of its lines.
class CMuteConsole {
 public:
  // A stream with a null buffer goes into the bad state and drops what is written to it; the
  // destructor puts the buffer back and clears that state.
  CMuteConsole() : m_pOld(std::cout.rdbuf(nullptr)) {}
  ~CMuteConsole() {
    std::cout.rdbuf(m_pOld);
    std::cout.clear();
  }

 private:
  std::streambuf* m_pOld;
};

}  // namespace

CSceneHistory::CSceneHistory() = default;
CSceneHistory::~CSceneHistory() = default;

CSceneHistory::Snapshot CSceneHistory::Take(const CGrid& g, const std::string& name, int id) {
  Snapshot s(new CSceneSnapshot);
  s->name = name;
  s->id = id;
  s->x0 = g.m_dXMin, s->y0 = g.m_dYMin, s->x1 = g.m_dXMax, s->y1 = g.m_dYMax;
  s->level = g.m_iLevel;
  s->baseLevel = g_iBaseLevel;
  s->maxLevel = g.m_iMaxLevel;
  s->highRes = g_bHighRes;
  s->pointLead = g.m_iPointCstrLead, s->curveLead = g.m_iCurveLead, s->regionLead = g.m_iRegionLead;
  s->points = CopyPoints(g.m_lstPointCstr);
  s->curves = CopyCurves(g.m_lstCurves);
  s->regions = CopyRegions(g.m_lstRegions);
  s->tree = TreeText(g.m_pSaveQuadT);
  s->treeOther = TreeText(g.m_pSaveQuadTOther);
  for (size_t p = 0; p < g.m_piPointMask.size(); ++p)
    if (g.m_piPointMask[p] & kActivePoint) {
      s->heightAt.push_back(static_cast<int>(p));
      s->heights.push_back(g.m_pfHeightGrid[p]);
    }
  s->frozen = FrozenPositions(g);
  // What the history counts is what it holds.
  s->heightAt.shrink_to_fit();
  s->heights.shrink_to_fit();
  s->frozen.shrink_to_fit();
  s->depth = g.m_pDepthMap;
  // Both arrays are kept as soon as either has a nonzero value; otherwise both stay empty, which
  // Restore recognises by their size.
  if (!AllZero(g.m_pfHeightGridOther) || !AllZero(g.m_pfWaveCoefOther)) {
    s->heightsOther = g.m_pfHeightGridOther;
    s->coefsOther = g.m_pfWaveCoefOther;
  }
  s->bytes = Footprint(*s);
  return s;
}

// Heights and coefficients are not compared, so solver iterations alone leave the scene the same.
// Exact comparison of doubles works because the snapshot holds plain copies. The record texts are
// built only when the cheaper tests before them have passed.
bool CSceneHistory::SameScene(const CSceneSnapshot& s, const CGrid& g) {
  return s.x0 == g.m_dXMin && s.y0 == g.m_dYMin && s.x1 == g.m_dXMax && s.y1 == g.m_dYMax &&
         s.level == g.m_iLevel && s.maxLevel == g.m_iMaxLevel && s.baseLevel == g_iBaseLevel &&
         s.highRes == g_bHighRes && SamePoints(s.points, g.m_lstPointCstr) &&
         std::equal(s.curves.begin(), s.curves.end(), g.m_lstCurves.begin(), g.m_lstCurves.end(),
                    [](const auto& a, const auto& b) { return SameCurve(*a, *b); }) &&
         SameRegions(s.regions, g.m_lstRegions) && s.tree == TreeText(g.m_pSaveQuadT) &&
         s.treeOther == TreeText(g.m_pSaveQuadTOther) && s.frozen == FrozenPositions(g) &&
         s.depth == g.m_pDepthMap;
}

void CSceneHistory::Restore(CGrid& g, const CSceneSnapshot& s) {
  // Has to be worked out before Initialize gives the grid the snapshot's rectangle.
  const bool sameRectangle =
      s.x0 == g.m_dXMin && s.y0 == g.m_dYMin && s.x1 == g.m_dXMax && s.y1 == g.m_dYMax;
  {
    CMuteConsole mute;
    g_iMaxLevel = s.maxLevel;
    g_iBaseLevel = s.baseLevel;
    // Copies again instead of handing over the lists: the snapshot is const and the grid must own
    // its constraints.
    g.m_lstPointCstr = CopyPoints(s.points);
    g.m_lstCurves = CopyCurves(s.curves);
    g.m_lstRegions = CopyRegions(s.regions);
    g.m_iPointCstrLead = s.pointLead, g.m_iCurveLead = s.curveLead, g.m_iRegionLead = s.regionLead;
    // Both records are read into a grid initialised in low resolution, as a
    // load does; the resolution in use is set before the cells are rebuilt.
    g_bHighRes = 0;
    g.Initialize(s.level, 1, s.x0, s.y0, s.x1, s.y1);
    std::istringstream tree(s.tree), other(s.treeOther);
    g.m_pSaveQuadT->ReadInFile(tree);
    g.m_pSaveQuadTOther->ReadInFile(other);
    g_bHighRes = s.highRes;
    g.UpdateAllNormals();
    g.Next_Operation = OP_NONE;
    g.m_pDepthMap = s.depth;
    g.SetDiscMap();

    // The heights go back onto the positions they were kept at, and the
    // solver starts from them.
    for (size_t k = 0; k < s.heightAt.size(); ++k) {
      const size_t p = static_cast<size_t>(s.heightAt[k]);
      if (p < g.m_pfHeightGrid.size()) g.m_pfHeightGrid[p] = s.heights[k];
    }
    // Fills the numbered heights from the grid array, two coordinates per point. This must come
    // before ScatterHeights, which writes the other way and would otherwise replace the restored
    // heights with what the vectors held.
    for (int k = 0; k < g.m_iNbAPoints; ++k)
      g.m_pfHeights[k] = g.m_pfHeightGrid[g.Index(static_cast<int>(g.m_pfHPoints[2 * k]),
                                                  static_cast<int>(g.m_pfHPoints[2 * k + 1]))];
    g.WTimes(g.m_pfHeights.data(), g.m_pfWaveCoef.data());
    g.m_pQuadTree->ScatterHeights();
    for (const int p : s.frozen)
      if (static_cast<size_t>(p) < g.m_piPointMask.size()) g.m_piPointMask[p] |= kFrozenPoint;
    // Arrays left empty by Take, or of another size, do not match here, and the grid keeps the
    // values the rebuild gave it.
    if (s.heightsOther.size() == g.m_pfHeightGridOther.size())
      g.m_pfHeightGridOther = s.heightsOther;
    if (s.coefsOther.size() == g.m_pfWaveCoefOther.size()) g.m_pfWaveCoefOther = s.coefsOther;
    g.ComputeMinMaxHeights();
    g.UpdatePointCstrHeights();
    g.m_iNbIter = 0;
  }
  g.ShowCounts();
  g.Host().RelayoutWindow();
  if (!sameRectangle) g.Host().ResetCamera();
  g.Host().RedrawImageView();
  g.Host().RedrawGridView();
  ResumeSolverIfConverged(g);
}

// Moves the scene by editing a temporary snapshot and restoring it; no undo step is made here.
// Subdivision and heights are stored by grid position, so they follow the new rectangle without
// conversion.
void CSceneHistory::MoveToRectangle(CGrid& grid, double x0, double y0, double x1, double y1) {
  Snapshot s = Take(grid, "", 0);
  auto map = [&](CPointCstr& p) {
    // Keeps the relative position: x = 2.5 in 0..10 moved to 100..120 gives 100 + 0.25 * 20 = 105.
    // The old rectangle must have nonzero width and height, and is overwritten only after all
    // points are mapped.
    p.m_dX = x0 + (p.m_dX - s->x0) / (s->x1 - s->x0) * (x1 - x0);
    p.m_dY = y0 + (p.m_dY - s->y0) / (s->y1 - s->y0) * (y1 - y0);
  };
  for (auto& p : s->points) map(*p);
  for (auto& c : s->curves)
    for (auto& n : c->m_lstNodes) map(*n);
  for (auto& r : s->regions)
    for (auto& p : r->m_lstCorners) map(*p);
  s->x0 = x0, s->y0 = y0, s->x1 = x1, s->y1 = y1;
  Restore(grid, *s);
}

// Must run before the scene is changed. With m_iCurrent 4 and m_iNextId 7, the snapshot gets
// number 4, the scene about to be edited becomes 7, and the next step will get 8.
void CSceneHistory::BeginStep(CGrid& grid, const std::string& name) {
  m_Undo.push_back(Take(grid, name, m_iCurrent));
  m_iBytes += m_Undo.back()->bytes;
  for (const auto& s : m_Redo) m_iBytes -= s->bytes;
  m_Redo.clear();
  m_iCurrent = m_iNextId++;
  Trim();
  grid.Host().SceneChanged();
}

// For a step that turned out to change nothing: removes its snapshot and gives the scene its
// former number back. The redo steps dropped by BeginStep do not return.
bool CSceneHistory::DropIfUnchanged(CGrid& grid) {
  if (m_Undo.empty() || !SameScene(*m_Undo.back(), grid)) return false;
  m_iCurrent = m_Undo.back()->id;
  m_iBytes -= m_Undo.back()->bytes;
  m_Undo.pop_back();
  grid.Host().SceneChanged();
  return true;
}

std::string CSceneHistory::UndoName() const { return m_Undo.empty() ? "" : m_Undo.back()->name; }
std::string CSceneHistory::RedoName() const { return m_Redo.empty() ? "" : m_Redo.back()->name; }

bool CSceneHistory::Undo(CGrid& grid) {
  if (m_Undo.empty()) return false;
  // Taken off the list first, so it is owned here while Restore reads it and Trim cannot drop it.
  Snapshot before = std::move(m_Undo.back());
  m_Undo.pop_back();
  // The current scene has to be copied before Restore overwrites it. It carries the same step
  // name, so the step keeps its name when it moves to the redo list.
  Snapshot now = Take(grid, before->name, m_iCurrent);
  m_iBytes += now->bytes;
  m_iBytes -= before->bytes;
  Restore(grid, *before);
  m_iCurrent = before->id;
  m_Redo.push_back(std::move(now));
  Trim();
  grid.Host().SceneChanged();
  return true;
}

// Mirror image of Undo: the current scene goes to the undo list under the redone step's name, and
// the scene takes the number it had after that step.
bool CSceneHistory::Redo(CGrid& grid) {
  if (m_Redo.empty()) return false;
  Snapshot after = std::move(m_Redo.back());
  m_Redo.pop_back();
  Snapshot now = Take(grid, after->name, m_iCurrent);
  m_iBytes += now->bytes;
  m_iBytes -= after->bytes;
  Restore(grid, *after);
  m_iCurrent = after->id;
  m_Undo.push_back(std::move(now));
  Trim();
  grid.Host().SceneChanged();
  return true;
}

// The state numbers go on counting, so a number given out earlier is not used again.
void CSceneHistory::Clear() {
  m_Undo.clear();
  m_Redo.clear();
  m_iBytes = 0;
}

void CSceneHistory::SetLimitBytes(size_t bytes) {
  m_iLimit = bytes;
  Trim();
}

// The oldest undo steps go first, then the farthest redo steps; the step
// next to the current scene on each side stays.
void CSceneHistory::Trim() {
  // With a limit of 100 and undo steps of 40, 50 and 30, oldest first, the total of 120 drops to
  // 80 by removing the first. The total may stay above the limit: a single step of 150 is kept.
  while (m_iBytes > m_iLimit && m_Undo.size() > 1) {
    m_iBytes -= m_Undo.front()->bytes;
    m_Undo.pop_front();
  }
  while (m_iBytes > m_iLimit && m_Redo.size() > 1) {
    m_iBytes -= m_Redo.front()->bytes;
    m_Redo.pop_front();
  }
}
