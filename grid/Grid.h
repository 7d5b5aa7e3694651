// The model: a height field over a rectangle of the image plane, sampled on
// (2^M + 1) x (2^M + 1) grid points of which the active ones (decided by the
// quad tree) are the unknowns. The grid owns the trees, the constraint and
// curve lists, the solver state and the lights, and drives one solver tick
// per call of UpdateGrid.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "grid/FreeRegions.h"
#include "grid/GridGlobals.h"
#include "grid/ModelArrays.h"
#include "grid/Operations.h"
#include "grid/SceneHistory.h"
#include "illumination/InterpCoefs.h"
#include "solver/DepthMap.h"
#include "solver/DirectSolver.h"
#include "solver/SolverJob.h"
#include "solver/SparseRow.h"

class CQuadT;
class CSaveQuadT;
class CEdge;
class CGridHost;
class CPointCstr;
class CCntrCtrl;
class CRegionCstr;
class CLightSource;
class CImageView;
class CGridView;
class CAnimRecorderUI;
class CScissorsUI;

// The three bases the solver can iterate in, and the exact direct solve
// (which works on the nodal heights, as WAVE_NONE).
enum { WAVE_NONE = 0x200, WAVE_SIMPLE = 0x400, WAVE_NEW = 0x800, WAVE_DIRECT = 0x1000 };

class CGrid {
 public:
  CGrid();
  ~CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  // --- host -----------------------------------------------------------------
  // Installs the interface (null: headless). The grid does not own it.
  void SetHost(CGridHost* host);
  CGridHost& Host() const;

  // --- scene history -----------------------------------------------------------
  // Undo and redo of the edits, and whether the scene has unsaved edits.
  CSceneHistory& History() { return m_History; }
  const CSceneHistory& History() const { return m_History; }
  // Keeps the scene for undo before an edit named `name` (CSceneHistory).
  void BeginStep(const std::string& name) { m_History.BeginStep(*this, name); }
  // The grid file the scene was last saved to or opened from; empty for a
  // scene that has none yet.
  std::string m_sGridFile;
  // Whether a solver tick or a rebuild of the cells and the system is under
  // way: the toolkit may then run callbacks in its middle (CheckEvents), and
  // a read-out that evaluates the surface must wait for it to end.
  bool IsBusy() const { return m_iBusy > 0; }
  // Marks the grid busy while alive.
  class CBusy {
   public:
    explicit CBusy(CGrid& g) : m_Grid(g) { ++m_Grid.m_iBusy; }
    ~CBusy() { --m_Grid.m_iBusy; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

   private:
    CGrid& m_Grid;
  };
  int m_iBusy = 0;
  // Undo (negative) or redo (positive) steps asked while the solver pump
  // runs, carried out at the start of the next tick (io/GridCommands.cpp).
  int m_iPendingHistory = 0;
  void RunPendingHistory();
  // Before a command that replaces the scene: with unsaved edits, asks
  // whether to save them (save / discard / cancel); false to cancel.
  bool ConfirmDiscard();
  // Asks for a file name and saves the scene to it; true when saved.
  bool SaveGridAs();
  // The values of the selected point constraint typed in a dialog, as one
  // step; false when none is selected or the dialog is cancelled.
  bool EditSelectedPointValues();
  // The world rectangle a photograph of w x h pixels gives: anchored at
  // (0, 0), the shorter side 100.
  static void PhotographRectangle(int w, int h, double& x1, double& y1);
  // After a photograph is opened: the grid takes its proportions, at once
  // when the scene has no constraints or curves, after asking otherwise
  // (constraints and curves move with the rectangle). Not an edit of the
  // scene, but a step that undo takes back.
  void FitToPhotograph();
  // After a grid file is loaded: opens the photograph it names, or says
  // that it is missing.
  void OpenScenePhotograph();

  // --- life cycle -------------------------------------------------------------
  void Initialize(int level, int keep, double xmin, double ymin, double xmax, double ymax);
  void FreeAll();
  void Reset();
  void SetBoundingBox(double xmin, double xmax, double ymin, double ymax);

