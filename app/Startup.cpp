/*
 * Starts the application and applies its command line. ParseCommandLine only fills a CCommandLine
 * or an error text; StartApplication builds the grid, the UI, the host between them and the
 * dialogs, then starts the solver timer. OpenCommandLineFiles needs that finished CApplication,
 * and loads the photograph before the scene.
 */
#include "app/Startup.h"

#include <FL/Fl.H>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "app/MainWindow.h"
#include "grid/RunControl.h"
#include "views/GridView.h"
#include "views/ImageView.h"

const char* const g_pszUsage =
    "Usage: photorelief [--seed N] [PHOTO] [SCENE.grid]\n"
    "Builds a 3D relief model from one photograph.\n"
    "\n"
    "  PHOTO        a BMP, PNG or JPEG photograph to open, as File > Load Image does\n"
    "  SCENE.grid   a grid file to open after the photograph, as File > Load Grid does\n"
    "  --seed N     seed the random start heights with N instead of the time of day\n"
    "  -h, --help   show this text and exit\n"
    "  --           ends the options: a PHOTO or SCENE.grid named like an option\n"
    "               (-dash.jpg) goes after it\n";

void WriteStartupLines() {
  std::cout << " 1.5 + 2 = " << 1.5 + 2 << std::endl;
  std::cout << " 2 + 1.5 = " << 2 + 1.5 << std::endl;
  std::cout << " 3 * 1.5 = " << 3 * 1.5 << std::endl;
  std::cout << " 1.5 * 3 = " << 1.5 * 3 << std::endl;
  std::cout << " 3 / 1.4 = " << 3 / 1.4 << std::endl;
  std::cout << " 1.5 / 3 = " << 1.5 / 3 << std::endl;
  // Both operands are int, so this prints 1; the lines above have a double operand and print
  // fractions such as 0.5 for 1.5 / 3.
  std::cout << "3 / 2 = " << 3 / 2 << std::endl;
}

std::unique_ptr<CApplication> StartApplication(unsigned seed) {
  WriteStartupLines();
  Fl::visual(FL_RGB8 | FL_DEPTH | FL_DOUBLE);
  // Seeded before the grid is built and Reset, so that rand() calls made there follow the given
  // seed.
  srand(seed);
  auto app = std::make_unique<CApplication>();
  app->m_pGrid = std::make_unique<CGrid>();
  app->m_pUI = std::make_unique<CImageViewUI>();
  app->m_pHost = std::make_unique<CAppHost>(app->m_pUI.get());
  app->m_pGrid->SetHost(app->m_pHost.get());
  app->m_pUI->show();
  app->m_pUI->SetGrid(*app->m_pGrid);
  app->m_pContourDialog = std::make_unique<CContourAttributesUI>(*app->m_pGrid);
  app->m_pHost->SetContourAttributesDialog(app->m_pContourDialog.get());
  app->m_pHeightFieldDialog = std::make_unique<CHeightFieldDialog>(*app->m_pGrid);
  app->m_pUI->m_pMainWindow->m_pGrid = app->m_pGrid.get();
  app->m_pUI->InitMenus();
  app->m_pGrid->Reset();
  // Matches the one timer armed next: UpdateGridTimeout takes 1 off when it finds the run flag
  // clear, and while the value is not 0 Undo and Redo are queued for a tick.
  g_bSolverTimerArmed = 1;
  app->m_pHost->ArmSolverTimer(*app->m_pGrid);
  return app;
}

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap for a string shorter
  // than the ending.
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CCommandLine& out, std::string& error) {
  bool options = true;  // until "--": after it every argument is a file ("-dash.jpg")
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (options && (arg == "-h" || arg == "--help")) {
      // Parsing goes on, so a bad argument after --help still makes the call fail.
      out.bHelp = true;
    } else if (options && arg == "--seed") {
      if (k + 1 >= argc) {
        error = "--seed needs a number";
        return false;
      }
      const char* text = argv[++k];
      char* end = nullptr;
      errno = 0;
      const unsigned long value = strtoul(text, &end, 10);
      // strtoul accepts a minus sign and wraps, so -1 is refused by its first character; *end
      // catches 12x, errno a value too big for unsigned long, and the last test one above 32 bits.
      if (!*text || *end || errno || text[0] == '-' || value > 0xffffffffUL) {
        error = std::string("--seed needs a non-negative number, not \"") + text + "\"";
        return false;
      }
      out.bSeed = true;
      out.uSeed = static_cast<unsigned>(value);
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg + " (a file whose name starts with - goes after --)";
      return false;
    } else {
      // The ending is case-sensitive: a.GRID is taken as a photograph.
      std::string& slot = EndsWith(arg, ".grid") ? out.sGrid : out.sPhoto;
      if (!slot.empty()) {
        error = "more than one " + std::string(&slot == &out.sGrid ? "grid file" : "photograph") +
                ": " + arg;
        return false;
      }
      slot = arg;
    }
  }
  return true;
}

bool OpenCommandLineFiles(CApplication& app, const CCommandLine& line) {
  CImageViewUI& ui = *app.m_pUI;
  bool ok = true;
  if (!line.sPhoto.empty()) {
    if (ui.m_pImageView->LoadImage(line.sPhoto.c_str())) {
      app.m_pGrid->FitToPhotograph();
      ui.OnImageLoaded();
      ui.m_pImageView->redraw();
      ui.m_pGridView->redraw();
      ui.CreateScissors();
    } else {
      ok = false;
    }
  }
  if (!line.sGrid.empty()) {
    CGrid& grid = *app.m_pGrid;
    if (grid.Load(line.sGrid.c_str())) {
      // Name and saved mark are set before UpdateSceneUI, whose status line shows both.
      grid.m_sGridFile = line.sGrid;
      grid.History().MarkSaved();
      // A photograph named on the command line is the one the user wants.
      if (line.sPhoto.empty()) grid.OpenScenePhotograph();
      ui.UpdateSceneUI();
    } else {
      ok = false;
    }
    // Reached after a failed load too.
    RestartSolver(grid);
  }
  return ok;
}
