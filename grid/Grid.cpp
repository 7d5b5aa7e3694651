/*
 * Sets up and tears down the height-field model and advances it one solver tick at a time.
 * Requests reach the tick as a code in Next_Operation: UpdateGrid dispatches it, rebuilds what
 * m_iNbIter says is stale, iterates, and turns the coefficients into heights, first by point
 * number and then on the grid. m_iNbIter is the shared signal: -1 asks for the energy matrix and
 * the constraint rows, 0 for the rows alone. Initialize must have sized the arrays and made the
 * trees before any of this runs, which the constructor sees to.
 */
#include "grid/Grid.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "grid/Edge.h"
#include "grid/GridHost.h"
#include "grid/LongTask.h"
#include "grid/QuadT.h"
#include "grid/Random.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "illumination/LightSource.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

int g_bHighRes = 0;
int g_iBaseLevel = 5;
// The grid has 2^7 + 1 = 129 points a side at this value. Initialize copies it to m_iMaxLevel, so
// a change has no effect on a grid until its next Initialize.
int g_iMaxLevel = 7;

CGrid::CGrid()
    : m_bRunSolver(1), m_bRecPlay(0), Next_Operation(0), m_iMaxLevel(g_iMaxLevel),
      m_iGridSize((1 << g_iMaxLevel) + 1), m_iLevel(5), m_iLevelSize(33), m_iNbCells(0),
      m_iNbAPoints(0), m_pQuadTree(nullptr), m_pSaveQuadT(nullptr), m_pSaveQuadTOther(nullptr),
      m_iNbIter(-1), m_pImageView(nullptr), m_pGridView(nullptr), m_dXMin(0), m_dXMax(100),
      m_dYMin(0), m_dYMax(100), m_dMinHeight(0), m_dMaxHeight(0), m_dCellSize(0), m_iNbLambda(0),
      m_iNbConstraints(0), m_dCstrScale(10.0), m_dRAR(0), m_iNbIterPerStep(9),
      m_pRemovedLights(nullptr), m_pAddedLights(nullptr), m_iDrawTexture(0), m_iImageWidth(-1),
      m_iImageHeight(-1), m_iTexWidth(-1), m_iTexHeight(-1), m_iWaveMode(WAVE_NEW),
      m_pHost(nullptr), m_iTreeLevels(-1) {
  // Cleared before Initialize, which would otherwise swap the two saved trees.
  g_bHighRes = 0;
  Initialize(g_iBaseLevel, 0, 0.0, 0.0, 100.0, 100.0);
  m_iDrawTexture = 0;
  Next_Operation = 0;
}

// FreeAll releases only the vectors and the lists; the trees and the light arrays are owned
// through raw pointers and go here.
CGrid::~CGrid() {
  FreeAll();
  DeleteTrees();
  delete[] m_pRemovedLights;
  delete[] m_pAddedLights;
}

void CGrid::SetHost(CGridHost* host) { m_pHost = host; }

CGridHost& CGrid::Host() const { return m_pHost ? *m_pHost : HeadlessHost(); }

