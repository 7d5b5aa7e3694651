// The window against the batch tool on the same scenes, side by side in one
// run: the real main window (under an X display) converging from the moment
// the work is posted, and the batch tool converging the same scene in the
// same basis as a whole process (start, load, rebuild, iterations, exit).
// For the window it also reports the longest gap between two turns of the
// event loop (drawing included) and the number of ticks. Medians of several
// runs, and the load average.
//   bench_pump_ui [RUNS]   (5)
// Scenes, made by the model in a temporary folder first:
//   hr      max level 7, base level 5, 6 position and 2 normal constraints,
//           switched to high resolution with the surface transmitted
//           (the window posts OP_TO_HR_TRANSMIT, the batch tool gets --hr)
//   height M  max level M (7, 8) fully refined, converged; one position
//           constraint gets a new height (the window edits it as a drag
//           does, the batch tool loads the edited file)
//   add M   the same scene; a position constraint is added (the window as
//           a click does, the batch tool by --pin): the system is rebuilt
//           and factorised anew
// The edits also run with the window's views hidden ("no draw"): the gaps
// are then the model's own, without the drawing.
#include <FL/Fl.H>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/Pump.h"
#include "app/ImageViewUI.h"
#include "views/GridView.h"
#include "views/ImageView.h"
#include "app/Startup.h"
#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "solver/PointCstr.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The constraints of every scene, in world units of the 0..100 square.
void AddConstraints(CGrid& g) {
  const double pins[][3] = {{20, 20, 0},  {80, 25, 8},  {50, 50, 20},
                            {25, 75, 12}, {75, 80, -4}, {55, 15, 3}};
  for (const auto& p : pins) {
    auto r = std::make_unique<CPointCstr>();
    r->m_iFlags = CSTR_POSITION;
    r->m_dX = p[0];
    r->m_dY = p[1];
    r->m_dHeight = p[2];
    g.m_lstPointCstr.push_back(std::move(r));
  }
  const double slopes[][4] = {{35, 60, 0.2, -0.1}, {65, 40, -0.15, 0.25}};
  for (const auto& s : slopes) {
    auto r = std::make_unique<CPointCstr>();
    r->m_iFlags = CSTR_NORMAL;
    r->m_dX = s[0];
    r->m_dY = s[1];
    r->m_dGradX = s[2];
    r->m_dGradY = s[3];
    g.m_lstPointCstr.push_back(std::move(r));
  }
}

// Writes the scene files; for the edit scenes the converged file and the
// same surface with the first constraint at its new height.
const double kEditedHeight = 30.0;

bool MakeScenes(const std::string& dir) {
  std::ostringstream quiet;
  std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
  bool ok = true;
  {
    g_iMaxLevel = 7;
    g_iBaseLevel = 5;
    srand(7);
    CGrid g;
    g.Reset();
    AddConstraints(g);
    ok = ok && g.Save((dir + "/hr.grid").c_str(), true);
  }
  for (int M : {7, 8}) {
    g_iMaxLevel = M;
    g_iBaseLevel = M;
    srand(7);
    CGrid g;
    g.Reset();
    AddConstraints(g);
    g.m_bRunSolver = 1;
    for (int t = 0; t < 100000 && g.m_bRunSolver; ++t) g.UpdateGrid();
    ok = ok && g.Save((dir + "/full" + std::to_string(M) + ".grid").c_str(), true);
    g.m_lstPointCstr.front()->m_dHeight = kEditedHeight;
    ok = ok && g.Save((dir + "/edit" + std::to_string(M) + ".grid").c_str(), true);
  }
  g_iMaxLevel = 7;
  g_iBaseLevel = 5;
  std::cout.rdbuf(old);
  return ok;
}

struct CRun {
  double seconds = -1.0;
  bool converged = false;
  int iterations = 0;
  int ticks = 0;
  double gapMs = 0.0;    // the window's longest gap between event-loop turns
  double frameMs = 0.0;  // the window's drawing of both views, once
};

// The batch tool as a whole process, its console to a file.
CRun RunBatch(const std::vector<std::string>& args, const std::string& out) {
  CRun r;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PHOTORELIEF_BATCH_TOOL));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  const auto t0 = Clock::now();
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.seconds = Seconds(t0, Clock::now());
  posix_spawn_file_actions_destroy(&fa);
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("stats ", 0) == 0) {
      r.converged = line.find("converged=1") != std::string::npos;
      const size_t at = line.find("iterations=");
      if (at != std::string::npos) r.iterations = std::atoi(line.c_str() + at + 11);
    }
  return r;
}