  // --- the solver tick ----------------------------------------------------------
  void UpdateGrid();
  // Posts an operation for the next tick (one slot).
  void Post(int code) { Next_Operation = code; }
  // Resizes m_pfLambda to m_iNbConstraints, keeping old values and drawing
  // new ones uniformly in [0, 1 / m_iNbAPoints].
  void ResizeLambda();
  // Coefficients to heights by point number (m_pfHeights).
  void ComputeHeights();
  // The same, then both vectors onto the grid.
  void CoefficientsToHeights();
  void SubdivideSelected();
  void MergeSelected();

  // --- photograph, texels and lights (illumination/Texels.cpp, Lights.cpp) ----
  // Takes the photograph: `rows` holds height rows of rowBytes bytes (bottom
  // row first, RGB triples). Makes the padded power-of-two texture and clear
  // gap flags; the diffuse map, its textures and the texel records of the
  // previous photograph go (re-lighting makes them anew when it needs them).
  // False (nothing changed) for an empty picture, and for one of more than
  // kMaxPhotographTexels pixels (with the reason in `why`).
  bool SetPhotograph(const unsigned char* rows, int width, int height, int rowBytes,
                     std::string* why = nullptr);
  // A photograph costs 3 bytes per pixel of its padded texture and a byte
  // per pixel for its gap flag, and the view's texture of it; re-lighting
  // adds its texel records (64 bytes a pixel), its diffuse coefficients (24)
  // and two more textures. The largest photograph taken is the PNG and JPEG
  // readers' bound: 64 Mi pixels.
  static constexpr long long kMaxPhotographTexels = 64ll * 1024 * 1024;
  // Kept for the order of the loading steps: the records carry no
  // coordinates (record y * w + x is texel (x, y)), so this only checks that
  // a photograph is held.
  void InitializeCoordsTexels();
  // Locates every texel outside the gaps and interpolates its normal; the
  // first call makes the texel records.
  void ComputeCoefsTexels();
  // Interpolates the texel normals again from their stored locations.
  void ComputeNormalsOnly();
  // Marks the texels whose leaf has a triangle in a position gap.
  void TestTexelsInDiscontinuity();
  // The normal of texel (x, y) (zero before its first location), or null
  // outside the photograph.
  const double* GetTexelNormal(int x, int y) const;
  // Whether the diffuse map and its two textures have been made (by the
  // first ComputeKd); until then both textures are the photograph and every
  // diffuse coefficient is 0.
  bool HasDiffuseMap() const;
  // Makes them as they are before the first computation.
  void MakeDiffuseMap();
  // The padded diffuse and re-lit textures (the photograph until made).
  const unsigned char* KdTexture() const;
  const unsigned char* IllumTexture() const;
  // Diffuse coefficient of texel (x, y) in channel 0-2; 0 before the first
  // computation and outside the photograph.
  double KdAt(int x, int y, int channel) const;
  // Record `index` (0-3 lights, 4 ambient) of category LIGHT_REMOVED or
  // LIGHT_ADDED; null (with an error line for a bad category) otherwise.
  CLightSource* GetLightSource(int index, int category);
  int GetLightActive(int index, int category);
  void SetLightActive(int index, int category);
  void ClearLightActive(int index, int category);
  int GetLightDraw(int index, int category);
  void SetLightDraw(int index, int category);
  void ClearLightDraw(int index, int category);
  // Direction from Theta (from +z) and Phi (from +x towards +y), in degrees.
  void SetLightAngles(int index, int category, double theta, double phi);
  void GetLightAngles(int index, int category, double* theta, double* phi);
  void GetLightIntensity(int index, int category, double* rgb);
  void SetLightIntensity(int index, int category, const double* rgb);
  // Tube colour as bytes (components times 255, truncated).
  void GetLightColor(int index, int category, unsigned char* rgb);
  void SetLightColor(int index, int category, const unsigned char* rgb);
  bool AnyRemovedLightActive() const;
  bool AnyAddedLightActive() const;
  // Any of lights 1-4 of either category (the ambient records not counted).
  bool AnyLightActive() const;
  // Irradiance of the category's active records at `normal` into s[3];
  // true when any record of the category is active.
  bool SumRemovedLights(const double* normal, double* s) const;
  bool SumAddedLights(const double* normal, double* s) const;
  // The diffuse map and the re-lit texture from the texel normals; false,
  // with its message, when there is no photograph or no removed light.
  bool ComputeKd();
  // ComputeKd, then the two textures go to the views.
  void GetKd();
  // The resolution switches of the tick (g_bHighRes already set).
  void SwitchResolution(int transmit);

