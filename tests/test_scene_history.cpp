// The scene history: every kind of edit is taken back by an undo and done
// again by a redo, to the last bit of the scene and its heights; gestures
// that changed nothing leave no step; the unsaved-edits flag follows undo,
// redo and saving; the memory bound forgets the oldest steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "grid/QuadT.h"
#include "grid/RunControl.h"
#include "grid/SaveQuadT.h"
#include "grid/SceneHistory.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace {

// Everything an undo must give back, at full precision: rectangle, levels,
// resolution, lists, both subdivision records, freeze marks and the heights
// of the active points.
std::string SceneText(const CGrid& g) {
  std::ostringstream os;
  os << std::setprecision(17);
  os << g.m_dXMin << ' ' << g.m_dYMin << ' ' << g.m_dXMax << ' ' << g.m_dYMax << ' ' << g.m_iLevel
     << ' ' << g.m_iMaxLevel << ' ' << g_bHighRes << '\n';
  WritePointCstrList(os, g.m_iPointCstrLead, g.m_lstPointCstr);
  for (const auto& c : g.m_lstCurves) WriteContour(os, *c);
  WriteRegionList(os, g.m_iRegionLead, g.m_lstRegions);
  g.m_pSaveQuadT->WriteInFile(os);
  os << '\n';
  g.m_pSaveQuadTOther->WriteInFile(os);
  os << '\n';
  for (size_t p = 0; p < g.m_piPointMask.size(); ++p) {
    if (g.m_piPointMask[p] & 128) os << 'F' << p << ' ';
    if (g.m_piPointMask[p] & 8) os << g.m_pfHeightGrid[p] << ' ';
  }
  return os.str();
}

std::list<std::unique_ptr<CPointCstr>> Points(std::initializer_list<std::pair<double, double>> xy) {
  std::list<std::unique_ptr<CPointCstr>> l;
  for (const auto& [x, y] : xy) {
    auto p = std::make_unique<CPointCstr>();
    p->m_dX = x;
    p->m_dY = y;
    l.push_front(std::move(p));
  }
  return l;
}

class SceneHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_iMaxLevel = 4;
    g_iBaseLevel = 2;
    CConsoleCapture quiet;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
    grid->Initialize(2, 0, 0.0, 0.0, 100.0, 100.0);
    grid->SetDiscMap();
    // A scene with something of every kind, and heights the solver made.
    AddPositionConstraint(*grid, 30, 40, 7.5);
    AddNormalConstraint(*grid, 60, 60, 0.25, -0.5);
    grid->AddContour(Points({{10, 10}, {50, 20}, {80, 70}}), CURVE_NORMAL, 0);
    grid->SetDiscMap();
    for (int k = 0; k < 5; ++k) grid->UpdateGrid();
    grid->History().Clear();
  }

  void Tick(int n) {
    CConsoleCapture quiet;
    for (int k = 0; k < n; ++k) grid->UpdateGrid();
  }

  CGlobalsGuard guard;
  CRecordingHost host;
  std::unique_ptr<CGrid> grid;
};

