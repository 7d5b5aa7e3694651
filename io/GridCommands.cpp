// The 2D view's grid-file commands, as the tick dispatches them: each pauses
// the solver around its file chooser and resumes or restarts it afterwards.
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <iostream>
#include <string>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/GridHost.h"
#include "grid/LongTask.h"
#include "grid/RunControl.h"
#include "io/AtomicFile.h"
#include "io/ExportCommands.h"
#include "io/GridFile.h"
#include "solver/PointCstr.h"

bool MayOverwrite(CGrid& grid, const std::string& file) {
  if (!IsWriteProtected(file)) return false;
  const std::string question = "The file " + file + " is write-protected. Overwrite it anyway ?";
  return grid.Host().Ask(question.c_str()) != 0;
}

void CGrid::LoadGridCommand() {
  PauseSolver(*this);
  if (!ConfirmDiscard()) {
    ResumeSolverIfPaused(*this);
    return;
  }
  const std::string name = Host().ChooseFile("please input grid file name", "*.grid");
  if (name.empty()) {
    std::cout << "CImageView::LoadGrid() : filename == NULL" << std::endl;
  } else {
    BeginStep("load grid");
    bool loaded;
    {
      CLongTask task(*this, "Loading the grid file");
      loaded = Load(name.c_str());
    }
    if (loaded) {
      // The scene is its file's; an undo gives back the scene before it.
      m_sGridFile = name;
      m_History.MarkSaved();
      OpenScenePhotograph();
    } else {
      m_History.DropIfUnchanged(*this);
    }
    Host().SceneChanged();
  }
  RestartSolver(*this);
}

void CGrid::SaveGridCommand() {
  PauseSolver(*this);
  // Nothing thrown may leave a toolkit callback: a save that runs out of
  // memory is reported and the file that was there stays.
  SaveGridAs();
  ResumeSolverIfPaused(*this);
}

void CGrid::SaveVRMLCommand(const char* imageFile) {
  PauseSolver(*this);
  if (!imageFile || !*imageFile)
    std::cout << "can't save as VRML without texture file" << std::endl;
  const bool closeGaps = AskCloseGaps(*this);
  const std::string name = Host().ChooseFile("please input VRML file name", "*.wrl");
  bool written = false;
  if (!name.empty()) {
    const bool force = MayOverwrite(*this, name);
    CLongTask task(*this, "Writing the VRML file");
    written = SaveVRML(name.c_str(), imageFile, force, closeGaps);
  }
  // The offer to write the texture comes first; the note on where it must
  // go only when the user has not let it be written.
  if (written && !OfferVrmlTexture(*this, name.c_str()))
    Host().Message(
        "VRML complete. You need to get a jpeg version of the texture file, named picture.jpg, and "
        "put it in the same directory as the wrl file.");
  ResumeSolverIfPaused(*this);
}

bool CGrid::NewGrid(int level, double dx, double dy) {
  // Equal or missing extents would give an infinite rectangle.
  if (!(dx > 0.0 && dy > 0.0 && std::isfinite(dx / dy) && std::isfinite(dy / dx))) {
    std::cout << "Error CImageView::NewGrid()\t\tthe rectangle needs two positive extents"
              << std::endl;
    Host().Message("A new grid needs a rectangle with a positive width and height.");
    return false;
  }
  // A start level below the tree's bottom cannot be represented.
  if (level < 0 || level > g_iMaxLevel) {
    std::cout << "Error CImageView::NewGrid()\t\tthe start level is outside 0 ... " << g_iMaxLevel
              << std::endl;
    Host().Message("The start level of a new grid must not exceed the max level.");
    return false;
  }
  // The shorter side measures 100; the rectangle keeps the proportions asked.
  const double w = dx > dy ? 100.0 * dx / dy : 100.0;
  const double h = dx > dy ? 100.0 : 100.0 * dy / dx;
  // The same bounds as a loaded grid's rectangle.
  std::string why;
  if (!IsUsableRectangle(0.0, 0.0, w, h, why)) {
    std::cout << "Error CImageView::NewGrid()\t\t" << why << std::endl;
    Host().Message(("A new grid cannot have this rectangle: " + why + ".").c_str());
    return false;
  }
  Initialize(level, 0, 0.0, 0.0, w, h);
  Reset();
  // The views follow the new rectangle at once.
  Host().RelayoutWindow();
  Host().ResetCamera();
  Host().RedrawImageView();
  Host().RedrawGridView();
  return true;
}

void CGrid::NewGridCommand() {
  PauseSolver(*this);
  if (!ConfirmDiscard()) {
    ResumeSolverIfPaused(*this);
    return;
  }
  int level = m_iLevel;
  // The photograph's proportions are proposed when there is one.
  double dx = m_dXMax - m_dXMin, dy = m_dYMax - m_dYMin;
  if (m_iImageWidth > 0 && m_iImageHeight > 0)
    PhotographRectangle(m_iImageWidth, m_iImageHeight, dx, dy);
  if (Host().AskGridParameters(level, dx, dy)) {
    BeginStep("new grid");
    if (NewGrid(level, dx, dy)) {
      // A new scene has nothing to save yet, and no file.
      m_sGridFile.clear();
      m_History.MarkSaved();
    } else {
      m_History.DropIfUnchanged(*this);
    }
    Host().SceneChanged();
  }
  ResumeSolverIfPaused(*this);
}