  // --- heights and masks ------------------------------------------------------
  int Index(int i, int j) const { return m_iGridSize * j + i; }
  double GetHeight(int i, int j) const { return m_pfHeightGrid[Index(i, j)]; }
  void ComputeMinMaxHeights();
  int GetGridPointMask(int i, int j, int mask) const { return m_piPointMask[Index(i, j)] & mask; }
  void SetGridPointMask(int i, int j, int mask, int on);
  void SetGridCellMask2(int i, int j, int mask, int on, CQuadT* root);
  void ClearPointMarks();
  int IsPointInMarkedTriangle(double x, double y);
  // 1 when the world point lies in the grid's rectangle (borders included).
  int IsInside(double x, double y) const;
  // Continuous grid coordinates of a world point, and back.
  double WorldToU(double x) const;
  double WorldToV(double y) const;
  double UToWorld(double u) const;
  double VToWorld(double v) const;
  // Number of active points (bit 8) on the grid.
  int CountActivePoints() const;
  // Shows the leaf and active-point counts through the host.
  void ShowCounts();
  // Lets the user's pending input be handled, once the interface is ready.
  void CheckEvents();
  double m_dEventSeconds = 0.0;  // time spent in CheckEvents, summed

  // --- point constraints (solver/PointCstrGrid.cpp) -----------------------------
  // Positions are world coordinates; "type" is CSTR_POSITION or CSTR_NORMAL.
  // Copies the record (selection cleared) to the front of the manual list.
  void AddPointCstr(const CPointCstr& record);
  // Highlights the manual records of the type within the pick tolerance and
  // unhighlights all others; true if any is highlighted.
  bool HighlightPointCstr(double x, double y, int type);
  // Leaves at most one manual record selected: among the records of the type
  // under (x, y), repeated clicks move the selection.
  void SelectPointCstr(double x, double y, int type);
  // Every manual record and every curve loses its selection.
  void DeselectAll();
  // The first selected manual record moves by (dx, dy) and is revalidated.
  void MoveSelectedPointCstr(double dx, double dy);
  void SetSelectedHeight(double h);
  // Height of the first selected position record; 0.0 if none.
  double GetSelectedHeight() const;
  void ChangeSelectedGradient(double dgx, double dgy);
  // Removes the first selected manual record and selects the next one of the
  // same kind (position bit), wrapping to the front.
  void DeleteSelectedPointCstr();
  // Tab and Shift+Tab: the selection walks the records of the type.
  void SelectNextPointCstr(int type);
  void SelectPreviousPointCstr(int type);
  // Sets or clears the invalid bit: the record's stencil touches a gap.
  void ValidatePointCstr(CPointCstr& record);
  void ValidateAllPointCstrs();
  // Heights of the point constraints that follow the surface (normal bit).
  void UpdatePointCstrHeights();
  // Sets (on != 0) or clears the freeze mark of the active grid positions
  // within the brush radius of the brush centre (x, y), the 2D view's
  // m_dCursorX, m_dCursorY.
  void FreezeAround(int on, double x, double y);
  // Surface height at a world point; 0 outside the grid.
  double SurfaceHeightAt(double x, double y);
  // Leading integers of the manual, generated and region lists, kept for
  // the grid file (written back as read).
  int m_iPointCstrLead = 0;
  int m_iAutoCstrLead = 0;
  int m_iRegionLead = 0;