TEST_F(SceneHistoryTest, UndoAndRedoGiveBackEveryKindOfEditExactly) {
  struct CEdit {
    const char* name;
    std::function<void(CGrid&)> apply;
  };
  const std::vector<CEdit> edits = {
      {"add constraint", [](CGrid& g) { AddPositionConstraint(g, 70, 20, -3.0); }},
      {"move constraint",
       [](CGrid& g) {
         g.m_lstPointCstr.front()->Select();
         g.MoveSelectedPointCstr(4.0, -2.5);
         g.DeselectAll();
       }},
      {"delete constraint",
       [](CGrid& g) {
         g.m_lstPointCstr.back()->Select();
         g.DeleteSelectedPointCstr();
         g.DeselectAll();
       }},
      {"move curve node",
       [](CGrid& g) {
         g.SelectCurveNode(50, 20, CURVE_ALL_TYPES);
         g.MoveSelectedCurveNode(3, 3, CURVE_ALL_TYPES);
         g.DeselectAll();
         g.SetDiscMap();
       }},
      {"add curve",
       [](CGrid& g) {
         g.AddContour(Points({{20, 80}, {90, 90}}), CURVE_POSITION, 0);
         g.SetDiscMap();
       }},
      {"subdivide cells",
       [](CGrid& g) {
         g.m_pSaveQuadT->m_pChild[0]->m_bSelected = 1;
         g.m_pSaveQuadT->m_pChild[0]->m_pChild[2]->m_bSelected = 1;
         g.SubdivideSelected();
         g.m_pSaveQuadT->ClearSelection();
       }},
      {"paint freeze marks", [](CGrid& g) { g.FreezeAround(1, 50, 50); }},
      {"switch resolution",
       [](CGrid& g) {
         g_bHighRes = 1;
         g.SwitchResolution(1);
       }},
      {"new grid", [](CGrid& g) { g.NewGrid(3, 150, 100); }},
  };

  std::vector<std::string> before, after;
  for (const CEdit& e : edits) {
    before.push_back(SceneText(*grid));
    grid->BeginStep(e.name);
    {
      CConsoleCapture quiet;
      e.apply(*grid);
    }
    Tick(3);
    after.push_back(SceneText(*grid));
    ASSERT_NE(before.back(), after.back()) << e.name << " changed nothing";
  }
  // A redo gives back the scene as it was when undone, heights included.
  std::vector<std::string> undone(edits.size());
  for (size_t k = edits.size(); k-- > 0;) {
    EXPECT_EQ(grid->History().UndoName(), edits[k].name);
    undone[k] = SceneText(*grid);
    ASSERT_TRUE(grid->History().Undo(*grid));
    EXPECT_EQ(SceneText(*grid), before[k]) << "undo " << edits[k].name;
    Tick(1);  // the solver goes on from the heights given back
  }
  EXPECT_FALSE(grid->History().CanUndo());
  for (size_t k = 0; k < edits.size(); ++k) {
    EXPECT_EQ(grid->History().RedoName(), edits[k].name);
    Tick(2);
    ASSERT_TRUE(grid->History().Redo(*grid));
    EXPECT_EQ(SceneText(*grid), undone[k]) << "redo " << edits[k].name;
  }
  EXPECT_FALSE(grid->History().CanRedo());
}

TEST_F(SceneHistoryTest, UnsavedEditsFollowStepsUndoRedoAndSaving) {
  CSceneHistory& h = grid->History();
  EXPECT_FALSE(h.IsModified());

  // A click that only selected leaves neither a step nor an edit.
  grid->BeginStep("move constraint");
  grid->m_lstPointCstr.front()->Select();
  EXPECT_TRUE(h.DropIfUnchanged(*grid));
  EXPECT_FALSE(h.CanUndo());
  EXPECT_FALSE(h.IsModified());

  grid->BeginStep("raise or lower constraint");
  grid->SetSelectedHeight(12.5);
  EXPECT_FALSE(h.DropIfUnchanged(*grid));
  EXPECT_TRUE(h.IsModified());
  h.MarkSaved();
  EXPECT_FALSE(h.IsModified());

  h.Undo(*grid);
  EXPECT_TRUE(h.IsModified());
  h.Redo(*grid);
  EXPECT_FALSE(h.IsModified()) << "back at the saved scene";
  EXPECT_DOUBLE_EQ(grid->GetSelectedHeight(), 12.5) << "the selection is kept with the scene";

  // A new step after an undo forgets what could be redone.
  h.Undo(*grid);
  grid->BeginStep("add constraint");
  AddPositionConstraint(*grid, 10, 90, 1.0);
  EXPECT_FALSE(h.CanRedo());
  EXPECT_TRUE(h.IsModified());
}

TEST_F(SceneHistoryTest, UndoResumesAConvergedSolver) {
  grid->BeginStep("add constraint");
  AddPositionConstraint(*grid, 10, 90, 1.0);
  g_iSolverState = SOLVER_CONVERGED;
  grid->m_bRunSolver = 0;
  grid->History().Undo(*grid);
  EXPECT_EQ(g_iSolverState, SOLVER_RUNNING);
  EXPECT_EQ(grid->m_bRunSolver, 1);
}