// Whether the window's views are hidden while it works.
bool g_bHideViews = false;

// The event loop's turns, seen by a timer due every millisecond: a turn
// runs the timers that are due, as it handles the user's input; the
// longest time between two beats is the longest the window made the user
// wait. (Time the loop sleeps with nothing to do does not count: the timer
// wakes it.)
Clock::time_point g_LastTurn;
double g_dLongestGap = 0.0;
bool g_bWatching = false;

void OnTurn(void*) {
  const Clock::time_point now = Clock::now();
  if (g_bWatching) g_dLongestGap = std::max(g_dLongestGap, Seconds(g_LastTurn, now));
  g_LastTurn = now;
  Fl::repeat_timeout(0.001, OnTurn);
}

// The real window: opens `file` as the command line does, lets `prepare`
// settle the scene untimed, then times `act` until the solver has converged.
template <class Prepare, class Act>
CRun RunWindow(const std::string& file, Prepare prepare, Act act) {
  CRun r;
  std::ostringstream quiet;
  std::streambuf* old = std::cout.rdbuf(quiet.rdbuf());
  g_bHighRes = 0;
  g_iSolverState = SOLVER_STOPPED;
  g_bSolverTimerArmed = 0;
  g_bUINotReady = 1;
  std::unique_ptr<CApplication> app = StartApplication(7);
  CGrid& grid = *app->m_pGrid;
  CCommandLine line;
  line.sGrid = file;
  OpenCommandLineFiles(*app, line);
  // No tick before the timed part: the windows are mapped and drawn once.
  StopSolver(grid);
  for (int k = 0; k < 20; ++k) Fl::wait(0.01);
  prepare(grid);
  // Without drawing, the gaps are the model's own.
  if (g_bHideViews) {
    app->m_pUI->m_pGridView->hide();
    app->m_pUI->m_pImageView->hide();
  }
  Fl::add_timeout(0.001, OnTurn);
  g_dLongestGap = 0.0;
  const size_t consoleBefore = quiet.str().size();
  const auto t0 = Clock::now();
  act(grid);
  g_LastTurn = Clock::now();
  g_bWatching = true;
  while (!(grid.m_bRunSolver == 0 && g_iSolverState == SOLVER_CONVERGED) &&
         Seconds(t0, Clock::now()) < 120.0)
    Fl::wait(0.1);
  r.seconds = Seconds(t0, Clock::now());
  g_bWatching = false;
  Fl::remove_timeout(OnTurn);
  r.converged = g_iSolverState == SOLVER_CONVERGED;
  r.iterations = grid.m_iNbIter;
  // One iteration-count line per tick.
  const std::string console = quiet.str().substr(consoleBefore);
  for (size_t at = 0; (at = console.find("SetNumberIter(", at)) != std::string::npos; ++at)
    ++r.ticks;
  r.gapMs = 1e3 * g_dLongestGap;
  // One frame of both views on the converged surface, as the tick asks for
  // it: the median of five.
  std::vector<double> frames;
  for (int k = 0; k < (g_bHideViews ? 0 : 5); ++k) {
    const auto f0 = Clock::now();
    app->m_pUI->m_pGridView->redraw();
    app->m_pUI->m_pImageView->redraw();
    Fl::flush();
    frames.push_back(1e3 * Seconds(f0, Clock::now()));
  }
  r.frameMs = frames.empty() ? 0.0 : Median(frames);
  Fl::remove_timeout(UpdateGridTimeout, &grid);
  grid.m_bRunSolver = 0;
  app->m_pUI->m_pMainWindow->hide();
  Fl::flush();
  app.reset();
  std::cout.rdbuf(old);
  return r;
}

// Runs the pump until the solver has converged (untimed).

void Settle(CGrid& grid) {
  RestartSolver(grid);
  const auto t0 = Clock::now();
  while (!(grid.m_bRunSolver == 0 && g_iSolverState == SOLVER_CONVERGED) &&
         Seconds(t0, Clock::now()) < 120.0)
    Fl::wait(0.1);
}