// --- the scene's history and unsaved edits -------------------------------------------

void CGrid::RunPendingHistory() {
  const int n = m_iPendingHistory;
  m_iPendingHistory = 0;
  for (int k = 0; k < -n; ++k) m_History.Undo(*this);
  for (int k = 0; k < n; ++k) m_History.Redo(*this);
}

bool CGrid::SaveGridAs() {
  const std::string name = Host().ChooseFile("please input grid file name", nullptr);
  if (name.empty()) return false;
  try {
    const bool force = MayOverwrite(*this, name);
    bool saved;
    {
      CLongTask task(*this, "Saving the grid file");
      saved = Save(name.c_str(), force);
    }
    if (!saved) return false;
  } catch (const std::exception& e) {
    std::cout << "Error CGrid::Save\t\t" << e.what() << std::endl;
    Host().Message(("The file " + name + " was not written: " + e.what()).c_str());
    return false;
  }
  m_sGridFile = name;
  m_History.MarkSaved();
  Host().SceneChanged();
  return true;
}

bool CGrid::ConfirmDiscard() {
  if (!m_History.IsModified()) return true;
  const int answer =
      Host().Choose("The scene has changes that are not saved. Save them before going on ?",
                    "Cancel", "Save", "Discard");
  if (answer == 1) return SaveGridAs();
  return answer == 2;
}

void CGrid::OpenScenePhotograph() {
  if (m_sPhotographPath.empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(m_sPhotographPath, ec)) {
    std::cout << "CGrid::Load\t\tThe scene's photograph is missing: " << m_sPhotographPath
              << std::endl;
    Host().Message(("The scene's photograph " + m_sPhotographPath +
                    " is missing: the grid is loaded without it. Load Image opens another one.")
                       .c_str());
    return;
  }
  Host().OpenPhotograph(m_sPhotographPath);
}

// --- typed values ---------------------------------------------------------------------

bool CGrid::EditSelectedPointValues() {
  CPointCstr* selected = nullptr;
  for (auto& p : m_lstPointCstr)
    if (p->IsSelected()) {
      selected = p.get();
      break;
    }
  if (!selected) return false;
  double h = selected->m_dHeight, gx = selected->m_dGradX, gy = selected->m_dGradY;
  PauseSolver(*this);
  const int ok = Host().AskPointValues(selected->m_iFlags, h, gx, gy);
  ResumeSolverIfPaused(*this);
  if (!ok) return false;
  // Values the grid file could not hold are refused: the file must load back.
  if (!(std::isfinite(h) && std::fabs(h) <= kGridFileMaxHeight && std::isfinite(gx) &&
        std::isfinite(gy) && std::fabs(gx) <= kGridFileMaxSlope &&
        std::fabs(gy) <= kGridFileMaxSlope)) {
    Host().Message("A height or slope must be a number no larger than 1e30.");
    return false;
  }
  BeginStep("set constraint values");
  if (selected->Has(CSTR_POSITION)) selected->m_dHeight = h;
  if (selected->Has(CSTR_NORMAL)) {
    selected->m_dGradX = gx;
    selected->m_dGradY = gy;
  }
  if (m_History.DropIfUnchanged(*this)) return false;
  Post(OP_UPDATE_CONSTRAINTS);
  ResumeSolverIfConverged(*this);
  Host().RedrawImageView();
  Host().RedrawGridView();
  return true;
}

// --- the photograph's proportions --------------------------------------------------------

void CGrid::PhotographRectangle(int w, int h, double& x1, double& y1) {
  x1 = w > h ? 100.0 * w / h : 100.0;
  y1 = w > h ? 100.0 : 100.0 * h / w;
}

void CGrid::FitToPhotograph() {
  if (m_iImageWidth <= 0 || m_iImageHeight <= 0) return;
  double x1, y1;
  PhotographRectangle(m_iImageWidth, m_iImageHeight, x1, y1);
  const double tolerance = 1e-9 * std::max(x1, y1);
  if (std::fabs(m_dXMin) <= tolerance && std::fabs(m_dYMin) <= tolerance &&
      std::fabs(m_dXMax - x1) <= tolerance && std::fabs(m_dYMax - y1) <= tolerance)
    return;
  const bool empty = m_lstPointCstr.empty() && m_lstCurves.empty();
  if (!empty &&
      !Host().Ask("The grid does not have the photograph's proportions. Fit the grid to the "
                  "photograph (the constraints and curves move with it) ?"))
    return;
  const bool wasModified = m_History.IsModified();
  BeginStep("fit the grid to the photograph");
  CSceneHistory::MoveToRectangle(*this, 0.0, 0.0, x1, y1);
  // Opening a photograph is not an edit: a scene that had none keeps none.
  if (!wasModified) m_History.MarkSaved();
  Host().SceneChanged();
}