  // --- curves (solver/ContourGrid.cpp, solver/ContourAttributes.cpp) ------------------
  // Positions are world coordinates; the pick tolerance is 1.0 x g_dZoom2D
  // (Manhattan); "type" and "typeMask" are CURVE_* bits.
  // A new curve from the points (its nodes run in the reverse of the list
  // order; fewer than 3 points make an open curve) at the front of the curve
  // list; posts OP_CONTOUR_ADDED.
  void AddContour(const std::list<std::unique_ptr<CPointCstr>>& points, int type, int closed);
  // The same for a path of the scissors tool, thinned first (Simplify).
  void AddTracedContour(const std::list<std::unique_ptr<CPointCstr>>& points, int type, int closed);
  // Highlights the nodes under (x, y) and their curves; true if any.
  bool HighlightCurveNodes(double x, double y);
  // Selects a node under (x, y) of a matching curve, and its curve; repeated
  // clicks move the selection among overlapping candidates. Returns the
  // chosen curve's type bits, 0 if none.
  int SelectCurveNode(double x, double y, int typeMask);
  // The first selected node of every matching curve moves by (dx, dy).
  void MoveSelectedCurveNode(double dx, double dy, int typeMask);
  void DeleteSelectedCurveNodes();
  void DeleteSelectedCurve();
  void SetCurveTypeAt(double x, double y, int type);
  void DeselectCurves(int typeMask);
  // Offsets of every curve with L = 1.1.
  void UpdateAllNormals();
  // Makes the generated constraint list anew from the curves.
  void UpdateConstraintsFormCurves();
  // The "Contour Attributes" editor for the curve with a node at (x, y); the
  // curve takes `type`. The host shows the dialog (headless: cancelled).
  void RunContourAttributes(double x, double y, int type);
  // The same with the click position and curve type stored below (the tick
  // runs it for OP_CONTOUR_ATTRIBUTES).
  void RunContourAttributes();
  // Set by the 2D view before it posts OP_CONTOUR_ATTRIBUTES.
  double m_dContourAttribX = 0.0;
  double m_dContourAttribY = 0.0;
  int m_iContourAttribType = 0;
  // The height-field export dialog the main window's command shows (not
  // owned; made by the interface with the grid).
  class CHeightFieldDialog* m_pHeightFieldDialog = nullptr;

  // --- discontinuity map (solver/DiscMap.cpp) ----------------------------------------
  // Rebuilds every discontinuity mark, the refinement along the curves and the
  // generated constraints, then the whole system.
  void SetDiscMap();
  // The steps of SetDiscMap, in its order.
  void RemoveOnePointCurves();
  // Gap triangles of the [p] curves, crease points of the [n] curves.
  void RasteriseCurves();
  // Cell bits 16 / 32 where both ends of a finest cell's diagonal are crease points.
  void SetDiagonalMarks();
  // The finest cell under every generated constraint becomes a leaf.
  void RefineAtGeneratedConstraints();
  // Edge bits 2 / 4 from the triangle marks, the grid's border as gap outside.
  void SetEdgeGapFlags();

  // --- interpolation and normals (grid/Interpolation.cpp) ----------------------------
  // Surface height at continuous grid coordinates (u, v).
  double GetHeightAt(double u, double v);