void PrintRow(const char* scene, const char* who, const std::vector<CRun>& runs, double ref) {
  std::vector<double> s, gaps, frames;
  int converged = 0;
  for (const CRun& r : runs) {
    s.push_back(r.seconds);
    gaps.push_back(r.gapMs);
    frames.push_back(r.frameMs);
    converged += r.converged;
  }
  const double med = Median(s);
  std::printf("%-8s %-7s %10.3f %10.3f %10.3f %7.2f %6d/%zu %10d", scene, who, med,
              *std::min_element(s.begin(), s.end()), *std::max_element(s.begin(), s.end()),
              ref > 0.0 ? med / ref : 1.0, converged, runs.size(), runs.back().iterations);
  if (runs.back().ticks > 0)
    std::printf(" %7d %10.1f %10.1f %10.1f", runs.back().ticks, Median(gaps),
                *std::max_element(gaps.begin(), gaps.end()), Median(frames));
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::cerr << "bench_pump_ui: needs an X display (run it under xvfb-run)\n";
    return 1;
  }
  char tmpl[] = "/tmp/bench_pump_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  if (!MakeScenes(dir)) {
    std::cerr << "bench_pump_ui: cannot write the scenes in " << dir << "\n";
    return 1;
  }
  std::printf("%-8s %-7s %10s %10s %10s %7s %8s %10s %7s %10s %10s %10s\n", "scene", "who",
              "median[s]", "min[s]", "max[s]", "ratio", "conv", "iters", "ticks", "gap med",
              "gap max", "frame");
  std::printf("%-8s %-7s %10s %10s %10s %7s %8s %10s %7s %10s %10s %10s\n", "", "", "", "", "", "",
              "", "", "", "[ms]", "[ms]", "[ms]");
  const std::string out = dir + "/batch.txt";
  // What the window does: switch to high resolution, give the first
  // constraint its new height, or add a constraint.
  enum { HR, HEIGHT, ADD };
  struct CScene {
    const char* name;
    std::vector<std::string> batch;
    std::string windowFile;
    int edit;
  };
  const std::vector<CScene> scenes = {
      {"hr",
       {"--load", dir + "/hr.grid", "--hr", "--converge", "1000000", "--stats"},
       dir + "/hr.grid",
       HR},
      {"height 7",
       {"--load", dir + "/edit7.grid", "--converge", "1000000", "--stats"},
       dir + "/full7.grid",
       HEIGHT},
      {"height 8",
       {"--load", dir + "/edit8.grid", "--converge", "1000000", "--stats"},
       dir + "/full8.grid",
       HEIGHT},
      {"add 7",
       {"--load", dir + "/full7.grid", "--pin", "60", "40", "12", "--converge", "1000000",
        "--stats"},
       dir + "/full7.grid",
       ADD},
      {"add 8",
       {"--load", dir + "/full8.grid", "--pin", "60", "40", "12", "--converge", "1000000",
        "--stats"},
       dir + "/full8.grid",
       ADD},
  };
  for (const CScene& sc : scenes) {
    std::vector<CRun> batch, window, hidden;
    auto runWindow = [&sc] {
      if (sc.edit == HR)
        return RunWindow(
            sc.windowFile, [](CGrid&) {},
            [](CGrid& g) {
              g.Post(OP_TO_HR_TRANSMIT);
              RestartSolver(g);
            });
      if (sc.edit == HEIGHT)
        return RunWindow(sc.windowFile, Settle, [](CGrid& g) {
          g.m_lstPointCstr.front()->m_iSelect = 2;
          g.SetSelectedHeight(kEditedHeight);
        });
      return RunWindow(sc.windowFile, Settle, [](CGrid& g) {
        CPointCstr pin;
        pin.m_iFlags = CSTR_POSITION;
        pin.m_dX = 60;
        pin.m_dY = 40;
        pin.m_dHeight = 12;
        g.AddPointCstr(pin);
      });
    };
    for (int k = 0; k < runs; ++k) {
      batch.push_back(RunBatch(sc.batch, out));
      g_bHideViews = false;
      window.push_back(runWindow());
      if (sc.edit != HR) {
        g_bHideViews = true;
        hidden.push_back(runWindow());
        g_bHideViews = false;
      }
    }
    std::vector<double> bs;
    for (const CRun& r : batch) bs.push_back(r.seconds);
    PrintRow(sc.name, "batch", batch, -1.0);
    PrintRow(sc.name, "window", window, Median(bs));
    if (!hidden.empty()) PrintRow(sc.name, "no draw", hidden, Median(bs));
  }
  double load[3];
  if (getloadavg(load, 3) == 3)
    std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::filesystem::remove_all(dir);
  return 0;
}