void CGrid::CheckEvents() {
  if (g_bUINotReady != 0) return;
  // The time the toolkit takes (drawing a view, handling an event) is not
  // the solver's: the tick's budget counts it apart.
  const auto t0 = std::chrono::steady_clock::now();
  Host().CheckEvents();
  m_dEventSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// --- life cycle -------------------------------------------------------------------

void CGrid::AllocateArrays() {
  // Widened before multiplying, so the product is not formed in int. Max level 7 gives 129 x 129 =
  // 16641 points but 128 x 128 = 16384 cells.
  const size_t n2 = static_cast<size_t>(m_iGridSize) * m_iGridSize;
  const size_t cells = static_cast<size_t>(m_iGridSize - 1) * (m_iGridSize - 1);
  auto fill = [](auto& v, size_t n, auto value) { v.assign(n, value); };
  SurfaceChanged();
  SubdivisionChanged();
  fill(m_pfHeightGrid, n2, 0.0);
  fill(m_pfHeightGridOther, n2, 0.0);
  fill(m_pfWaveCoefGrid, n2, 0.0);
  fill(m_pfPointArea, n2, 0.0);
  fill(m_piPointMask, n2, 0);
  fill(m_pfNormalGrid, 3 * n2, 0.0);
  fill(m_pfCellNormalGrid, 3 * cells, 0.0);
  // Filled with -1 and not 0, because 0 is a real point number (a corner).
  fill(m_piHNumber, n2, -1);
  fill(m_piHLevelCode, n2, -1);
  fill(m_pfHPoints, 2 * n2, 0.0);
  fill(m_pfHeights, n2, 0.0);
  fill(m_pfWaveCoef, n2, 0.0);
  fill(m_pfWaveCoefOther, n2, 0.0);
  fill(m_pfTmpNodal, n2, 0.0);
  m_dMinHeight = 0.0;
  m_dMaxHeight = 0.0;
}

void CGrid::DeleteTrees() {
  delete m_pQuadTree;
  delete m_pSaveQuadT;
  delete m_pSaveQuadTOther;
  m_pQuadTree = nullptr;
  m_pSaveQuadT = nullptr;
  m_pSaveQuadTOther = nullptr;
  m_iTreeLevels = -1;
}

void CGrid::CreateTrees() {
  // Trees are built for one max level and cannot serve another. DeleteTrees leaves null pointers,
  // so the tests below then make all three again.
  if (m_iTreeLevels != m_iMaxLevel) DeleteTrees();
  if (!m_pQuadTree) m_pQuadTree = new CQuadT(this);
  if (!m_pSaveQuadT) {
    m_pSaveQuadT = new CSaveQuadT;
    m_pSaveQuadT->Create(m_iMaxLevel);
  }
  if (!m_pSaveQuadTOther) {
    m_pSaveQuadTOther = new CSaveQuadT;
    m_pSaveQuadTOther->Create(m_iMaxLevel);
  }
  m_iTreeLevels = m_iMaxLevel;
}

// The corners come as (xmin, ymin, xmax, ymax), while SetBoundingBox takes both x values first. A
// nonzero `keep` spares the constraint, curve and region lists; the arrays are refilled in either
// case.
void CGrid::Initialize(int level, int keep, double xmin, double ymin, double xmax, double ymax) {
  if (keep == 0) FreeAll();
  m_iLevel = level;
  m_iLevelSize = (1 << level) + 1;
  m_iMaxLevel = g_iMaxLevel;
  m_iGridSize = (1 << m_iMaxLevel) + 1;
  m_dXMin = xmin;
  m_dYMin = ymin;
  m_dXMax = xmax;
  m_dYMax = ymax;
  // Every array is sized for the N in force; a new N (after a grid file with
  // another max level) reallocates them all.
  AllocateArrays();

  m_SparseH.Clear();
  m_SparseC.clear();
  m_pfCstrValues.clear();
  m_pfLambda.clear();
  m_iNbLambda = 0;
  m_iNbConstraints = 0;
  m_dCstrScale = 10.0;

  // Makes the SetSparseH call at the end renumber the points and build the energy matrix, not just
  // the constraint rows.
  m_iNbIter = -1;
  Next_Operation = 0;
  m_iNbIterPerStep = 9;

  std::cout << xmin << ", " << ymin << ", " << xmax << ", " << ymax << std::endl;
  // The trees must exist before the rectangle is handed down to the cells.
  const bool newTrees = m_iTreeLevels != m_iMaxLevel;
  // Trees that CreateTrees is about to delete are not given the rectangle; their replacements get
  // it afterwards.
  if (!newTrees) SetBoundingBox(xmin, xmax, ymin, ymax);
  CreateTrees();
  if (newTrees) SetBoundingBox(xmin, xmax, ymin, ymax);
  m_pQuadTree->SetLevel(m_iLevel);
  std::cout << "CGrid::Initialize\t\t\tlevel : " << m_iLevel << std::endl;

  m_pSaveQuadT->SetLevel(m_iLevel);
  m_pSaveQuadTOther->SetLevel(m_iMaxLevel);
  // m_pSaveQuadT is the tree of the resolution in force, so in high resolution the one set to the
  // max level takes that place.
  if (g_bHighRes == 1) std::swap(m_pSaveQuadT, m_pSaveQuadTOther);

  // The lights survive a new Initialize: they are made once and freed by the destructor.
  if (!m_pRemovedLights) m_pRemovedLights = new CLightSource[kNbLights];
  if (!m_pAddedLights) m_pAddedLights = new CLightSource[kNbLights];

  SetSparseH();
}

void CGrid::FreeAll() {
  for (auto* v : {&m_pfHeightGrid, &m_pfHeightGridOther, &m_pfWaveCoefGrid, &m_pfPointArea,
                  &m_pfNormalGrid, &m_pfCellNormalGrid, &m_pfHPoints, &m_pfHeights, &m_pfWaveCoef,
                  &m_pfWaveCoefOther, &m_pfTmpNodal, &m_pfP, &m_pfAP, &m_pfR, &m_pfAR}) {
    v->clear();
    v->shrink_to_fit();
  }
  for (auto* v : {&m_piPointMask, &m_piHNumber, &m_piHLevelCode}) {
    v->clear();
    v->shrink_to_fit();
  }
  m_lstPointCstr.clear();
  m_lstAutoCstr.clear();
  m_lstCurves.clear();
  m_lstRegions.clear();
}

void CGrid::Reset() {
  std::cout << "Reset the grid" << std::endl;
  const int n2 = m_iGridSize * m_iGridSize;
  // The product is formed in floating point: from max level 8 on it no
  // longer fits an int.
  const double s = 10.0 / (static_cast<double>(n2) * 32767);
  // The noise is tiny: with 16641 points and Rand15 at 32767, a value is 10 / 16641, about 0.0006.
  // The grid copy of the coefficients is filled at every position because renumbering loads
  // m_pfWaveCoef from it, including for points that become active later.
  for (int p = 0; p < n2; ++p) {
    m_pfWaveCoef[p] = Rand15() * s;
    m_pfHeights[p] = Rand15() * s;
    m_pfWaveCoefGrid[p] = Rand15() * s;
  }
  // Brings the vector to the current number of constraints first; the loop below then overwrites
  // the kept multipliers too.
  ResizeLambda();
  for (double& l : m_pfLambda) l = Rand15() * s;
  CoefficientsToHeights();
  ComputeMinMaxHeights();
  UpdatePointCstrHeights();
  Post(OP_REBUILD_DISCMAP);
  ResumeSolverIfConverged(*this);
  Host().SetNumberIter(m_iNbIter);
}

void CGrid::SetBoundingBox(double xmin, double xmax, double ymin, double ymax) {
  m_dXMin = xmin;
  m_dXMax = xmax;
  m_dYMin = ymin;
  m_dYMax = ymax;
  // The smaller of the two spacings. A 100 x 150 rectangle at 129 points a side gives min(0.78125,
  // 1.171875) = 0.78125.
  m_dCellSize = std::min((xmax - xmin) / (m_iGridSize - 1), (ymax - ymin) / (m_iGridSize - 1));
  ComputeMinMaxHeights();
  if (m_pQuadTree) m_pQuadTree->SetWorldRect(xmin, ymin, xmax, ymax);
}

// --- heights and masks ------------------------------------------------------------

void CGrid::ComputeMinMaxHeights() {
  if (m_pfHeightGrid.empty()) return;
  // The search starts from grid position (0, 0), so without any active point both limits equal its
  // height.
  m_dMinHeight = m_dMaxHeight = m_pfHeightGrid[0];
  const int n2 = m_iGridSize * m_iGridSize;
  for (int p = 0; p < n2; ++p) {
    // Bit 8 marks the active points; the other positions are not unknowns of the solver and must
    // not widen the range.
    if (!(m_piPointMask[p] & 8)) continue;
    m_dMinHeight = std::min(m_dMinHeight, m_pfHeightGrid[p]);
    m_dMaxHeight = std::max(m_dMaxHeight, m_pfHeightGrid[p]);
  }
}

void CGrid::SetGridPointMask(int i, int j, int mask, int on) {
  int& m = m_piPointMask[Index(i, j)];
  m = on ? (m | mask) : (m & ~mask);
}

void CGrid::SetGridCellMask2(int i, int j, int mask, int on, CQuadT* root) {
  CQuadT* c = root->FindCell(i, j, i + 1, j + 1);
  // Only a leaf that is exactly this finest cell takes the mark. If a larger leaf covers the
  // place, nothing changes, since the mark would spread over its whole area.
  if (!c || !c->IsCell(i, j, i + 1, j + 1) || !c->IsLeaf()) {
    std::cout << "Error SetGridCellMask2 : trying to mark a cell that is not currently subdivided"
              << std::endl;
    return;
  }
  c->m_iMask = on ? (c->m_iMask | mask) : (c->m_iMask & ~mask);
  SubdivisionChanged();
}

void CGrid::ClearPointMarks() {
  // Clears bits 1 and 8 alone; every other bit of the mask is kept.
  for (int& m : m_piPointMask) m &= ~(1 | 8);
}

int CGrid::IsInside(double x, double y) const {
  return x >= m_dXMin && x <= m_dXMax && y >= m_dYMin && y <= m_dYMax;
}

// Maps the rectangle's left side to 0 and its right side to m_iGridSize - 1: with x from 0 to 100
// and 129 points, 50 becomes 64. Nothing is clamped, so points outside give values outside that
// range. The rectangle must have a nonzero width.
double CGrid::WorldToU(double x) const {
  return (x - m_dXMin) / (m_dXMax - m_dXMin) * (m_iGridSize - 1);
}
double CGrid::WorldToV(double y) const {
  return (y - m_dYMin) / (m_dYMax - m_dYMin) * (m_iGridSize - 1);
}
double CGrid::UToWorld(double u) const {
  return m_dXMin + u * (m_dXMax - m_dXMin) / (m_iGridSize - 1);
}
double CGrid::VToWorld(double v) const {
  return m_dYMin + v * (m_dYMax - m_dYMin) / (m_iGridSize - 1);
}

int CGrid::IsPointInMarkedTriangle(double x, double y) {
  CQuadT* c = m_pQuadTree->FindLeafAt(x, y);
  if (!c) return 0;
  const double u = WorldToU(x), v = WorldToV(y);
  // The signs of d1 and d2 tell on which side of the leaf's two diagonals the point lies, which
  // picks one of four triangles: bit 1 at low v, 2 at high u, 4 at high v, 8 at low u. In a leaf
  // from (0, 0) to (4, 4), the point (3, 2) has d1 = -1 and d2 = 1, hence bit 2. A point on a
  // diagonal counts for one triangle only; the centre goes to bit 1.
  const double d1 = (v - c->m_iJ0) - (u - c->m_iI0);
  const double d2 = (v - c->m_iJ0) + (u - c->m_iI1);
  int bit;
  if (d1 <= 0)
    bit = d2 <= 0 ? 1 : 2;
  else
    bit = d2 > 0 ? 4 : 8;
  return (c->m_iMask & bit) ? 1 : 0;
}

int CGrid::CountActivePoints() const {
  return static_cast<int>(std::count_if(m_piPointMask.begin(), m_piPointMask.end(),
                                        [](int m) { return (m & 8) != 0; }));
}

void CGrid::ShowCounts() {
  // Only the leaves are counted here; m_iNbAPoints is shown as the last numbering left it, so call
  // this after the rebuild.
  m_iNbCells = m_pQuadTree->CountLeaves();
  Host().SetNbActiveCells(m_iNbCells, m_iNbAPoints);
}

// --- the solver tick --------------------------------------------------------------

void CGrid::ResizeLambda() {
  const int old = m_iNbLambda;
  if (m_iNbConstraints == 0) {
    m_pfLambda.clear();
    m_pfLambda.shrink_to_fit();
    m_iNbLambda = 0;
    return;
  }
  m_pfLambda.resize(m_iNbConstraints);
  const double s = 1.0 / (static_cast<double>(m_iNbAPoints) * 32767);
  // Draws only the multipliers added since the last call. When the count falls, say from 10 to 6,
  // the resize has dropped the tail and the loop does not run.
  for (int k = old; k < m_iNbConstraints; ++k) m_pfLambda[k] = Rand15() * s;
  m_iNbLambda = m_iNbConstraints;
}

void CGrid::ComputeHeights() {
  // The transform works in place, so it runs on a copy and the coefficients stay intact for the
  // next iteration. Entries past m_iNbAPoints are left alone.
  std::copy(m_pfWaveCoef.begin(), m_pfWaveCoef.begin() + m_iNbAPoints, m_pfHeights.begin());
  if (m_iWaveMode != WAVE_NONE) invWTimes(m_pfHeights.data());
}

void CGrid::CoefficientsToHeights() {
  ComputeHeights();
  m_pQuadTree->ScatterHeights();
}

void CGrid::DispatchOperation(int code) {
  switch (code) {
    case OP_NONE:
      break;
    case OP_UPDATE_CONSTRAINTS:
      // The tick then rebuilds the constraint rows and restarts the iteration, but keeps the
      // numbering and the energy matrix.
      m_iNbIter = 0;
      break;
    case OP_REBUILD_SYSTEM:
      m_iNbIter = -1;
      break;
    case OP_REBUILD_DISCMAP:
      SetDiscMap();
      break;
    case OP_TO_HR_TRANSMIT:
      // Set before the call, which reads it to choose the progress message.
      g_bHighRes = 1;
      SwitchResolution(1);
      break;
    case OP_TO_LR_TRANSMIT:
      g_bHighRes = 0;
      SwitchResolution(1);
      break;
    case OP_TO_HR:
      g_bHighRes = 1;
      SwitchResolution(0);
      break;
    case OP_TO_LR:
      g_bHighRes = 0;
      SwitchResolution(0);
      break;
    case OP_SUBDIVIDE_SELECTED:
      SubdivideSelected();
      break;
    case OP_MERGE_SELECTED:
      MergeSelected();
      break;
    case OP_CONTOUR_ATTRIBUTES:
      RunContourAttributes();
      break;
    case OP_CONTOUR_ADDED:
      Host().DropClickedCurvePoints();
      DeselectAll();
      SetDiscMap();
      break;
    case OP_LOAD_GRID:
      LoadGridCommand();
      break;
    case OP_NEW_GRID:
      NewGridCommand();
      break;
    case OP_SAVE_GRID:
      SaveGridCommand();
      break;
    case OP_LOAD_IMAGE:
      Host().LoadImageCommand(*this);
      break;
    default:
      std::cout << "Error : CGrid::UpdateGrid() unknown Next_Operation" << std::endl;
      break;
  }
}

void CGrid::UpdateGrid() {
  CheckEvents();
  {
    // Events handled from here on meet a system in the middle of its change.
    CBusy busy(*this);
    if (m_iPendingHistory) RunPendingHistory();
    DispatchOperation(Next_Operation);
    // Emptied before the iteration, so a code posted by an event during the rest of the tick waits
    // for the next one.
    Next_Operation = OP_NONE;
    if (m_iNbIter <= 0) SetSparseH();
    // Must follow SetSparseH, which may change the number of constraints.
    ResizeLambda();
    IterateForTick();
    CheckEvents();
    ComputeHeights();
    CheckEvents();
    ScatterSolution();
    CheckEvents();
    // Reads the heights on the grid, so it has to come after ScatterSolution.
    ComputeMinMaxHeights();
    UpdatePointCstrHeights();
  }
  // The busy mark has ended here, so callbacks and redraws may evaluate the finished surface.
  CheckEvents();
  Host().RedrawGridView();
  Host().RedrawImageView();
  Host().SetNumberIter(m_iNbIter);
}

void CGrid::SubdivideSelected() {
  // The edit goes to the saved tree. The selection is copied to the working tree only after
  // SetDiscMap has redone the refinement, and the counts are shown once the points are renumbered.
  m_pSaveQuadT->subdivSelected();
  SetDiscMap();
  m_pQuadTree->CopySelection(m_pSaveQuadT);
  ShowCounts();
  Host().RedrawImageView();
  Host().RedrawGridView();
}

void CGrid::MergeSelected() {
  m_pSaveQuadT->MergeSelected();
  SetDiscMap();
  m_pQuadTree->CopySelection(m_pSaveQuadT);
  ShowCounts();
  Host().RedrawImageView();
  Host().RedrawGridView();
}

// Exchanges the saved tree, heights and coefficients with those of the other resolution. With
// `transmit` the present surface is carried over; without it the other resolution gets back its
// own coefficients.
void CGrid::SwitchResolution(int transmit) {
  CLongTask task(*this,
                 g_bHighRes ? "Switching to high resolution" : "Switching to low resolution");
  if (transmit) std::cout << "Transmit : m_iNbAPoints : " << m_iNbAPoints << std::endl;
  std::swap(m_pSaveQuadT, m_pSaveQuadTOther);
  std::swap(m_pfHeightGrid, m_pfHeightGridOther);
  SurfaceChanged();
  SubdivisionChanged();
  std::swap(m_pfWaveCoef, m_pfWaveCoefOther);
  if (transmit) {
    // m_pfWaveCoefGrid is not swapped, so the renumbering this asks for loads the coefficients of
    // the surface just left.
    m_iNbIter = -1;
    SetDiscMap();
  } else {
    // Parks the other resolution's coefficients, because the renumbering refills m_pfWaveCoef from
    // m_pfWaveCoefGrid. They are put back after SetDiscMap, and CoefficientsToHeights then makes
    // m_pfHeights real heights again.
    m_pfHeights = m_pfWaveCoef;
    m_iNbIter = -1;
    SetDiscMap();
    m_pfWaveCoef = m_pfHeights;
  }
  CoefficientsToHeights();
  ComputeMinMaxHeights();
  UpdatePointCstrHeights();
  Host().RedrawImageView();
  Host().RedrawGridView();
}