  // --- assembly and solver (solver/Assembly.cpp, solver/Solver.cpp) ------------
  // assembly (solver/Assembly.cpp)
  // Numbers the active points (corners 0..3, then level by level from the
  // root, side midpoints before centres), fills m_piHNumber, m_pfHPoints,
  // m_piHLevelCode and m_iNbAPoints, and loads m_pfWaveCoef from
  // m_pfWaveCoefGrid.
  void BuildHNumerotation();
  // With m_iNbIter -1: renumbers and rebuilds the energy matrix (m_iNbIter
  // becomes 0); always: rebuilds the constraint rows from the lists.
  void SetSparseH();
  // Area weights m_pfPointArea, then m_SparseH anew (m_iNbAPoints rows):
  // the torsion and second-difference terms, the fairness curves' squared
  // second differences and the depth map's diagonal.
  void AddGridSmoothness();
  // Frees every constraint row and value; m_iNbConstraints 0.
  void ClearConstraintRows();
  // Rows of every valid point constraint, manual list first, then generated.
  void SetConstraintRows();
  // One row pinning the interpolated height at world point (x, y); nothing
  // outside the grid.
  void AddPositionRow(double x, double y, double height);
  // Two rows, dh/dy = gy then dh/dx = gx, by central differences over one
  // cell around world point (x, y); nothing when a sample is outside.
  void AddNormalRows(double x, double y, double gx, double gy);
  // The first active position met stepping from (i, j) by (di, dj) (a unit
  // step along x or y); 0 when the step leaves the grid first.
  int FindActiveNeighbour(int i, int j, int di, int dj, int* ni, int* nj) const;
  // solver (solver/Solver.cpp, solver/Transforms.cpp)
  // The unknowns are hierarchical coefficients c with heights h = S c; the
  // system is K [c; lambda] = [0; b] with K = [S'HS, S'G'; GS, 0], n =
  // m_iNbAPoints coefficients followed by m = m_iNbConstraints multipliers.
  // One slice of conjugate-residual iterations (restarting first when
  // m_iNbIter is 0); stops the pump when the residual vanishes.
  void IterateSolver();
  // The tick's iteration: slices until the host's tick budget has passed,
  // the solver stopped, an operation was posted or a restart is asked for
  // (one slice with no budget).
  void IterateForTick();
  double m_dTickIterationSeconds = 0.0;  // the time the last IterateForTick took
  // out = K v; v and out hold n + m entries.
  void SystemTimes(const double* v, double* out);
  // out = K [m_pfWaveCoef; m_pfLambda].
  void SystemTimesCurrent(double* out);
  // In place, coefficients to heights (v: n entries); nothing in WAVE_NONE.
  void invWTimes(double* v);
  // Heights h to coefficients c (n entries each, separate arrays); the
  // inverse of invWTimes; a copy in WAVE_NONE.
  void WTimes(const double* h, double* c);
  // In place, v <- S' v, the adjoint of invWTimes; nothing in WAVE_NONE.
  void invWTransposeTimes(double* v);
  // Changes the basis (WAVE_*) keeping the surface; restarts the iteration.
  void SetBasisMode(int mode);
  // Debugging: coefficients to heights and back, shown as a height field.
  void TestWInvW();
  // The predicting parents of every point as flat arrays, for the basis mode
  // in force. Built when the solver first needs them after a change of the
  // numbering, the gap edges or the mode, and kept across ticks; while they
  // are valid the three transforms run on them (the same arithmetic in the
  // same order as the tree walks, without chasing cells and edges).
  void BuildPredictionTable();
  std::vector<int> m_piPredParents;  // 4 point numbers per point, -1 unused
  std::vector<int> m_piPredCount;    // number of usable parents per point
  int m_iPredMode = 0;               // mode the table is valid for; 0 none
  int m_iPredVersion = -1;           // m_iSystemVersion the table was built for
  // Bumped by every change of the numbering, the energy or the gap edges:
  // what the prediction table was built from. Code that edits m_SparseH by
  // hand bumps it too.
  int m_iSystemVersion = 0;
  // Brings the prediction table up to date.
  void UpdateSolverTables();
  // The tick's direct solve (WAVE_DIRECT): the exact constrained minimum.
  void DirectSolve();
  // Heights and coefficients by point number onto the grid positions.
  void ScatterSolution();
  // The exact solver shared by the direct mode and the convergence test;
  // made when first needed. While a job solves (m_SolverJob.Busy()) it is
  // the job's.
  CDirectSolver& Direct();
  std::unique_ptr<CDirectSolver, CDirectSolverDeleter> m_pDirect;
  // The exact solves of the convergence test and of the direct mode run as
  // jobs, on a worker thread when the host says so (SolveInBackground): the
  // interface thread goes on (the iteration, or the views with the last
  // surface) and takes the answer at a later slice or tick. Declared after
  // the solver, so that it goes first and waits for its solve.
  CSolverJob m_SolverJob;
  enum { JOB_MEASURE, JOB_DIRECT };
  // The energy as the jobs read it: a copy made once per system version.
  std::shared_ptr<const CCsrMatrix> SharedEnergy();
  std::shared_ptr<const CCsrMatrix> m_pSharedH;
  int m_iSharedHVersion = -1;
  int m_iRestarts = 0;        // restarts of the iteration: what a measure belongs to
  int m_iDirectRequests = 0;  // direct solves asked for: what a direct answer belongs to
  int m_iDirectVersion = -1;  // the system version the last direct solve was asked for
  std::vector<double> m_pfMeasureHeights;  // the surface being measured
  // A small-value verdict (VERDICT_RR or VERDICT_PP, -1 none) waiting for
  // its measure, with its value: the iteration does not go on meanwhile.
  int m_iWaitingVerdict = -1;
  double m_dWaitingValue = 0.0;
  // The tick has nothing to do until the worker answers (a direct solve, a
  // breakdown's measure): the pump waits without ticking.
  bool WaitingForSolverJob() const;
  // Distance (max norm) of the current surface from the nearest constrained
  // minimum and that minimum's height range. MEASURE_DONE with both set,
  // MEASURE_NONE when it cannot be had, MEASURE_PENDING while the job that
  // measures works (call again later: the answer is for the surface of the
  // first call, as long as the iteration did not restart).
  enum { MEASURE_DONE, MEASURE_NONE, MEASURE_PENDING };
  int MeasureSolverError(double* error, double* range);
  int FinishMeasure(const CSolverJob::COutput& out, double* error, double* range);
  void ApplyDirectAnswer(const CSolverJob::COutput& out);
  // The one place that decides whether the iteration goes on: called with
  // (r, Kr) (VERDICT_RR) and (Kp, Kp) (VERDICT_PP) at the start of every
  // iteration, at the end of a slice, and when a number stopped being
  // finite. Stops the pump itself; answers VERDICT_GO_ON, VERDICT_STOP or
  // VERDICT_RESTARTED (the search vectors were made afresh).
  enum { VERDICT_RR, VERDICT_PP, VERDICT_SLICE_END, VERDICT_NONFINITE };
  enum { VERDICT_GO_ON, VERDICT_STOP, VERDICT_RESTARTED };
  int ConvergenceVerdict(int when, double value);
  // The iteration's convergence test, reset at every restart.
  struct CConvergence {
    double lastTolerance = 0.0;        // absolute tolerance of the last measure
    bool noReference = false;          // no exact reference can be had
    double rarMax = 0.0, ppMax = 0.0;  // largest (r, Kr) and (Kp, Kp) since the restart
    double r0 = 0.0;                   // |r| at the restart
    double kappa = -1.0;               // error / |r| at the last measure (< 0: none yet)
    int slices = 0, nextMeasure = 0, gap = 1;
    double bestError = -1.0;
    int bestIter = 0;
    bool measuring = false;   // a slice end's measure is under way
    double measuredRn = 0.0;  // |r| of the surface it measures
  } m_Convergence;
  std::vector<double> m_pfSafeCoef, m_pfSafeLambda;  // the slice's finite start