TEST_F(SceneHistoryTest, TheMemoryBoundForgetsTheOldestStepsAndKeepsTheNewest) {
  CSceneHistory& h = grid->History();
  for (int k = 0; k < 6; ++k) {
    grid->BeginStep("add constraint " + std::to_string(k));
    AddPositionConstraint(*grid, 10 + k, 90, k);
  }
  const size_t all = h.Bytes();
  ASSERT_EQ(h.UndoCount(), 6u);
  h.SetLimitBytes(all / 2);
  EXPECT_LE(h.Bytes(), all / 2);
  EXPECT_GE(h.UndoCount(), 1u);
  EXPECT_LT(h.UndoCount(), 6u);
  EXPECT_EQ(h.UndoName(), "add constraint 5");

  h.SetLimitBytes(1);  // less than one step: the newest stays
  EXPECT_EQ(h.UndoCount(), 1u);
  ASSERT_TRUE(h.Undo(*grid));
  EXPECT_EQ(grid->m_lstPointCstr.size(), 2u + 5u);
  EXPECT_FALSE(h.Undo(*grid));
}

}  // namespace

namespace {

// The file commands and the photograph fit with the scene's history: what
// they ask, what they keep, and what counts as an unsaved edit.
class SceneCommandsTest : public SceneHistoryTest {
 protected:
  void Run(void (CGrid::*command)()) {
    CConsoleCapture quiet;
    (grid.get()->*command)();
  }
  int Questions() const { return host.CountCalls("Choose The scene has changes"); }
  CTempDir dir;
};

TEST_F(SceneCommandsTest, NewGridAndLoadGridAskBeforeUnsavedEditsAreLost) {
  // Nothing edited: no question.
  Run(&CGrid::NewGridCommand);
  EXPECT_EQ(Questions(), 0);
  EXPECT_EQ(host.CountCalls("AskGridParameters"), 1);

  grid->BeginStep("add constraint");
  AddPositionConstraint(*grid, 70, 20, -3.0);
  const std::string edited = SceneText(*grid);

  // Cancel: nothing changes, not even a dialog.
  host.m_qAnswers = {0};
  Run(&CGrid::NewGridCommand);
  Run(&CGrid::LoadGridCommand);  // no answer queued: cancel too
  EXPECT_EQ(Questions(), 2);
  EXPECT_EQ(host.CountCalls("AskGridParameters"), 1);
  EXPECT_EQ(host.CountCalls("ChooseFile"), 0);
  EXPECT_EQ(SceneText(*grid), edited);
  EXPECT_TRUE(grid->History().IsModified());

  // Save: the chooser, the file, then the new grid; the edit is in the file.
  const std::string file = dir.File("kept.grid");
  host.m_qAnswers = {1};
  host.m_qFiles = {file};
  host.m_qGridParams.push_back({2, 150.0, 100.0});
  Run(&CGrid::NewGridCommand);
  EXPECT_EQ(grid->m_dXMax, 150.0);
  EXPECT_FALSE(grid->History().IsModified());
  EXPECT_TRUE(grid->m_sGridFile.empty()) << "a new grid has no file";

  // Loading the saved file is not an edit; its undo gives back the scene
  // before it, which is then not the file's.
  host.m_qFiles = {file};
  Run(&CGrid::LoadGridCommand);
  EXPECT_EQ(grid->m_sGridFile, file);
  EXPECT_FALSE(grid->History().IsModified());
  EXPECT_EQ(grid->m_lstPointCstr.size(), 3u);
  EXPECT_EQ(grid->History().UndoName(), "load grid");
  ASSERT_TRUE(grid->History().Undo(*grid));
  EXPECT_EQ(grid->m_dXMax, 150.0);
  EXPECT_TRUE(grid->History().IsModified());
}

TEST_F(SceneCommandsTest, APhotographGivesTheGridItsProportionsAndKeepsTheLevel) {
  CConsoleCapture quiet;
  const std::vector<unsigned char> rows(3 * 4 * 3, 128);
  grid->m_lstPointCstr.clear();
  grid->m_lstCurves.clear();
  grid->SetDiscMap();
  const int level = grid->m_iLevel;
  ASSERT_TRUE(grid->SetPhotograph(rows.data(), 4, 3, 12));
  grid->FitToPhotograph();
  EXPECT_EQ(host.CountCalls("Ask"), 0) << "an empty scene fits without asking";
  EXPECT_DOUBLE_EQ(grid->m_dXMin, 0.0);
  EXPECT_DOUBLE_EQ(grid->m_dYMin, 0.0);
  EXPECT_NEAR(grid->m_dXMax, 133.333333, 1e-5);
  EXPECT_DOUBLE_EQ(grid->m_dYMax, 100.0);
  EXPECT_EQ(grid->m_iLevel, level);
  EXPECT_FALSE(grid->History().IsModified()) << "opening a photograph is not an edit";
  ASSERT_TRUE(grid->History().Undo(*grid));
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 100.0);

