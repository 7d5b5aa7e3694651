// The 2D view's grid-file commands, as the tick dispatches them: each pauses
// the solver around its file chooser and resumes or restarts it afterwards.
#include <cmath>
#include <exception>
#include <iostream>
#include <string>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "io/AtomicFile.h"
#include "io/ExportCommands.h"
#include "io/GridFile.h"

bool MayOverwrite(CGrid& grid, const std::string& file) {
  if (!IsWriteProtected(file)) return false;
  const std::string question = "The file " + file + " is write-protected. Overwrite it anyway ?";
  return grid.Host().Ask(question.c_str()) != 0;
}

void CGrid::LoadGridCommand() {
  PauseSolver(*this);
  const std::string name = Host().ChooseFile("please input grid file name", "*.grid");
  if (name.empty())
    std::cout << "CImageView::LoadGrid() : filename == NULL" << std::endl;
  else
    Load(name.c_str());
  RestartSolver(*this);
}

void CGrid::SaveGridCommand() {
  PauseSolver(*this);
  const std::string name = Host().ChooseFile("please input grid file name", nullptr);
  // Nothing thrown may leave a toolkit callback: a save that runs out of
  // memory is reported and the file that was there stays.
  try {
    if (!name.empty()) Save(name.c_str(), MayOverwrite(*this, name));
  } catch (const std::exception& e) {
    std::cout << "Error CGrid::Save\t\t" << e.what() << std::endl;
    Host().Message(("The file " + name + " was not written: " + e.what()).c_str());
  }
  ResumeSolverIfPaused(*this);
}

void CGrid::SaveVRMLCommand(const char* imageFile) {
  PauseSolver(*this);
  if (!imageFile || !*imageFile)
    std::cout << "can't save as VRML without texture file" << std::endl;
  const bool closeGaps = AskCloseGaps(*this);
  const std::string name = Host().ChooseFile("please input VRML file name", "*.wrl");
  if (!name.empty() && SaveVRML(name.c_str(), imageFile, MayOverwrite(*this, name), closeGaps)) {
    Host().Message(
        "VRML complete. You need to get a jpeg version of the texture file, named picture.jpg, and "
        "put it in the same directory as the wrl file.");
    OfferVrmlTexture(*this, name.c_str());
  }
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
  Host().RelayoutWindow();
  return true;
}

void CGrid::NewGridCommand() {
  PauseSolver(*this);
  int level = m_iLevel;
  double dx = m_dXMax - m_dXMin, dy = m_dYMax - m_dYMin;
  if (Host().AskGridParameters(level, dx, dy)) NewGrid(level, dx, dy);
  ResumeSolverIfPaused(*this);
}