  // --- depth map (solver/DepthTerm.cpp) ----------------------------------------------
  // The map the surface follows softly (null: none). A map is not changed
  // once the grid holds it (a new mapping is a new map), so that the scene
  // history keeps maps by sharing them. Taking or dropping one asks for a
  // rebuild of the system (m_iNbIter -1).
  std::shared_ptr<const CDepthMap> m_pDepthMap;
  void SetDepthMap(std::shared_ptr<const CDepthMap> map);
  void RemoveDepthMap();
  // A map taken from the photograph's brightness follows the photograph:
  // SetPhotograph calls this, so that a scene whose map is the photograph
  // gets it back when its photograph is opened after the scene.
  void RetakeDepthFromPhotograph();
  // Fills m_pfDepthRhs and hands back the data term's diagonal by point
  // number, w a_p t_p (empty without a map), which the assembly adds to
  // m_SparseH after the smoothness terms; needs the area weights.
  void AddDepthTerm(std::vector<double>* diagonal);
  // The right-hand side of the data term by point number, w a_p t_p d_p:
  // the coefficient part of the system's right-hand side (nodal, before the
  // transposed transform). Empty without a map.
  std::vector<double> m_pfDepthRhs;
  // The weight w: the map's relative weight times the default, which
  // scales with the rectangle's size as the smoothness energy does.
  double DepthWeight() const;
  // The map's height at grid position (i, j); 0 without a map.
  double DepthTargetAt(int i, int j) const;
  // Distance from the [p] curves beyond which the map is fully trusted.
  double DepthFadeDistance() const;
  // The trust of every grid position (1 far from [p] curves).
  void ComputeDepthTrust(std::vector<double>& trust) const;

  // --- scene references (io/SceneReferences.h) ------------------------------------
  // The photograph the scene was made on, as an absolute path (empty: none
  // known). The grid file saves it among its references and a load gives it
  // back, whether or not the file is still there.
  std::string m_sPhotographPath;