  // With constraints the user is asked; on yes they move with the rectangle.
  AddPositionConstraint(*grid, 50, 40, 2.0);
  host.m_qAnswers = {0};
  grid->FitToPhotograph();
  EXPECT_DOUBLE_EQ(grid->m_dXMax, 100.0);
  host.m_qAnswers = {1};
  grid->FitToPhotograph();
  EXPECT_EQ(host.CountCalls("Ask The grid does not have the photograph's proportions"), 2);
  EXPECT_NEAR(grid->m_lstPointCstr.front()->m_dX, 66.666667, 1e-5);
  EXPECT_DOUBLE_EQ(grid->m_lstPointCstr.front()->m_dY, 40.0);
  EXPECT_DOUBLE_EQ(grid->m_lstPointCstr.front()->m_dHeight, 2.0);
}

TEST_F(SceneCommandsTest, TypedValuesAreOneStepAndRefuseWhatAFileCannotHold) {
  CPointCstr& pin = *grid->m_lstPointCstr.front();
  ASSERT_TRUE(pin.Has(CSTR_POSITION));
  EXPECT_FALSE(grid->EditSelectedPointValues()) << "nothing selected";
  pin.Select();
  host.m_qPointValues.push_back({12.5, 0, 0});
  EXPECT_TRUE(grid->EditSelectedPointValues());
  EXPECT_EQ(pin.m_dHeight, 12.5);
  EXPECT_EQ(grid->History().UndoName(), "set constraint values");
  EXPECT_EQ(grid->Next_Operation, OP_UPDATE_CONSTRAINTS);

  host.m_qPointValues.push_back({1e31, 0, 0});
  EXPECT_FALSE(grid->EditSelectedPointValues());
  EXPECT_EQ(grid->m_lstPointCstr.front()->m_dHeight, 12.5);
  EXPECT_EQ(host.m_vMessages.size(), 1u);
  host.m_qPointValues.push_back({12.5, 0, 0});  // the same value: no step
  EXPECT_FALSE(grid->EditSelectedPointValues());
  EXPECT_EQ(grid->History().UndoCount(), 1u);

  ASSERT_TRUE(grid->History().Undo(*grid));
  EXPECT_EQ(grid->m_lstPointCstr.front()->m_dHeight, 7.5);
}

}  // namespace

namespace {

TEST_F(SceneCommandsTest, ALoadedGridOpensThePhotographItNamesOrSaysItIsMissing) {
  const std::string photo = dir.File("photo.bmp"), file = dir.File("scene.grid");
  WriteFile(photo, "BM");  // only its name and existence matter here
  grid->m_sPhotographPath = photo;
  ASSERT_TRUE(grid->Save(file.c_str()));
  // The photograph's name is kept beside the grid file's, relative to it.
  EXPECT_NE(ReadFile(file).find("image\tphoto.bmp\n"), std::string::npos) << ReadFile(file);

  grid->m_sPhotographPath.clear();
  host.m_qFiles = {file};
  Run(&CGrid::LoadGridCommand);
  EXPECT_EQ(host.CountCalls("OpenPhotograph " + photo), 1);
  EXPECT_TRUE(host.m_vMessages.empty());

  std::filesystem::remove(photo);
  host.m_qFiles = {file};
  Run(&CGrid::LoadGridCommand);
  EXPECT_EQ(host.CountCalls("OpenPhotograph"), 1) << "a missing photograph is not opened";
  ASSERT_EQ(host.m_vMessages.size(), 1u);
  EXPECT_NE(host.m_vMessages[0].find("The scene's photograph " + photo + " is missing"),
            std::string::npos)
      << host.m_vMessages[0];
  EXPECT_EQ(grid->m_lstPointCstr.size(), 2u) << "the grid is loaded all the same";
}

}  // namespace
