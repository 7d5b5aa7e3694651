// The program's start-up sequence, apart from the endless event loop so that
// it can run in a test: console lines, visual, seed, grid, window, pump; and
// the command line that names a photograph and a grid file to open.
#pragma once

#include <memory>
#include <string>

#include "app/AppHost.h"
#include "app/ImageViewUI.h"
#include "grid/Grid.h"
#include "io/HeightFieldDialog.h"
#include "solver/ContourAttributesWindow.h"

struct CApplication {
  // The windows go first, while the grid still has a host to answer their
  // last events; then the grid runs headless until it goes.
  ~CApplication() {
    m_pUI.reset();
    if (m_pGrid) m_pGrid->SetHost(nullptr);
  }

  std::unique_ptr<CGrid> m_pGrid;
  std::unique_ptr<CImageViewUI> m_pUI;
  std::unique_ptr<CAppHost> m_pHost;
  // The grid's dialogs: "Contour Attributes" (through the host) and the
  // height-field export (the grid's m_pHeightFieldDialog).
  std::unique_ptr<CContourAttributesUI> m_pContourDialog;
  std::unique_ptr<CHeightFieldDialog> m_pHeightFieldDialog;
};

// Writes the seven arithmetic lines of the start-up trace.
void WriteStartupLines();
// Runs every start-up step but the loop, seeding rand() with seed.
std::unique_ptr<CApplication> StartApplication(unsigned seed);

// What the command line asks for: photorelief [--seed N] [PHOTO] [SCENE.grid]
struct CCommandLine {
  bool bHelp = false;
  bool bSeed = false;
  unsigned uSeed = 0;
  std::string sPhoto;  // empty: none
  std::string sGrid;   // empty: none
};

// The usage text of --help.
extern const char* const g_pszUsage;

// Reads argv; false with the reason in `error` for an unknown option, a bad
// seed or more than one photograph or grid file. A name ending in ".grid"
// is the grid file, any other name the photograph.
bool ParseCommandLine(int argc, const char* const* argv, CCommandLine& out, std::string& error);

// Opens the photograph, then the grid file, as "Load Image" and "Load Grid"
// do after their chooser. A file that cannot be read shows its message and
// leaves the start-up model as it is. Returns false when one of them failed.
bool OpenCommandLineFiles(CApplication& app, const CCommandLine& line);