  // --- files (io/) ----------------------------------------------------------------
  // The 2D view's file commands the tick dispatches (io/GridCommands.cpp):
  // each pauses the solver around its file chooser.
  void LoadGridCommand();
  void NewGridCommand();
  void SaveGridCommand();
  // The OK branch of New Grid: a grid at `level` over a rectangle anchored at
  // (0, 0) with the proportions dx : dy and its shorter side 100, reset to
  // random heights; false (nothing changed) unless both extents are positive.
  bool NewGrid(int level, double dx, double dy);
  // Grid file (io/GridFile.cpp). Save asks the host whether to store the
  // lights; false, with an "Error " line and a host message, when the file
  // cannot be written (a file already there is then left as it was), when it
  // is write-protected and `force` is not set, or when the model holds a
  // value that is not finite. Every writer saves through io/AtomicFile.h.
  bool Save(const char* file, bool force = false);
  // Replaces the model by the file's content. A file that cannot be opened or
  // fails its checks leaves the model as it was, writes an "Error " line and
  // tells the host what was wrong and where; the result is then false.
  bool Load(const char* file);
  // The same from text in memory; `name` is used in the messages.
  bool LoadFromMemory(const char* data, size_t size, const char* name);
  // VRML 2.0 export of the current mesh (io/Vrml.cpp); the texture name is
  // not used (the file refers to picture.jpg). With closeGaps the triangles
  // of depth gaps are written too, as walls across each gap. False on a
  // write failure.
  bool SaveVRML(const char* file, const char* texture, bool force = false, bool closeGaps = false);
  // The "Save VRML" command: pauses the solver, warns on the console when no
  // photograph is loaded (imageFile empty), asks whether to close the depth
  // gaps when the surface has some, asks for the file name, writes it and
  // tells the user to put picture.jpg beside it, then resumes.
  void SaveVRMLCommand(const char* imageFile);
  // Height-field export (io/HeightField.cpp): asks the host for the file
  // name, then writes H lines of W heights.
  void SaveHeightField(int w, int h);
  bool WriteHeightField(const char* file, int w, int h, bool force = false);
  // Leading integer of the curve list in the grid file (written back as read).
  int m_iCurveLead = 0;

  // --- drawing (views/GridDraw.cpp, built into the interface library only) ---------
  // The whole model for the current view, inside the view's model-view push:
  // `flags` are the view's DRAW_* bits (views/DrawFlags.h), DRAW_3D for the
  // 3D view. The items and the GL state each leaves are in views/GridDraw.cpp.
  void Draw(unsigned flags);
  // Shows the number of active constraint rows through the host.
  void ShowNbConstraints();
  void DrawTexturedModel(unsigned flags);
  void DrawGrid(unsigned flags);
  void DrawPointCstrs(bool b3D);
  void DrawContours(unsigned flags);
  void DrawLights();
  void DrawFreezeMap();
  void DrawPointNormals();
  void DrawNormalsTexels();
  void DrawNormalProbe();
  void DrawTexelsInDisc();
  // A curve in 3D as pieces no longer than `step`; flat 1 lays it in the plane
  // z = 0.5, flat 0 drapes it 0.5 above the surface.
  void Draw3DCntr(const CCntrCtrl& curve, double step, int flat);
  void DrawSegment3D(const double a[2], const double b[2], double step, int flat);

  // --- drawing revisions -----------------------------------------------------------
  // The views keep their arrays (m_DrawArrays) between frames and build them
  // again only when one of these counters has moved since: the surface
  // (heights and normals) and the subdivision (the leaves, the cells' marks
  // and selection, the sides' flags, the world rectangle). Every operation
  // that changes one of them bumps its counter.
  void SurfaceChanged() { ++m_uSurfaceRevision; }
  void SubdivisionChanged() { ++m_uSubdivisionRevision; }
  unsigned m_uSurfaceRevision = 0;
  unsigned m_uSubdivisionRevision = 0;
  CModelArrays m_DrawArrays;

  // --- free parts of the surface (grid/FreeRegions.h) ------------------------------
  // Found again at every rebuild of the constraint rows (SetSparseH); the
  // 2D view marks them from m_FreeRegionArrays.
  CFreeRegions m_FreeRegions;
  CCachedArrays<CColoredArrays> m_FreeRegionArrays;

  // --- drawing options (app/DrawingOptionsDlg.cpp, interface library) -------------
  // Stores the four normal-constraint thickness divisors, derives the 3D
  // needle widths from the 3D radius, and redraws both views.
  void SetNormalThickness(float thickness2D, float thicknessSel2D, float thickness3D,
                          float thicknessSel3D);

