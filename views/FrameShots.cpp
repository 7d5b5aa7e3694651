// The single shots of "&Shoot a frame": CImageView::ShootFrame and
// CGridView::ShootFrame, with CGridView::ShootInto, which the animation
// export uses for every frame.
#include <FL/Fl.H>

#include <iostream>
#include <string>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/RunControl.h"
#include "views/FrameCapture.h"
#include "views/GridView.h"
#include "views/ImageView.h"

namespace {

// Draws the view once more into its back buffer, with its context current,
// and writes that buffer before any swap.
template <class View>
bool DrawAndCapture(View& view, const std::string& file, const char* who) {
  if (!view.shown()) {
    std::cout << "Error " << who << "  the view is not shown" << std::endl;
    return false;
  }
  view.make_current();
  view.draw();
  return CaptureFrameBuffer(file.c_str());
}

// Asks for the file, hides the other view while this one is drawn and
// written, and pauses the solver around it all.
template <class View>
void Shoot(View& view, CGrid* grid, Fl_Widget* other, const char* who) {
  if (!grid) return;
  PauseSolver(*grid);
  const std::string name =
      grid->Host().ChooseFile("give a name for current frame buffer:", "*.bmp");
  if (!name.empty()) {
    if (other) other->hide();
    view.redraw();
    Fl::wait(0.1);
    DrawAndCapture(view, name, who);
    if (other) other->show();
  }
  ResumeSolverIfPaused(*grid);
}

}  // namespace

bool CGridView::ShootInto(const std::string& file) {
  return DrawAndCapture(*this, file, "CGridView::ShootFrame()");
}

void CGridView::ShootFrame() {
  Shoot(*this, m_pGrid, m_pImageViewWidget, "CGridView::ShootFrame()");
}

void CImageView::ShootFrame() { Shoot(*this, m_pGrid, GetGridView(), "CImageView::ShootFrame()"); }
