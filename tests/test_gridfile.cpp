// The grid file: golden files load to the expected model, a save of a load
// gives the same bytes, damaged files are refused with a message and leave
// the model as it was, and saves never leave a half-written file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "illumination/LightSource.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

// The text is returned as a string, so a case can edit a copy in memory and the golden file on
// disk stays as it is.
std::string Data(const char* name) {
  return ReadFile(std::string(PHOTORELIEF_TEST_DATA) + "/" + name);
}

// Replaces the one occurrence of `from` (the test fails if it is not unique).
std::string ReplaceOnce(const std::string& text, const std::string& from, const std::string& to) {
  // The checks are EXPECT and not ASSERT because gtest's ASSERT macros return without a value,
  // which a function returning a string cannot do. That is why a missing `from` needs the explicit
  // return below.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // The second search starts one character on, so overlapping occurrences count as well. When
  // `from` was not found, `npos + 1` wraps to 0 and the search simply fails again, so the missing
  // text is reported once.
  EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

// A grid at max level 2 (5 x 5 points) made after the levels are set.
class GridFileTest : public ::testing::Test {
 protected:
  // The levels must be set before the grid is constructed, since the grid takes its size from
  // them: 2^2 + 1 = 5 points a side. The host is attached afterwards, so nothing the grid's
  // constructor does reaches `m_Host`.
  GridFileTest() {
    g_iBaseLevel = 2;
    g_iMaxLevel = 2;
    m_pGrid = std::make_unique<CGrid>();
    m_pGrid->SetHost(&m_Host);
  }
  // Runs before the members are destroyed, so the grid has no host by the time its own destructor
  // runs.
  ~GridFileTest() override { m_pGrid->SetHost(nullptr); }

  CGrid& G() { return *m_pGrid; }

  // The file CGrid::Save writes, lights answered by `lights`.
  std::string SaveText(int lights, const std::string& name = "saved.grid") {
    // Save asks one question, whether to keep the lights, and takes its answer from the queue.
    // Each call therefore pushes exactly one: 1 writes the lights, 0 leaves them out. Saving twice
    // under the same name replaces the first file.
    m_Host.m_qAnswers.push_back(lights);
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(G().Save(path.c_str()));
    return ReadFile(path);
  }

  bool LoadText(const std::string& text) {
    // Loads straight from the string with no file involved; "test.grid" is only the name handed
    // over with the text.
    return G().LoadFromMemory(text.data(), text.size(), "test.grid");
  }

  // The order of the members matters. The guard is built before the constructor body changes the
  // global levels, and, as members are destroyed in reverse, it goes last, after the grid that was
  // made with those levels.
  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  CRecordingHost m_Host;
  CTempDir m_Dir;
  std::unique_ptr<CGrid> m_pGrid;
};

// `n` counts from 0 and must be below the list's size, because advancing past the end is
// undefined. Check the size of a list before picking from it.
template <class T>
T* Nth(const std::list<std::unique_ptr<T>>& list, int n) {
  auto it = list.begin();
  std::advance(it, n);
  return it->get();
}

// The vectors must hold at least 4, 3 and 4 values, as the loops index them without a check.
void ExpectLight(const CLightSource& l, int active, int draw, std::vector<double> dir,
                 std::vector<double> intensity, std::vector<double> colour) {
  EXPECT_EQ(l.m_bActive, active);
  EXPECT_EQ(l.m_bDraw, draw);
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(l.m_adDir[k], dir[k]);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(l.m_adIntensity[k], intensity[k]);
  for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(l.m_adColor[k], colour[k]);
}

// --- golden files --------------------------------------------------------------------

TEST_F(GridFileTest, GoldenFileLoadsToTheExpectedModel) {
  // ASSERT ends the test here if the load is refused; the checks below would otherwise read lists
  // and tree nodes that were never loaded.
  ASSERT_TRUE(LoadText(Data("golden_lights.grid")));
  CGrid& g = G();

  EXPECT_EQ(g.m_dXMin, 0.0);
  EXPECT_EQ(g.m_dYMin, 0.0);
  EXPECT_EQ(g.m_dXMax, 100.0);
  EXPECT_EQ(g.m_dYMax, 100.0);
  EXPECT_EQ(g_iBaseLevel, 2);
  EXPECT_EQ(g_iMaxLevel, 2);
  EXPECT_EQ(g.m_iGridSize, 5);
  EXPECT_EQ(g_bHighRes, 0);
  // Each constraint section opens with a line of two numbers, the lead and then the count. In
  // "7\t3" the lead is 7 and three point constraints follow.
  EXPECT_EQ(g.m_iPointCstrLead, 7);
  EXPECT_EQ(g.m_iCurveLead, 0);
  EXPECT_EQ(g.m_iRegionLead, 3);

  // Point constraints of every kind, in file order; all flag bits kept.
  ASSERT_EQ(g.m_lstPointCstr.size(), 3u);
  const CPointCstr* p0 = Nth(g.m_lstPointCstr, 0);
  EXPECT_EQ(p0->m_dX, 10.0);
  EXPECT_EQ(p0->m_dY, 10.0);
  EXPECT_EQ(p0->m_dHeight, 2.5);
  EXPECT_EQ(p0->m_iFlags, CSTR_POSITION);
  const CPointCstr* p1 = Nth(g.m_lstPointCstr, 1);
  EXPECT_EQ(p1->m_iFlags, CSTR_NORMAL);
  EXPECT_EQ(p1->m_dGradX, 0.5);
  EXPECT_EQ(p1->m_dGradY, -0.25);
  const CPointCstr* p2 = Nth(g.m_lstPointCstr, 2);
  // 11 is 1011 in binary, three bits at once, so this fails if the loader keeps only a single kind
  // bit.
  EXPECT_EQ(p2->m_iFlags, 11);
  EXPECT_EQ(p2->m_dX, 20.0);
  EXPECT_EQ(p2->m_dY, 70.0);
  // Normal records follow the surface: h = i + 10 j + 0.5 is linear, so the
  // interpolated height is exact.
  EXPECT_NEAR(p1->m_dHeight, 30.0 / 25 + 10 * 40.0 / 25 + 0.5, 1e-9);

  // A curve of every type with its settings and node weights.
  ASSERT_EQ(g.m_lstCurves.size(), 3u);
  // Entry k of the three arrays describes curve k in file order.
  const int types[3] = {CURVE_POSITION, CURVE_NORMAL, CURVE_FAIRNESS};
  const int closed[3] = {0, 1, 0};
  const size_t nodes[3] = {2, 3, 2};
  for (int k = 0; k < 3; ++k) {
    const CCntrCtrl* c = Nth(g.m_lstCurves, k);
    EXPECT_EQ(c->m_iType, types[k]) << k;
    EXPECT_EQ(c->m_bClosed, closed[k]) << k;
    EXPECT_EQ(c->m_lstNodes.size(), nodes[k]) << k;
  }
  const CCntrCtrl* n = Nth(g.m_lstCurves, 1);
  EXPECT_EQ(n->m_iAutoBump, 2);
  EXPECT_EQ(n->m_dOrientLeft, 10.0);
  EXPECT_EQ(n->m_dOrientRight, -20.0);
  EXPECT_EQ(n->m_dDistLeft, 4.0);
  EXPECT_EQ(n->m_dDistRight, 6.0);
  // The last node of the closed curve. Its four weights all differ, so a swap of left and right or
  // of the two kinds would show.
  const CCntrNode* node = Nth(n->m_lstNodes, 2);
  EXPECT_EQ(node->m_dX, 90.0);
  EXPECT_EQ(node->m_dY, 25.0);
  EXPECT_EQ(node->m_dCurvLeft, 0.5);
  EXPECT_EQ(node->m_dTorsLeft, 0.25);
  EXPECT_EQ(node->m_dCurvRight, 0.75);
  EXPECT_EQ(node->m_dTorsRight, 1.0);

  // The region, stored as read.
  ASSERT_EQ(g.m_lstRegions.size(), 1u);
  const CRegionCstr* r = g.m_lstRegions.front().get();
  EXPECT_EQ(r->m_bClosed, 1);
  EXPECT_EQ(r->m_lstCorners.size(), 3u);
  EXPECT_EQ(r->m_iFlags, 5);
  EXPECT_EQ(r->m_dValue0, 0.5);
  EXPECT_EQ(r->m_dValue1, 1.5);
  EXPECT_EQ(Nth(r->m_lstCorners, 2)->m_dY, 40.0);

  // The record: child 1 split once, the other children leaves.
  const CSaveQuadT* t = g.m_pSaveQuadT;
  EXPECT_FALSE(t->m_bLeaf);
  EXPECT_TRUE(t->m_pChild[0]->m_bLeaf);
  EXPECT_FALSE(t->m_pChild[1]->m_bLeaf);
  for (const CSaveQuadT* c : t->m_pChild[1]->m_pChild) EXPECT_TRUE(c->m_bLeaf);
  EXPECT_TRUE(t->m_pChild[2]->m_bLeaf);
  EXPECT_TRUE(t->m_pChild[3]->m_bLeaf);

  // Heights at every active point: the file holds i + 10 j + 0.5.
  EXPECT_EQ(g.m_iNbAPoints, 14);
  for (int k = 0; k < g.m_iNbAPoints; ++k) {
    // `m_pfHPoints` holds the grid place of active point k as a pair, i at 2k and j at 2k + 1,
    // stored as floating point and therefore cast back.
    const int i = static_cast<int>(g.m_pfHPoints[2 * k]),
              j = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    // For example the point (4, 2) must give 4 + 20 + 0.5 = 24.5. The weights 1 and 10 give every
    // point of the 5 x 5 grid a height of its own, so a mixed-up point order cannot pass.
    EXPECT_DOUBLE_EQ(g.GetHeight(i, j), i + 10 * j + 0.5) << i << ", " << j;
  }
  EXPECT_EQ(g.m_iWaveMode, WAVE_NEW);
  EXPECT_EQ(g.m_iNbIter, 0);

  // Lights: record k of the file has active k % 2 and 0.k in three places.
  ExpectLight(g.m_pRemovedLights[0], 1, 0, {0.6, 0.1, 0.8, 0}, {0.9, 0.8, 0.1},
              {1, 0.5, 0.1, 0.25});
  ExpectLight(g.m_pRemovedLights[1], 0, 1, {0.6, 0.2, 0.8, 0}, {0.9, 0.8, 0.2},
              {1, 0.5, 0.2, 0.25});
  // The tenth and last record: 10 % 2 gives active 0, and 0.10 reads as 0.1. The removed lights
  // are read first, so this also shows that the reading stayed in step through all ten.
  ExpectLight(g.m_pAddedLights[4], 0, 1, {0.6, 0.1, 0.8, 0}, {0.9, 0.8, 0.1}, {1, 0.5, 0.1, 0.25});

  // The end mark 'I' is followed by the lights; a file without them ends in 'E' instead.
  EXPECT_EQ(m_Console.Count("c = I\n"), 1);
  EXPECT_EQ(m_Console.Count("CGrid::Load\t\t...Lightsources loaded.\n"), 1);
  EXPECT_EQ(m_Host.CountCalls("ReloadLightPanel"), 1);
  EXPECT_EQ(m_Host.CountCalls("RelayoutWindow"), 1);
  EXPECT_EQ(m_Host.CountCalls("ResetCamera"), 1);
}

TEST_F(GridFileTest, FileWithoutLightsKeepsTheLightsAndTracesTheLoad) {
  // A light is switched on before the load, so a loader that reset or reread the lights would be
  // noticed.
  G().m_pAddedLights[2].m_bActive = 1;
  G().SetBasisMode(WAVE_SIMPLE);
  // Drops what the setup itself recorded, so the counts below belong to the load alone.
  m_Host.m_vCalls.clear();
  m_Console.Clear();
  ASSERT_TRUE(G().Load((std::string(PHOTORELIEF_TEST_DATA) + "/golden_nolights.grid").c_str()));
  EXPECT_EQ(G().m_pAddedLights[2].m_bActive, 1);
  EXPECT_EQ(m_Host.CountCalls("ReloadLightPanel"), 0);
  // The solve mode the user chose stays: the loaded heights are taken into
  // its basis, and the surface is the file's.
  EXPECT_EQ(G().m_iWaveMode, WAVE_SIMPLE);
  EXPECT_EQ(m_Host.CountCalls("SetWaveletModeMenu"), 0);
  CGrid& g = G();
  // Copied first, because ComputeHeights rebuilds `m_pfHeights` from the coefficients. If the load
  // had left coefficients of another basis, the rebuilt heights would differ from the copy.
  std::vector<double> heights(g.m_pfHeights.begin(), g.m_pfHeights.begin() + g.m_iNbAPoints);
  g.ComputeHeights();
  for (int k = 0; k < g.m_iNbAPoints; ++k) EXPECT_NEAR(g.m_pfHeights[k], heights[k], 1e-9) << k;
  // The load's console lines, in order.
  const char* lines[] = {"toto1\n",
                         "CGrid::Load\t\tFreeAll()...\n",
                         "CGrid::Load\t\t...FreeAll() complete\n",
                         "CGrid::Load\t\tLoading the grid dimentions...\n",
                         "CGrid::Load\t\t...grid dimentions loaded\n",
                         "x0 : 0, y0 : 0, x1 : 100, y1 : 100\n",
                         "CGrid::Load\t\tLoading constraints...\n",
                         "toto2\n",
                         "CCntrCtrl creation\n",
                         "toto3\n",
                         "CGrid::Load\t\t...Loading constraints complete\n",
                         "CGrid::Load\t\tRead the max and current resolution\n",
                         "CGrid::Load\t\tInitialize()...\n",
                         "CGrid::Load\t\t...Initialize() complete\n",
                         "CGrid::Load\t\tRead the quad tree structure...\n",
                         "CGrid::Load\t\t... quad tree structure successfully read\n",
                         "CGrid::Load\t\tConstruction of matrixes + new order...\n",
                         "CGrid::Load\t\tMatrixes succesfully created\n",
                         "CGrid::Load\t\tReading the height field...\n",
                         "CGrid::Load\t\tm_iNbActivePoints = 14\n",
                         "CGrid::Load\t\t... Height field read\n",
                         "CGrid::Load\t\tWavelet transformation to get the coefficients...\n",
                         "CGrid::Load\t\t... Wavelet transformation done\n",
                         ("CGrid::Load\t\tCopy the wavelet coefficients to the coefficient matrix "
                          "(m_pfWaveCoefGrid)...\n"),
                         "CGrid::Load\t\tSkipping the current point order \n",
                         "\t\t(reconstructed from the quad tree by BuildHNumerotation)\n",
                         "c = E\n",
                         "CGrid::Load\t\tNo lighting is activated.\n",
                         "CGrid::Load\t\tNo high res version was saved\n"};
  const std::string text = m_Console.Text();
  // Each search starts just after the place where the previous line was found, so the lines must
  // come in this order, while other output may stand between them.
  size_t at = 0;
  for (const char* line : lines) {
    const size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
    at = found + 1;
  }
  // One creation line for each of the three curves; the list above asks only for the first.
  EXPECT_EQ(m_Console.Count("CCntrCtrl creation\n"), 3);
  EXPECT_EQ(m_Console.Count("Error"), 0);
}

TEST_F(GridFileTest, AnUnknownEndMarkIsShownAndLoadsNoLights) {
  const std::string good = Data("golden_nolights.grid");
  // Makes sure the last two bytes are the mark and its newline, since the test cuts off exactly
  // these two and puts another mark in their place.
  ASSERT_EQ(good.substr(good.size() - 2), "E\n");
  G().m_pAddedLights[2].m_bActive = 1;
  m_Console.Clear();
  ASSERT_TRUE(LoadText(good.substr(0, good.size() - 2) + "X\n"));
  EXPECT_EQ(m_Console.Count("c = X\n"), 1);
  // Neither the 'E' branch nor the reading of lights may run for this mark, yet the rest of the
  // load completes: the window is laid out again and all 14 points are there.
  EXPECT_EQ(m_Console.Count("No lighting is activated."), 0);
  EXPECT_EQ(m_Console.Count("Loading the light sources..."), 0);
  EXPECT_EQ(G().m_pAddedLights[2].m_bActive, 1);
  EXPECT_EQ(m_Host.CountCalls("ReloadLightPanel"), 0);
  EXPECT_EQ(m_Host.CountCalls("RelayoutWindow"), 1);
  EXPECT_EQ(G().m_iNbAPoints, 14);
  EXPECT_EQ(G().m_iNbIter, 0);
}

// --- round trips ----------------------------------------------------------------------

TEST_F(GridFileTest, SaveOfALoadGivesTheSameBytes) {
  // `lights` is the answer given to Save. It has to match what the file holds, or the saved end
  // section would differ from the loaded one.
  struct Case {
    const char* file;
    int lights;
  } cases[] = {{"golden_lights.grid", 1}, {"golden_nolights.grid", 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadText(Data(c.file))) << c.file;
    // A few ticks give heights with more digits than the file keeps.
    for (int t = 0; t < 3; ++t) G().UpdateGrid();
    const std::string first = SaveText(c.lights, "first.grid");
    ASSERT_TRUE(G().Load(m_Dir.File("first.grid").c_str())) << c.file;
    const std::string second = SaveText(c.lights, "second.grid");
    // Levels, tree, heights, point order and lights come back as written.
    // The height shown by a normal constraint is the surface height at its
    // place, recomputed from the heights as read (6 digits), so it may move
    // in its last digit once; from then on the file is a fixed point.
    const std::string levels = "\n\nL\n";
    // Each text is cut at its own level marker, because a constraint's height may have changed
    // length and shifted everything after it.
    EXPECT_EQ(second.substr(second.find(levels)), first.substr(first.find(levels))) << c.file;
    ASSERT_TRUE(G().Load(m_Dir.File("second.grid").c_str())) << c.file;
    // From the second save on the whole text is compared, constraints included.
    EXPECT_EQ(SaveText(c.lights, "third.grid"), second) << c.file;
  }
}

TEST_F(GridFileTest, SavingAtHighResolutionWritesThatSubdivisionAndLoadsInLowResolution) {
  // Post only queues the switch; the following UpdateGrid carries it out, which the assertion
  // confirms before anything is saved.
  G().Post(OP_TO_HR_TRANSMIT);
  G().UpdateGrid();
  ASSERT_EQ(g_bHighRes, 1);
  const int points = G().m_iNbAPoints;
  const std::string text = SaveText(0);
  ASSERT_TRUE(LoadText(text));
  EXPECT_EQ(g_bHighRes, 0);
  // The flag is back to low resolution, but the number of points is that of the saved subdivision,
  // so the fine tree itself went through the file.
  EXPECT_EQ(G().m_iNbAPoints, points);
  EXPECT_EQ(SaveText(0, "again.grid"), text);
}

// A height is written with 6 significant digits when they read back as the
// same double, and with the digits it needs otherwise.
TEST_F(GridFileTest, HeightsReadBackAsTheSameDoubles) {
  ASSERT_TRUE(LoadText(Data("golden_nolights.grid")));
  CGrid& g = G();
  for (int k = 0; k < g.m_iNbAPoints; ++k) {
    const int i = static_cast<int>(g.m_pfHPoints[2 * k]),
              j = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    // Writes into the height grid that Save reads, bypassing the solver. The values are k + 1
    // thirds of 1000: k = 0 gives 333.333..., which needs 16 digits, while k = 2 gives exactly
    // 1000 and stays short.
    g.m_pfHeightGrid[g.Index(i, j)] = (k + 1) / 3.0 * 1000.0;
  }
  const std::string text = SaveText(0);
  EXPECT_NE(text.find("\n333.3333333333333\n666.6666666666666\n1000\n"), std::string::npos);
  ASSERT_TRUE(LoadText(text));
  for (int k = 0; k < g.m_iNbAPoints; ++k) {
    const int i = static_cast<int>(g.m_pfHPoints[2 * k]),
              j = static_cast<int>(g.m_pfHPoints[2 * k + 1]);
    const double exact = (k + 1) / 3.0 * 1000.0;
    // An exact comparison, not a near one: a single lost bit in the text would fail it.
    EXPECT_EQ(g.GetHeight(i, j), exact) << k;
  }
}

TEST_F(GridFileTest, AnEmptyGridIsWrittenSectionBySection) {
  const std::string text = SaveText(0);
  // The parts are the rectangle, three lead and count lines of zeros, the levels after 'L', the
  // tree after 'T' and the heights after 'Z'. In the tree 'b' opens a split node, 'v' separates
  // its children, 'e' closes it and 'N' is a leaf: four children of four leaves give 16 cells,
  // hence 25 points.
  const std::string head =
      "0\t0\t100\t100\n0\t0\n0\t0\n0\t0\n\n\n\nL\n2\n2\n\nT\n"
      "bbNvNvNvNevbNvNvNvNevbNvNvNvNevbNvNvNvNee\n\nZ\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - 4), "\n\nE\n");
  EXPECT_EQ(m_Host.CountCalls("Ask Do you want to save lighting information ?"), 1);
  // 25 heights and 25 point-order lines.
  const size_t n = text.find("\n\nN\n");
  ASSERT_NE(n, std::string::npos);
  // The range ends where the "N" marker's blank lines begin, so only the newline of each height is
  // counted.
  EXPECT_EQ(std::count(text.begin() + head.size(), text.begin() + n, '\n'), 25);
  EXPECT_EQ(std::count(text.begin() + n, text.end(), '('), 25);
}

TEST_F(GridFileTest, OldFormatLoadsTheTreeButNoHeights) {
  // 'Q' stands where a newer file has 'L', and the tree follows at once with no levels, heights or
  // end mark. The tree is the golden one, a root whose child 1 is split, hence 14 points again.
  const std::string text = "0\t0\t50\t100\n0\t0\n0\t0\n0\t0\n\nQ\nbNvbNvNvNvNevNvNe\n";
  ASSERT_TRUE(LoadText(text));
  EXPECT_FALSE(G().m_pSaveQuadT->m_pChild[1]->m_bLeaf);
  EXPECT_TRUE(G().m_pSaveQuadT->m_pChild[1]->m_pChild[0]->m_bLeaf);
  EXPECT_EQ(G().m_iNbAPoints, 14);
  EXPECT_EQ(G().m_dXMax, 50.0);
  // The whole grid is checked, inactive points included.
  for (double h : G().m_pfHeightGrid) EXPECT_EQ(h, 0.0);
  EXPECT_EQ(g_iBaseLevel, 5);
  EXPECT_EQ(g_iMaxLevel, 7);
  for (const char* line : {"CGrid::Load\t\tOld format detected.\n",
                           "\t\t\tThe default base resolution level is set to 5\n",
                           "\t\t\tThe default max resolution level is set to 7\n",
                           "\t\t\tNo height field is loaded\n"})
    EXPECT_EQ(m_Console.Count(line), 1) << line;
  // The line showing the end mark must not appear, as this format has none to read.
  EXPECT_EQ(m_Console.Count("c = "), 0);
  // The window takes the loaded rectangle's proportions and a camera on it,
  // and the solver starts afresh, as after any other load.
  EXPECT_EQ(m_Host.CountCalls("RelayoutWindow"), 1);
  EXPECT_EQ(m_Host.CountCalls("ResetCamera"), 1);
  EXPECT_EQ(G().m_iNbIter, 0);
}

// --- damaged files ----------------------------------------------------------------------

TEST_F(GridFileTest, DamagedFilesAreRefusedAndLeaveTheModelAsItWas) {
  const std::string good = Data("golden_nolights.grid");
  const std::string lights = Data("golden_lights.grid");
  // The golden record: the root opens, child 0 is a leaf, child 1 opens and closes around four
  // leaves, and children 2 and 3 are leaves. The tree cases below each spoil one part of it.
  const std::string tree = "bNvbNvNvNvNevNvNe";
  // `where` is the section the message must name and `what` a piece of its reason, so a file
  // refused for another reason than the intended one fails the test.
  struct Case {
    const char* name;
    std::string text;
    const char* where;
    const char* what;
  };
  // The replaced texts include neighbouring lines where needed to be unique. Some cases differ
  // only slightly: 1e999 overflows a double by itself, while -1e308 and 1e308 are both finite and
  // only their difference overflows. Removing a height together with its point leaves 13 of each,
  // which disagrees with the tree's 14; removing only the point disagrees with the heights. The
  // point (5, 1) is one past the last index, 4.
  const std::vector<Case> cases = {
      {"rectangle not a number", ReplaceOnce(good, "0\t0\t100\t100\n", "0\tabc\t100\t100\n"),
       "(rectangle)", "y0 is missing or not a number"},
      {"rectangle number too large", ReplaceOnce(good, "0\t0\t100\t100\n", "0\t0\t1e999\t100\n"),
       "(rectangle)", "x1 is missing or not a number"},
      {"rectangle of zero extent", ReplaceOnce(good, "0\t0\t100\t100\n", "0\t0\t0\t100\n"),
       "(rectangle)", "is inverted or empty"},
      {"rectangle of infinite extent",
       ReplaceOnce(good, "0\t0\t100\t100\n", "-1e308\t0\t1e308\t100\n"), "(rectangle)",
       "beyond the bound"},
      {"negative point count", ReplaceOnce(good, "7\t3\n", "7\t-3\n"), "(point constraints)",
       "negative"},
      {"absurd point count", ReplaceOnce(good, "7\t3\n", "7\t300000000\n"), "(point constraints)",
       "more than the remaining"},
      {"point constraint not a number", ReplaceOnce(good, "10\t10\t2.5", "10\t1x\t2.5"),
       "(point constraints)", "not a number"},
      {"absurd curve count", ReplaceOnce(good, "0\t3\n0\t2\n", "0\t99999999\n0\t2\n"), "(curves)",
       "more than the remaining"},
      {"negative curve count", ReplaceOnce(good, "0\t3\n0\t2\n", "0\t-1\n0\t2\n"), "(curves)",
       "negative"},
      {"curve node not a number", ReplaceOnce(good, "60\t10\t0", "60\t?\t0"), "(curves)",
       "curve 1"},
      {"negative region count", ReplaceOnce(good, "3\t1\n1\t3\n", "3\t-1\n1\t3\n"), "(regions)",
       "negative"},
      {"no level marker", ReplaceOnce(good, "\nL\n", "\nK\n"), "(levels)",
       "Invalid format: attempting 'Q' or 'L' after region constraints"},
      {"level 0", ReplaceOnce(good, "L\n2\n2\n", "L\n0\n2\n"), "(levels)", "outside 1 ... 10"},
      {"level 11", ReplaceOnce(good, "L\n2\n2\n", "L\n2\n11\n"), "(levels)", "outside 1 ... 10"},
      {"level not a number", ReplaceOnce(good, "L\n2\n2\n", "L\n2\n2.5\n"), "(levels)",
       "max level is missing or not an integer"},
      {"base above max", ReplaceOnce(good, "L\n2\n2\n", "L\n3\n2\n"), "(levels)",
       "above the max level"},
      {"no tree marker", ReplaceOnce(good, "\nT\n", "\nX\n"), "(levels)",
       "Invalid format: attempting 'T' after levels"},
      {"tree deeper than the max level", ReplaceOnce(good, tree, "bNvbbNvNvNvNevNvNvNevNvNevNvNe"),
       "(subdivision record)", "deeper than the max level 2"},
      {"tree with a missing child", ReplaceOnce(good, tree, "bNvbNvNvNevNvNe"),
       "(subdivision record)", "where 'v' was expected"},
      {"tree with a bad character", ReplaceOnce(good, tree, "bNvbNvNvNvNevNvXe"),
       "(subdivision record)", "found 'X' where 'N' or 'b' was expected"},
      {"tree with a node too many", ReplaceOnce(good, tree, tree + "vN"), "(end)",
       "found 'v' where"},
      {"height not a number", ReplaceOnce(good, "\n24.5\n", "\n-x\n"), "(heights)", "not a number"},
      {"a height missing", ReplaceOnce(ReplaceOnce(good, "\n24.5\n", "\n"), "(3, 1)\n", ""),
       "(heights)", "13 heights for the 14 active points"},
      {"point order shorter than the heights", ReplaceOnce(good, "(3, 1)\n", ""), "(point order)",
       "13 points for 14 heights"},
      {"point outside the grid", ReplaceOnce(good, "(4, 1)", "(5, 1)"), "(point order)",
       "lies outside the grid"},
      {"point badly written", ReplaceOnce(good, "(4, 1)", "(4; 1)"), "(point order)",
       "not written as (i, j)"},
      {"no end marker", good.substr(0, good.size() - 2), "(end)",
       "found the end of the file where"},
      {"light not a number", ReplaceOnce(lights, "0.9 0.8 0.5 \n", "0.9 x 0.5 \n"), "(lights)",
       "light 5 of 10: the intensity"},
      {"lights cut short", lights.substr(0, lights.size() - 12), "(lights)", "light 10 of 10"},
  };

  ASSERT_TRUE(LoadText(good));
  // The ticks move the model away from the file's own state, so a refused load that had already
  // taken over some heights would show in the saved bytes.
  for (int t = 0; t < 2; ++t) G().UpdateGrid();
  const std::string before = SaveText(0, "before.grid");
  const int base = g_iBaseLevel, max = g_iMaxLevel;
  for (const Case& c : cases) {
    m_Host.m_vMessages.clear();
    m_Host.m_vCalls.clear();
    m_Console.Clear();
    EXPECT_FALSE(LoadText(c.text)) << c.name;
    // ASSERT, because the next line reads the first message.
    ASSERT_EQ(m_Host.m_vMessages.size(), 1u) << c.name;
    const std::string& message = m_Host.m_vMessages[0];
    EXPECT_NE(message.find(c.where), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find(c.what), std::string::npos) << c.name << ": " << message;
    EXPECT_NE(message.find("line "), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(m_Console.Count("Error CGrid::Load\t\t"), 1) << c.name;
    // That line is printed when the load starts to drop the old model, so its absence shows the
    // refusal came before anything was freed.
    EXPECT_EQ(m_Console.Count("FreeAll()..."), 0) << c.name;
    EXPECT_EQ(m_Host.CountCalls("RelayoutWindow"), 0) << c.name;
    EXPECT_EQ(g_iBaseLevel, base) << c.name;
    EXPECT_EQ(g_iMaxLevel, max) << c.name;
    // Comparing saved bytes covers constraints, levels, tree, heights and point order in one
    // check.
    EXPECT_EQ(SaveText(0, "after.grid"), before) << c.name;
  }
}

TEST_F(GridFileTest, EveryTruncationIsRefusedWithoutChangingTheModel) {
  const std::string good = Data("golden_lights.grid");
  ASSERT_TRUE(LoadText(good));
  const std::string before = SaveText(1, "before.grid");
  // Cut at every line end before the last line that holds a value, and at
  // a few places inside lines.
  const size_t last = good.find_last_not_of(" \n");
  int refused = 0;
  for (size_t cut = 0; cut < last; ++cut) {
    const bool lineEnd = good[cut] == '\n';
    // Cutting at every seventh offset, besides the line ends, keeps the number of loads moderate
    // and still lands in the middle of numbers and words.
    if (!lineEnd && cut % 7 != 0) continue;
    const std::string text = good.substr(0, cut);
    m_Host.m_vMessages.clear();
    const bool loaded = LoadText(text);
    // A cut inside the last number of a line may still leave a valid number.
    if (lineEnd) {
      EXPECT_FALSE(loaded) << "cut at " << cut;
    }
    if (!loaded) {
      ++refused;
      EXPECT_EQ(m_Host.m_vMessages.size(), 1u) << cut;
      EXPECT_EQ(G().m_iNbAPoints, 14) << cut;
    } else {
      // A cut that still loaded has replaced the model. The full file is loaded again so that the
      // next cuts and the final comparison start from the same state.
      ASSERT_TRUE(LoadText(good));
    }
  }
  // Keeps the test from passing with hardly any refusals.
  EXPECT_GT(refused, 100);
  EXPECT_EQ(SaveText(1, "after.grid"), before);
}

TEST_F(GridFileTest, AFileThatCannotBeOpenedChangesNothing) {
  const std::string before = SaveText(0, "before.grid");
  m_Console.Clear();
  // The "%s" in the name must come out unchanged in both the console line and the message, which
  // would fail if the name were ever used as a format string.
  const std::string missing = m_Dir.File("no such %s file.grid");
  EXPECT_FALSE(G().Load(missing.c_str()));
  EXPECT_EQ(m_Console.Count("toto1\nError opening the file " + missing + "\n"), 1);
  ASSERT_EQ(m_Host.m_vMessages.size(), 1u);
  EXPECT_NE(m_Host.m_vMessages[0].find(missing), std::string::npos);
  EXPECT_EQ(SaveText(0, "after.grid"), before);
}

// --- failed saves ---------------------------------------------------------------------------

TEST_F(GridFileTest, AFailedSaveIsReportedAndKeepsTheFileThatWasThere) {
  const std::string target = m_Dir.File("kept.grid");
  WriteFile(target, "the good file\n");
  // The child process may write only a few bytes: the write fails midway.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
    // returns an error instead and Save gets the chance to handle it.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 bytes are too few even for an empty grid, whose text up to the first height already takes
    // 81.
    rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    CConsoleCapture quiet;
    // A failed check in the child would not reach the parent, so the result travels as the exit
    // status, 3 for a refused save. `_exit` runs no destructors, so the child does not clean up
    // the folder it shares with the parent.
    _exit(G().Save(target.c_str()) ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // False if a signal ended the child, in which case there is no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadFile(target), "the good file\n");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(m_Dir.Path()))
    files += e.is_regular_file();
  // Only the target itself, written at the start, may be there.
  EXPECT_EQ(files, 1);

  // A target that cannot be created is reported too.
  m_Console.Clear();
  // The folder "missing" does not exist, so no file can be created in it.
  const std::string nowhere = m_Dir.File("missing/dir.grid");
  EXPECT_FALSE(G().Save(nowhere.c_str()));
  EXPECT_EQ(m_Console.Count("Error CGrid::Save\t\t"), 1);
  ASSERT_EQ(m_Host.m_vMessages.size(), 1u);
  EXPECT_NE(m_Host.m_vMessages[0].find(nowhere), std::string::npos);
}

// --- the file commands ----------------------------------------------------------------------

TEST_F(GridFileTest, FileCommandsPauseAroundTheChooserAndRestartTheSolver) {
  // The commands should pause a solver that is running and set it going again, so the state is put
  // to running first.
  g_iSolverState = SOLVER_RUNNING;
  g_bSolverTimerArmed = 1;
  G().m_bRunSolver = 1;

  // Cancelled load: its console line, the solver restarted.
  G().LoadGridCommand();
  EXPECT_EQ(m_Host.CountCalls("ChooseFile please input grid file name *.grid"), 1);
  EXPECT_EQ(m_Console.Count("CImageView::LoadGrid() : filename == NULL\n"), 1);
  EXPECT_EQ(m_Host.CountCalls("ShowSolverRunning 0"), 1);
  EXPECT_EQ(G().m_bRunSolver, 1);

  // Save with no pattern, then load what was saved.
  const std::string path = m_Dir.File("command.grid");
  m_Host.m_qFiles.push_back(path);
  G().SaveGridCommand();
  // This text is also the beginning of the load's prompt, which goes on with "*.grid", so the two
  // are the cancelled load above and this save.
  EXPECT_EQ(m_Host.CountCalls("ChooseFile please input grid file name "), 2);
  EXPECT_EQ(G().m_bRunSolver, 1);
  ASSERT_TRUE(std::filesystem::exists(path));

  m_Host.m_qFiles.push_back(std::string(PHOTORELIEF_TEST_DATA) + "/golden_nolights.grid");
  G().LoadGridCommand();
  EXPECT_EQ(G().m_lstCurves.size(), 3u);
  EXPECT_EQ(G().m_bRunSolver, 1);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
}

TEST_F(GridFileTest, NewGridKeepsTheProportionsWithTheShorterSideAt100) {
  ASSERT_TRUE(G().NewGrid(1, 300.0, 200.0));
  // The shorter side, 200, is scaled to 100, a factor of 0.5 that turns 300 into 150. Level 1 has
  // 3 x 3 = 9 points.
  EXPECT_EQ(G().m_dXMax, 150.0);
  EXPECT_EQ(G().m_dYMax, 100.0);
  EXPECT_EQ(G().m_iNbAPoints, 9);
  EXPECT_FALSE(G().NewGrid(1, 10.0, 0.0));
  EXPECT_FALSE(G().NewGrid(3, 10.0, 10.0));  // deeper than the max level 2
  EXPECT_EQ(G().m_dXMax, 150.0);
  // One message for each of the two refused calls; the successful one shows none.
  EXPECT_EQ(m_Host.m_vMessages.size(), 2u);
}

TEST_F(GridFileTest, SaveVrmlCommandAsksForTheFileAndTellsWhereTheTextureGoes) {
  G().m_bRunSolver = 1;
  G().SaveVRMLCommand("");  // no photograph, and the chooser cancelled
  EXPECT_EQ(m_Console.Count("can't save as VRML without texture file\n"), 1);
  EXPECT_EQ(m_Host.CountCalls("ChooseFile please input VRML file name *.wrl"), 1);
  EXPECT_TRUE(m_Host.m_vMessages.empty());
  EXPECT_EQ(G().m_bRunSolver, 1);

  const std::string path = m_Dir.File("scene.wrl");
  m_Host.m_qFiles.push_back(path);
  G().SaveVRMLCommand("photo.bmp");
  // Still the one line from the first call, since the console was not cleared: a texture name is
  // enough to avoid it.
  EXPECT_EQ(m_Console.Count("can't save as VRML without texture file\n"), 1);
  // `rfind` with position 0 can match only at the start, so the result 0 means the text begins
  // with this header.
  EXPECT_EQ(ReadFile(path).rfind("#VRML V2.0 utf8\n", 0), 0u);
  ASSERT_EQ(m_Host.m_vMessages.size(), 1u);
  EXPECT_EQ(m_Host.m_vMessages[0].rfind("VRML complete. You need to get a jpeg version", 0), 0u);
  EXPECT_EQ(G().m_bRunSolver, 1);

  // With a photograph the offer to write picture.jpg comes first; the note
  // follows only when the user declines it.
  const unsigned char rows[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  // Two rows of 6 bytes, that is 2 pixels of 3 bytes each, which makes up the 12 bytes above.
  ASSERT_TRUE(G().SetPhotograph(rows, 2, 2, 6));
  for (const int yes : {1, 0}) {
    m_Host.m_vCalls.clear();
    m_Host.m_vMessages.clear();
    m_Host.m_qFiles.push_back(path);
    // Assigning the queue, not adding to it, drops an answer the previous round did not use.
    m_Host.m_qAnswers = {yes, 1};  // the offer, then replacing the picture written before
    G().SaveVRMLCommand("photo.bmp");
    EXPECT_EQ(m_Host.CountCalls("Ask Write the photograph as"), 1) << yes;
    EXPECT_EQ(m_Host.m_vMessages.size(), yes ? 0u : 1u);
  }
  // The picture is written beside the chosen scene.wrl.
  EXPECT_FALSE(ReadFile(m_Dir.File("picture.jpg")).empty());
}

TEST_F(GridFileTest, NewGridCommandAsksForTheParametersAndKeepsTheGridOnCancel) {
  G().m_bRunSolver = 1;
  G().NewGridCommand();  // no answer queued: Cancel
  // The dialog is offered the present level and size, here the fixture's level 2 and 100 x 100.
  EXPECT_EQ(m_Host.CountCalls("AskGridParameters 2 100.000000 100.000000"), 1);
  EXPECT_EQ(G().m_iNbAPoints, 25);
  EXPECT_EQ(G().m_bRunSolver, 1);

  m_Host.m_qGridParams.push_back({1, 50.0, 100.0});
  G().NewGridCommand();
  EXPECT_EQ(G().m_iLevel, 1);
  // The shorter side, 50, is scaled to 100, so the factor 2 makes the other side 200.
  EXPECT_EQ(G().m_dXMax, 100.0);
  EXPECT_EQ(G().m_dYMax, 200.0);
  EXPECT_EQ(G().m_iNbAPoints, 9);
  // Counted over both commands, so the cancelled one did not lay out the window again.
  EXPECT_EQ(m_Host.CountCalls("RelayoutWindow"), 1);
  EXPECT_EQ(G().m_bRunSolver, 1);
}

}  // namespace