  // --- fields, in the model's declaration order ------------------------------------
  int m_bRunSolver;
  int m_bRecPlay;
  int Next_Operation;
  int m_iMaxLevel;
  int m_iGridSize;
  int m_iLevel;
  int m_iLevelSize;
  int m_iNbCells;
  int m_iNbAPoints;
  CQuadT* m_pQuadTree;
  CSaveQuadT* m_pSaveQuadT;
  CSaveQuadT* m_pSaveQuadTOther;
  std::vector<double> m_pfHeightGrid;
  std::vector<double> m_pfHeightGridOther;
  std::vector<double> m_pfWaveCoefGrid;
  std::vector<int> m_piPointMask;
  std::vector<double> m_pfPointArea;
  std::vector<double> m_pfNormalGrid;
  std::vector<double> m_pfCellNormalGrid;
  int m_iNbIter;
  CImageView* m_pImageView;
  CGridView* m_pGridView;
  // The animation panel, and the scissors window of the current photograph;
  // made and deleted by the interface (null: none).
  CAnimRecorderUI* m_pRecorder = nullptr;
  CScissorsUI* m_pScissorsUI = nullptr;
  double m_dXMin, m_dXMax, m_dYMin, m_dYMax;
  double m_dMinHeight, m_dMaxHeight;
  double m_dCellSize;
  std::list<std::unique_ptr<CPointCstr>> m_lstPointCstr;
  std::list<std::unique_ptr<CCntrCtrl>> m_lstCurves;
  std::list<std::unique_ptr<CRegionCstr>> m_lstRegions;
  std::list<std::unique_ptr<CPointCstr>> m_lstAutoCstr;
  std::vector<int> m_piHNumber;
  std::vector<double> m_pfHPoints;
  std::vector<int> m_piHLevelCode;
  // The energy matrix, m_iNbAPoints compressed rows.
  CCsrMatrix m_SparseH;
  std::vector<CSparseRow> m_SparseC;
  std::vector<double> m_pfCstrValues;
  std::vector<double> m_pfLambda;
  int m_iNbLambda;
  int m_iNbConstraints;
  double m_dCstrScale;
  std::vector<double> m_pfP, m_pfAP, m_pfR, m_pfAR;
  double m_dRAR;
  // The units the iteration's vectors (m_pfP ... m_pfAR, m_dRAR) are in,
  // chosen at each restart from the rectangle and the constraint values
  // (solver/Solver.cpp): coefficients in units of `height`, the energy
  // block times `energy`, constraint row k times `row[k]`.
  struct CSolveUnits {
    double height = 1.0, energy = 1.0;
    std::vector<double> row;
  } m_SolveUnits;
  std::vector<double> m_pfTmpNodal;
  int m_iNbIterPerStep;
  std::vector<double> m_pfWaveCoef;
  std::vector<double> m_pfWaveCoefOther;
  std::vector<double> m_pfHeights;
  CLightSource* m_pRemovedLights;
  CLightSource* m_pAddedLights;
  int m_iDrawTexture;
  int m_iImageWidth, m_iImageHeight, m_iTexWidth, m_iTexHeight;
  // The padded photograph (m_iTexWidth x m_iTexHeight RGB, white outside
  // the picture), the diffuse texture and the re-lit texture.
  std::vector<unsigned char> m_pucTexOriginal, m_pucTexKd, m_pucTexIllum;
  // The JPEG file the photograph was read from, as read (empty: another
  // kind, or pixels given directly); the exports carry it as it is.
  std::string m_sPhotoJpeg;
  std::vector<double> m_pfKd;                  // 3 diffuse coefficients per texel
  std::vector<CInterpCoefs> m_pTexels;         // texel (x, y) at y * width + x
  std::vector<unsigned char> m_pbTexelInDisc;  // 1: the texel lies in a gap

  // The basis the solver iterates in (WAVE_*); the 3D view shows it as its
  // option bits.
  int m_iWaveMode;

 private:
  void AllocateArrays();
  void CreateTrees();
  void DeleteTrees();
  void DispatchOperation(int code);

  CGridHost* m_pHost;
  int m_iTreeLevels;  // M the trees were created for (-1: none yet)
  CSceneHistory m_History;
};
