// Frame time of the 3D view (430 x 430, the main window's size): a grid of
// max level 7 at base level 5 and fully refined, and one of max level 8
// fully refined; untextured (the grid lines the view shows at start-up) and
// textured with a 512 x 512 picture, with and without the grid over it.
// Runs under an X display (Xvfb with Mesa's software renderer in CI);
// prints a table, never passes or fails on time.
//   bench_gridview_ui [frames]
#include <FL/Fl.H>
#include <FL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/GridView.h"

namespace {

// A smooth relief so that the lines and fans are not all in one plane.
void ShapeSurface(CGrid& g) {
  for (int j = 0; j < g.m_iGridSize; ++j)
    for (int i = 0; i < g.m_iGridSize; ++i) {
      const double x = g.UToWorld(i) - 50, y = g.VToWorld(j) - 50;
      g.m_pfHeightGrid[g.Index(i, j)] = 20 * std::exp(-(x * x + y * y) / 800);
    }
  g.m_pQuadTree->ComputeNormals();
  g.ComputeMinMaxHeights();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds per frame: the view's draw, the buffer swap, and GL finished.
std::vector<double> TimeFrames(CGridView& view, unsigned flags, int frames) {
  view.m_uShowFlags = flags;
  std::vector<double> ms;
  for (int k = 0; k < frames + 3; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    view.make_current();
    view.draw();
    view.swap_buffers();
    glFinish();
    const auto t1 = std::chrono::steady_clock::now();
    if (k >= 3) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(5, atoi(argv[1])) : 40;
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::cerr << "bench_gridview_ui: needs an X display (run it under xvfb-run)\n";
    return 1;
  }
  std::cout.setf(std::ios::unitbuf);
  std::ostringstream quiet;
  std::streambuf* console = std::cout.rdbuf(quiet.rdbuf());
  g_iMaxLevel = 7;
  g_iBaseLevel = 5;
  auto grid = std::make_unique<CGrid>();
  Fl::visual(FL_RGB8 | FL_DEPTH | FL_DOUBLE);
  CGridView view(0, 0, 430, 430);
  view.end();
  view.SetGrid(grid.get());
  view.m_bActive = 1;
  view.show();
  for (int k = 0; k < 100 && !view.visible(); ++k) Fl::wait(0.01);
  Fl::wait(0.1);

  // A 512 x 512 picture in all three texture objects.
  view.make_current();
  GLuint names[TEX_COUNT];
  glGenTextures(TEX_COUNT, names);
  std::vector<unsigned char> picture(512 * 512 * 3);
  for (size_t k = 0; k < picture.size(); ++k)
    picture[k] = static_cast<unsigned char>((k * 2654435761u) >> 24);
  for (GLuint t : names) {
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, 512, 512, 0, GL_RGB, GL_UNSIGNED_BYTE, picture.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  const unsigned textures[TEX_COUNT] = {names[0], names[1], names[2]};
  g_puModelTextures = textures;
  auto withPicture = [](CGrid& g) {
    g.m_iImageWidth = g.m_iImageHeight = g.m_iTexWidth = g.m_iTexHeight = 512;
    g.m_iDrawTexture = 1;
  };
  withPicture(*grid);

  struct Level {
    const char* name;
    int maxLevel, level;
  } levels[] = {{"base level 5", 7, 5}, {"fully refined (7)", 7, 7}, {"fully refined (8)", 8, 8}};
  struct Mode {
    const char* name;
    unsigned flags;
  } modes[] = {{"untextured (grid)", DRAW_GRID},
               {"textured", DRAW_TEXTURE},
               {"textured + grid", DRAW_TEXTURE | DRAW_GRID}};

  std::cout.rdbuf(console);
  std::printf("GL renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf(
      "%d frames each, 430 x 430, max level 7 (8 in the last rows); milliseconds per frame\n\n",
      frames);
  std::printf("| grid | leaves | mode | median | min | max |\n|---|---|---|---|---|---|\n");
  for (const Level& l : levels) {
    std::cout.rdbuf(quiet.rdbuf());
    if (l.maxLevel != grid->m_iMaxLevel) {
      // A grid of another max level, drawn by the same view.
      g_iMaxLevel = l.maxLevel;
      auto next = std::make_unique<CGrid>();
      withPicture(*next);
      view.SetGrid(next.get());
      grid = std::move(next);
    }
    grid->m_pSaveQuadT->SetLevel(l.level);
    grid->m_pQuadTree->BuildFromSaveQuadT();
    ShapeSurface(*grid);
    view.ResetView();
    view.m_dTheta = 60;
    view.m_dPhi = 30;
    view.UpdateEye();
    const int leaves = grid->m_pQuadTree->CountLeaves();
    for (const Mode& m : modes) {
      std::cout.rdbuf(quiet.rdbuf());
      const std::vector<double> ms = TimeFrames(view, m.flags, frames);
      std::cout.rdbuf(console);
      std::printf("| %s | %d | %s | %.2f | %.2f | %.2f |\n", l.name, leaves, m.name, Median(ms),
                  *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
    }
  }
  std::cout.rdbuf(console);
  g_puModelTextures = nullptr;
  view.hide();
  return 0;
}
