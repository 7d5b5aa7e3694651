// The scissors view: display buffer, live wire, key points and the export
// of the traced contour to the grid.
#include "scissors/ScissorsView.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "scissors/ScissorsUI.h"
#include "scissors/iScissor.h"
#include "solver/Contour.h"
#include "solver/PointCstr.h"

namespace {

// Division rounding towards minus infinity: a view position left of or
// above the picture's first block lies off the picture.
int FloorDiv(int a, int b) {
  // C++ division truncates towards zero, so a negative quotient with a remainder is lowered by
  // one: -1 / 4 gives 0 and becomes -1, while -8 / 4 stays -2.
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Contour points hold 16-bit coordinates: a value such as 40000 becomes 32767 instead of wrapping
// to a negative number.
int16_t ClampToShort(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

CScissorPoint MakePoint(int column, int row, int isKey) {
  CScissorPoint p;
  p.m_sColumn = ClampToShort(column);
  p.m_sRow = ClampToShort(row);
  p.m_bIsKey = static_cast<uint8_t>(isKey);
  return p;
}

bool ControlDown() { return Fl::event_state(FL_CTRL) != 0; }

// Shown in the window's title and over the picture while a search runs.
constexpr const char* kSearchingText = "Finding the paths from the key point...";

}  // namespace

// A search over a large photograph takes a second or more: while one runs
// the window says so in its title and in a band over the picture, with a
// busy cursor.
CScissorsView::CBusy::CBusy(CScissorsView& view) : m_View(view) {
  // m_pTop doubles as the flag that something was changed: it stays null when no shown window
  // holds the view, and the destructor then has nothing to undo.
  m_pTop = view.window() ? view.top_window() : nullptr;
  if (!m_pTop || !m_pTop->shown()) {
    m_pTop = nullptr;
    return;
  }
  // The old title is kept as a copy of its text, because copy_label() replaces the storage that
  // label() points to.
  m_sTitle = m_pTop->label() ? m_pTop->label() : "";
  view.m_bSearching = true;
  m_pTop->cursor(FL_CURSOR_WAIT);
  m_pTop->copy_label(kSearchingText);
  view.redraw();
  // The search blocks the event loop, so a queued redraw would not appear until it is over.
  // Flushing draws the band now, which is why m_bSearching is set before this call.
  Fl::flush();
}

CScissorsView::CBusy::~CBusy() {
  if (!m_pTop) return;
  m_View.m_bSearching = false;
  m_pTop->copy_label(m_sTitle.c_str());
  m_pTop->cursor(FL_CURSOR_DEFAULT);
  m_View.redraw();
}

CScissorsView::CScissorsView(int x, int y, int w, int h, CGrid* grid, CScissorsUI* host)
    : Fl_Double_Window(x, y, w, h), m_pGrid(grid), m_pHost(host) {}

CScissorsView::~CScissorsView() = default;

// --- image -----------------------------------------------------------------

void CScissorsView::SetImage(const unsigned char* pixels, int width, int height, int rowLength) {
  // The old state goes before the new arguments are checked, so a refused photograph leaves an
  // empty view, not the previous picture. Emptying m_Nodes also makes MakeGraph() compute link
  // costs afresh for the new image.
  m_vImage.clear();
  m_Nodes = CScissorNodeBuffer();
  m_vDisplay.clear();
  m_KeyPath.clear();
  m_vWire.clear();
  m_iImageW = m_iImageH = 0;

  std::cout << "Width " << width << std::endl;
  std::cout << "Height " << height << std::endl;
  // Sides end at 32767 because contour points store 16-bit coordinates. rowLength may exceed
  // width; the extra pixels at the end of each source row are skipped by the copy below.
  if (!pixels || width <= 0 || height <= 0 || rowLength < width || width > 32767 ||
      height > 32767) {
    std::cout << "Error CScissorsView::SetImage()  no usable image" << std::endl;
    redraw();
    return;
  }
  if (!CScissorNodeBuffer::Fits(width, height)) {
    std::cout << "Error CScissorsView::SetImage()  not enough memory for the search graph"
              << std::endl;
    redraw();
    return;
  }

  const size_t rowBytes = static_cast<size_t>(width) * 3;
  m_vImage.resize(rowBytes * height);
  for (int j = 0; j < height; ++j) {
    // With height 4, j = 0 reads source row 3 and j = 3 reads source row 0.
    const unsigned char* source = pixels + static_cast<size_t>(height - 1 - j) * rowLength * 3;
    std::memcpy(m_vImage.data() + static_cast<size_t>(j) * rowBytes, source, rowBytes);
  }
  m_iImageW = width;
  m_iImageH = height;
  // The search graph (32 bytes a pixel) waits for the first seed: a
  // photograph that is only shown never needs it.

  m_iPanX = -(width / 2);
  // The pan is the image's corner as seen from the view centre: a height of 100 gives -50, which
  // puts image row 50 at the centre.
  m_iPanY = -(height / 2);
  m_iZoom = 1;
  // MaxShrink() divides by the buffer size, so the size has to be set before the call.
  m_iBufW = w();
  m_iBufH = h();
  m_iShrink = MaxShrink();
  m_bClosed = 0;
  m_bContourOpen = 0;
  m_FreePoint = CScissorPoint();
  m_iBufW = w();
  m_iBufH = h();
  m_vDisplay.assign(static_cast<size_t>(m_iBufW) * m_iBufH * 3, 0);
  RebuildDisplay();
  redraw();
}

// --- geometry ----------------------------------------------------------------

int CScissorsView::MaxShrink() const {
  if (m_iImageW <= 0 || m_iImageH <= 0 || m_iBufW <= 0 || m_iBufH <= 0) return 1;
  // Rounds up: 1000 image columns in a 445-pixel buffer give (1000 + 444) / 445 = 3. The side that
  // needs the larger factor decides.
  const int sx = (m_iImageW + m_iBufW - 1) / m_iBufW;
  const int sy = (m_iImageH + m_iBufH - 1) / m_iBufH;
  return std::max({1, sx, sy});
}

// The result can lie off the image, so callers check its range. With a 445-pixel buffer, shrink 3
// and pan -500, buffer column 55 gives (55 - 222) * 3 + 500 = -1.
int CScissorsView::ShrunkColumn(int bx) const { return (bx - m_iBufW / 2) * m_iShrink - m_iPanX; }

int CScissorsView::ShrunkRow(int by) const { return (by - m_iBufH / 2) * m_iShrink - m_iPanY; }

// The x and y limits in here count image pixels from the view centre, the unit of the pan. When
// the picture is panned out of view the column or row range holds nothing, and IsVisible() is then
// false for every pixel.
CScissorsView::CVisibleWindow CScissorsView::VisibleWindow() const {
  CVisibleWindow v;
  const int bw = m_iBufW, bh = m_iBufH, z = m_iZoom;
  if (m_iShrink > 1) {
    // Whole blocks of s x s image pixels: the image columns and rows whose
    // blocks fall inside the buffer, and the buffer columns and rows they
    // take.
    const int s = m_iShrink;
    // For 1000 columns at pan -500 and shrink 3 in a 445-pixel buffer, the limits are -500 and
    // 500, so all columns are in view. They take buffer columns -167 + 222 = 55 up to, not
    // including, 166 + 1 + 222 = 389.
    const int x0 = std::max(m_iPanX, -(bw / 2) * s);
    const int x1 = std::min(m_iPanX + m_iImageW, (bw - bw / 2) * s);
    const int y0 = std::max(m_iPanY, -(bh / 2) * s);
    const int y1 = std::min(m_iPanY + m_iImageH, (bh - bh / 2) * s);
    v.c0 = x0 - m_iPanX;
    v.c1 = std::max(v.c0, x1 - m_iPanX);
    v.r0 = y0 - m_iPanY;
    v.r1 = std::max(v.r0, y1 - m_iPanY);
    v.bx0 = FloorDiv(x0, s) + bw / 2;
    // The end comes from the last visible pixel, x1 - 1, plus one, so a block only partly covered
    // by the image still counts.
    v.bx1 = x1 > x0 ? FloorDiv(x1 - 1, s) + 1 + bw / 2 : v.bx0;
    v.by0 = FloorDiv(y0, s) + bh / 2;
    v.by1 = y1 > y0 ? FloorDiv(y1 - 1, s) + 1 + bh / 2 : v.by0;
    return v;
  }
  // Only whole blocks are shown. With a 445-pixel buffer at zoom 4, a 300-pixel-wide image at pan
  // -150 is cut to -55 … 55: columns 95 to 204 fill buffer columns 2 to 441, and the strips left
  // over at both sides stay background.
  const int x0 = std::max(m_iPanX, -(bw / 2) / z);
  const int x1 = std::min(m_iPanX + m_iImageW, (bw - bw / 2) / z);
  const int y0 = std::max(m_iPanY, -(bh / 2) / z);
  const int y1 = std::min(m_iPanY + m_iImageH, (bh - bh / 2) / z);
  v.c0 = x0 - m_iPanX;
  v.c1 = x1 - m_iPanX;
  v.r0 = y0 - m_iPanY;
  v.r1 = y1 - m_iPanY;
  v.bx0 = z * x0 + bw / 2;
  v.bx1 = z * x1 + bw / 2;
  v.by0 = z * y0 + bh / 2;
  v.by1 = z * y1 + bh / 2;
  return v;
}

bool CScissorsView::IsVisible(const CVisibleWindow& v, int column, int row) const {
  return v.c0 <= column && column < v.c1 && v.r0 <= row && row < v.r1;
}

// Does not check visibility: points outside the view get positions outside it too, which lets
// DrawPathLines() run lines past the edge.
void CScissorsView::PixelCentre(const CVisibleWindow& v, int column, int row, int& x,
                                int& y) const {
  if (m_iShrink > 1) {
    // While zoomed out, up to s x s image pixels share one buffer pixel and so get the same
    // position.
    x = FloorDiv(column + m_iPanX, m_iShrink) + m_iBufW / 2;
    y = FloorDiv(row + m_iPanY, m_iShrink) + m_iBufH / 2;
    return;
  }
  x = (column - v.c0) * m_iZoom + v.bx0 + m_iZoom / 2;
  y = (row - v.r0) * m_iZoom + v.by0 + m_iZoom / 2;
}

bool CScissorsView::MouseToImage(int mx, int my, int& column, int& row) const {
  if (!HasImage()) return false;
  const CVisibleWindow v = VisibleWindow();
  if (m_iShrink > 1) {
    column = ShrunkColumn(mx);
    row = ShrunkRow(my);
    // A position beyond the buffer can still map to a column inside the image, so the buffer
    // bounds are tested as well as the image window.
    return mx >= 0 && my >= 0 && mx < m_iBufW && my < m_iBufH && IsVisible(v, column, row);
  }
  // Rounding down matters left of the first block: with bx0 = 2, c0 = 95 and zoom 4, mx = 1 gives
  // -1 + 95 = 94, which is off the window. Truncation would give 95 and accept it.
  column = FloorDiv(mx - v.bx0, m_iZoom) + v.c0;
  row = FloorDiv(my - v.by0, m_iZoom) + v.r0;
  return IsVisible(v, column, row);
}

// --- display buffer ----------------------------------------------------------------

void CScissorsView::RebuildDisplay() {
  // The whole buffer is about to be overwritten, so there is no old wire left to erase;
  // PaintWire() at the end records the new one.
  m_vWire.clear();
  if (m_vDisplay.empty()) return;
  const CVisibleWindow v = VisibleWindow();
  const int bw = m_iBufW, bh = m_iBufH, z = m_iZoom;
  unsigned char* out = m_vDisplay.data();
  auto background = [](unsigned char* p, int count) {
    for (int k = 0; k < count; ++k, p += 3) std::memcpy(p, g_aucScissorsBackground, 3);
  };
  if (m_iShrink > 1) {
    // Each buffer pixel shows the top-left pixel of its block.
    for (int by = 0; by < bh; ++by) {
      unsigned char* p = out + static_cast<size_t>(by) * bw * 3;
      const int r = ShrunkRow(by);
      if (r < 0 || r >= m_iImageH) {
        background(p, bw);
        continue;
      }
      const unsigned char* line = m_vImage.data() + static_cast<size_t>(r) * m_iImageW * 3;
      for (int bx = 0; bx < bw; ++bx, p += 3) {
        const int c = ShrunkColumn(bx);
        if (c < 0 || c >= m_iImageW)
          std::memcpy(p, g_aucScissorsBackground, 3);
        else
          std::memcpy(p, line + static_cast<size_t>(c) * 3, 3);
      }
    }
  } else if (v.bx0 < v.bx1 && v.by0 < v.by1) {
    background(out, bw * v.by0);
    for (int r = v.r0; r < v.r1; ++r) {
      // Each image row is laid out once as a full buffer row, margins included, and then copied z
      // - 1 times below itself.
      unsigned char* first = out + static_cast<size_t>(v.by0 + (r - v.r0) * z) * bw * 3;
      unsigned char* p = first;
      background(p, v.bx0);
      p += 3 * v.bx0;
      const unsigned char* src = m_vImage.data() + (static_cast<size_t>(r) * m_iImageW + v.c0) * 3;
      for (int c = v.c0; c < v.c1; ++c, src += 3)
        for (int k = 0; k < z; ++k, p += 3) std::memcpy(p, src, 3);
      background(p, bw - v.bx1);
      for (int k = 1; k < z; ++k)
        std::memcpy(first + static_cast<size_t>(k) * bw * 3, first, static_cast<size_t>(bw) * 3);
    }
    background(out + static_cast<size_t>(v.by1) * bw * 3, bw * (bh - v.by1));
  } else {
    // The picture is panned entirely out of view.
    background(out, bw * bh);
  }
  PaintContour();
  // A contour point exists only after MakeGraph() has succeeded, so the nodes are there to trace
  // the wire. The wire is repainted from the remembered free point, since zooming or resizing
  // brings no new mouse position.
  if (!m_KeyPath.empty()) PaintWire(m_FreePoint.m_sColumn, m_FreePoint.m_sRow);
}

void CScissorsView::PaintBlock(const CVisibleWindow& v, int column, int row,
                               const unsigned char* colour) {
  // Points out of view are dropped here, so callers can pass whole paths.
  if (!IsVisible(v, column, row)) return;
  if (m_iShrink > 1) {
    // One buffer pixel; erasing gives it back the pixel it shows, which
    // need not be this one.
    int x = 0, y = 0;
    PixelCentre(v, column, row, x, y);
    if (x < 0 || y < 0 || x >= m_iBufW || y >= m_iBufH) return;
    if (!colour) {
      // The buffer pixel may show a neighbour or nothing of the image. With 1000 columns at pan
      // -500, shrink 3 and a 445-pixel buffer, image column 0 falls in buffer column 55, which
      // shows column -1: erasing must restore the background there.
      const int c = ShrunkColumn(x), r = ShrunkRow(y);
      colour = c >= 0 && c < m_iImageW && r >= 0 && r < m_iImageH
                   ? m_vImage.data() + (static_cast<size_t>(r) * m_iImageW + c) * 3
                   : g_aucScissorsBackground;
    }
    std::memcpy(m_vDisplay.data() + (static_cast<size_t>(y) * m_iBufW + x) * 3, colour, 3);
    return;
  }
  const int z = m_iZoom;
  if (!colour) colour = m_vImage.data() + (static_cast<size_t>(row) * m_iImageW + column) * 3;
  const int x = (column - v.c0) * z + v.bx0;
  const int y = (row - v.r0) * z + v.by0;
  for (int dy = 0; dy < z; ++dy) {
    unsigned char* p = m_vDisplay.data() + (static_cast<size_t>(y + dy) * m_iBufW + x) * 3;
    for (int dx = 0; dx < z; ++dx, p += 3) std::memcpy(p, colour, 3);
  }
}

void CScissorsView::PaintContour() {
  if (m_vDisplay.empty()) return;
  const CVisibleWindow v = VisibleWindow();
  for (const CScissorPoint& p : m_KeyPath) PaintBlock(v, p.m_sColumn, p.m_sRow, g_aucScissorsWire);
}

// Walks m_KeyPath to find what to repaint, so it has to run before points are removed from the
// list.
void CScissorsView::EraseContour() {
  if (m_vDisplay.empty()) return;
  const CVisibleWindow v = VisibleWindow();
  for (const CScissorPoint& p : m_KeyPath) PaintBlock(v, p.m_sColumn, p.m_sRow, nullptr);
}

void CScissorsView::PaintWire(int column, int row) {
  if (m_vDisplay.empty()) return;
  CScissorPath path;
  // Follows the tree of the latest StartSearch(), so the path leads to the newest key point.
  GetMinimumPath(path, column, row, m_Nodes.Data(), m_iImageW, m_iImageH);
  const CVisibleWindow v = VisibleWindow();
  m_vWire.clear();
  m_vWire.reserve(path.size());
  for (const CScissorNode* node : path) {
    m_vWire.push_back(MakePoint(node->m_sColumn, node->m_sRow, 0));
    PaintBlock(v, node->m_sColumn, node->m_sRow, g_aucScissorsWire);
  }
}

// Restores the image's own pixels even where the wire ran over the contour. Callers that keep the
// contour must therefore call PaintContour() afterwards.
void CScissorsView::EraseWire() {
  if (!m_vDisplay.empty()) {
    const CVisibleWindow v = VisibleWindow();
    for (const CScissorPoint& p : m_vWire) PaintBlock(v, p.m_sColumn, p.m_sRow, nullptr);
  }
  m_vWire.clear();
}

// --- contour ----------------------------------------------------------------

void CScissorsView::AppendPath(int column, int row) {
  CScissorPath path;
  GetMinimumPath(path, column, row, m_Nodes.Data(), m_iImageW, m_iImageH);
  // A path of one node means that the pixel is the seed itself; the contour already holds it.
  if (path.size() <= 1) return;
  // Newest key point first, then the path towards the previous key point,
  // which is the seed and already in the contour.
  std::list<CScissorPoint> added;
  added.push_back(MakePoint(column, row, 1));
  // path[0] is the new key point, added above, and the last node is the seed. A path of 5 nodes
  // thus adds one key point and 3 path points.
  for (size_t k = 1; k + 1 < path.size(); ++k)
    added.push_back(MakePoint(path[k]->m_sColumn, path[k]->m_sRow, 0));
  // Putting the new stretch in front keeps the list newest first. Its front is then a key point
  // again, the one the next search starts from.
  m_KeyPath.splice(m_KeyPath.begin(), added);
}

bool CScissorsView::MakeGraph() {
  if (!m_Nodes.IsEmpty()) return true;
  if (!HasImage()) return false;
  // Built in a local buffer, so a failed allocation leaves m_Nodes empty and the next press tries
  // again.
  CScissorNodeBuffer nodes(m_iImageW, m_iImageH);
  if (nodes.IsEmpty()) {
    std::cout << "Error CScissorsView::SetImage()  not enough memory for the search graph"
              << std::endl;
    return false;
  }
  m_Nodes = std::move(nodes);
  CBusy busy(*this);
  // Link costs depend on the image alone, so they are computed once per photograph; later key
  // points only rerun ComputePathTree().
  ComputeLinkCosts(m_Nodes.Data(), m_vImage.data(), m_iImageW, m_iImageH);
  return true;
}

void CScissorsView::StartSearch(int column, int row) {
  char line[80];
  std::snprintf(line, sizeof line, "current seed position: ( %4d , %4d ).", column, row);
  std::cout << line << std::endl;
  {
    CBusy busy(*this);
    // Replaces the tree of the previous seed, so a stretch that ends at the old seed must be
    // appended before this call. SetImage() has bounded the pixel count to 2^26, which fits in
    // int.
    ComputePathTree(column, row, m_Nodes.Data(), m_iImageW, m_iImageH, m_iImageW * m_iImageH);
  }
  std::cout << "minimun path tree is finished" << std::endl;
}

void CScissorsView::SetFreePoint(int column, int row) { m_FreePoint = MakePoint(column, row, 0); }

void CScissorsView::ExportContour() {
  std::cout << "CScissorsView::ExportContour()" << std::endl;
  if (!m_pGrid) return;
  CGrid& grid = *m_pGrid;
  // The grid's photograph size; the view's own when the grid has none.
  const double imageW = grid.m_iImageWidth > 0 ? grid.m_iImageWidth : m_iImageW;
  const double imageH = grid.m_iImageHeight > 0 ? grid.m_iImageHeight : m_iImageH;
  std::list<std::unique_ptr<CPointCstr>> points;
  // The curve gets its points in the list's order, from the newest to the oldest.
  for (const CScissorPoint& p : TurningPoints(m_KeyPath)) {
    auto record = std::make_unique<CPointCstr>();
    // Adding 0.5 aims at the pixel's centre, and the sum is scaled to the grid's range. In a
    // 200-pixel-wide image on a grid from 0 to 1, column 0 lands at 0.0025.
    record->m_dX = grid.m_dXMin + (p.m_sColumn + 0.5) / imageW * (grid.m_dXMax - grid.m_dXMin);
    // World y grows upwards while rows count down from the top, so the row is flipped: row 0 of
    // 100 on a grid from 0 to 1 gives 99.5 / 100 = 0.995.
    record->m_dY =
        grid.m_dYMin + (m_iImageH - 1 - p.m_sRow + 0.5) / imageH * (grid.m_dYMax - grid.m_dYMin);
    points.push_back(std::move(record));
  }
  grid.BeginStep("add traced curve");
  // The points are already thinned to half a pixel of the traced path,
  // finer than the grid's own thinning of traced curves (half a grid step,
  // many pixels of a large photograph), so the curve is added as it is.
  grid.AddContour(points, CURVE_POSITION, 0);
  RestartSolver(grid);
}

// --- events ----------------------------------------------------------------

void CScissorsView::OnPress(int mx, int my) {
  int column = 0, row = 0;
  const bool onImage = MouseToImage(mx, my, column, row);
  // m_bContourOpen dates from the last mouse move, not from this press. Pressing with Control
  // held, or before the mouse has moved since the first key point, therefore starts a new contour
  // below.
  if (!ControlDown() && m_bContourOpen) {
    // Enter or Backspace can have emptied the contour since the last move; the press then does
    // nothing.
    if (m_KeyPath.empty() || !onImage) return;
    EraseWire();
    // The order matters: AppendPath() reads the tree that leads to the old seed, and StartSearch()
    // overwrites it. The contour is painted in between, so the picture drawn while the search runs
    // already shows the new stretch.
    AppendPath(column, row);
    PaintContour();
    StartSearch(column, row);
    SetFreePoint(column, row);
    redraw();
    return;
  }
  // The graph is made only for a press on the image, and before the old contour is touched:
  // without memory for it, nothing changes.
  if (!onImage || !MakeGraph()) return;
  EraseWire();
  // The old contour is erased while its points are still listed, then forgotten.
  EraseContour();
  m_KeyPath.clear();
  m_bClosed = 0;
  int seedColumn = column, seedRow = row;
  // Only the first key point of a contour is snapped; later ones stay where they were clicked. The
  // snapped seed is used only if it is in view, so the point cannot jump to where the user does
  // not see it.
  SeedSnap(&seedColumn, &seedRow, m_vImage.data(), m_iImageW, m_iImageH);
  if (!IsVisible(VisibleWindow(), seedColumn, seedRow)) {
    std::cout << "the result of SeedSnap is out of current view port, still use un-snapped seed!"
              << std::endl;
    seedColumn = column;
    seedRow = row;
  }
  m_KeyPath.push_back(MakePoint(seedColumn, seedRow, 1));
  PaintContour();
  StartSearch(seedColumn, seedRow);
  // Until the mouse moves, the wire ends on the seed and has no length.
  SetFreePoint(seedColumn, seedRow);
  redraw();
}

void CScissorsView::OnMove(int mx, int my) {
  // Updated on each move, even off the image, because OnPress() uses it to tell a further key
  // point from a first one.
  m_bContourOpen = !m_KeyPath.empty();
  int column = 0, row = 0;
  if (!HasImage() || !m_bContourOpen || !MouseToImage(mx, my, column, row)) return;
  // Erasing the old wire can wipe contour pixels that it crossed, so the contour is painted again
  // before the new wire. With the mouse off the image this is not reached, and the wire stays
  // where it last was.
  EraseWire();
  PaintContour();
  PaintWire(column, row);
  SetFreePoint(column, row);
  redraw();
}

void CScissorsView::OnRightDrag(int mx, int my) {
  if (m_iShrink > 1) {
    // The pan counts image pixels: a drag of 10 screen pixels moves it by 30 at shrink 3, and by
    // 10 / 4 = 2 at zoom 4.
    m_iPanX += (mx - m_iLastMouseX) * m_iShrink;
    m_iPanY += (my - m_iLastMouseY) * m_iShrink;
  } else {
    m_iPanX += (mx - m_iLastMouseX) / m_iZoom;
    m_iPanY += (my - m_iLastMouseY) / m_iZoom;
  }
  RebuildDisplay();
  redraw();
}

void CScissorsView::OnEnter(bool control) {
  int column = 0, row = 0;
  // The mouse must have last been over the image, also for Ctrl+Enter, although that uses only the
  // contour's own points.
  if (m_KeyPath.empty() || !MouseToImage(m_iLastMouseX, m_iLastMouseY, column, row)) return;
  EraseWire();
  if (control) {
    // The oldest point is at the back of the list. Appending the path from there to the newest key
    // point closes the loop, so the first point then stands at both ends.
    const CScissorPoint first = m_KeyPath.back();
    AppendPath(first.m_sColumn, first.m_sRow);
    m_bClosed = 1;
  } else {
    AppendPath(column, row);
    m_bClosed = 0;
  }
  // Export reads m_KeyPath, so it comes before the clear. With the list empty, RebuildDisplay()
  // paints the bare photograph. HandBack() is last, as it passes control to the main window.
  ExportContour();
  m_KeyPath.clear();
  RebuildDisplay();
  redraw();
  HandBack();
}

void CScissorsView::OnBackspace() {
  if (m_KeyPath.empty()) return;
  // Both are erased before any point is popped: afterwards the removed stretch would no longer be
  // listed and its red pixels would stay.
  EraseWire();
  EraseContour();
  // The newest key point and the path points up to the previous key point.
  m_KeyPath.pop_front();
  while (!m_KeyPath.empty() && !m_KeyPath.front().m_bIsKey) m_KeyPath.pop_front();
  if (!m_KeyPath.empty()) {
    // The pops stop at a key point, so the front is the previous seed. Its tree was overwritten by
    // the later search and has to be computed again before a wire can be painted.
    const CScissorPoint seed = m_KeyPath.front();
    StartSearch(seed.m_sColumn, seed.m_sRow);
    int column = 0, row = 0;
    const bool onImage = MouseToImage(m_iLastMouseX, m_iLastMouseY, column, row);
    SetFreePoint(column, row);
    PaintContour();
    if (onImage) PaintWire(column, row);
  }
  redraw();
}

void CScissorsView::HandBack() {
  if (m_pHost) m_pHost->ContourFinished();
}

int CScissorsView::OnShortcut() {
  // A return of 1 tells FLTK that the key was used, even when there is no image to act on; 0
  // passes it on to the base class.
  const int key = Fl::event_key();
  const bool control = ControlDown();
  // Control + "=" zooms in, Control + "-" out: below zoom 1 a screen pixel
  // shows a block of image pixels, down to the whole photograph; Control +
  // "0" shows the whole photograph, centred.
  if (control && key == '=') {
    if (HasImage()) {
      // Zoom and shrink form one ladder on which at least one of them is 1: from shrink 3, zooming
      // in goes to shrink 2, then 1, then zoom 2, up to 16.
      if (m_iShrink > 1)
        SetZoom(1, m_iShrink - 1);
      else if (m_iZoom < 16)
        SetZoom(m_iZoom + 1, 1);
    }
    return 1;
  }
  if (control && key == '-') {
    if (HasImage()) {
      if (m_iZoom >= 2)
        SetZoom(m_iZoom - 1, 1);
      else if (m_iShrink < MaxShrink())
        SetZoom(1, m_iShrink + 1);
    }
    return 1;
  }
  if (control && key == '0') {
    if (HasImage()) {
      // The pan is set first, because SetZoom() rebuilds the display with it.
      m_iPanX = -(m_iImageW / 2);
      m_iPanY = -(m_iImageH / 2);
      SetZoom(1, MaxShrink());
    }
    return 1;
  }
  if (key == FL_Enter || key == FL_KP_Enter) {
    if (HasImage()) OnEnter(control);
    return 1;
  }
  if (key == FL_BackSpace) {
    if (HasImage()) OnBackspace();
    return 1;
  }
  return 0;
}

int CScissorsView::handle(int event) {
  const int mx = Fl::event_x(), my = Fl::event_y();
  switch (event) {
    // Answering the press with 1 makes FLTK send the drags that follow to this view.
    case FL_PUSH:
      if (HasImage() && Fl::event_button() == FL_LEFT_MOUSE) OnPress(mx, my);
      break;
    case FL_ENTER:
    case FL_MOVE:
      OnMove(mx, my);
      break;
    case FL_DRAG:
      if (HasImage() && (Fl::event_state() & FL_BUTTON3)) OnRightDrag(mx, my);
      break;
    case FL_RELEASE:
      break;
    case FL_FOCUS:
    case FL_UNFOCUS:
      // Accepting focus is what brings keyboard events here.
      return 1;
    case FL_KEYBOARD:
    case FL_SHORTCUT:
      if (OnShortcut()) return 1;
      return Fl_Double_Window::handle(event);
    default:
      return Fl_Double_Window::handle(event);
  }
  // Stored after the handlers, so OnRightDrag() sees the distance from the previous event. Key
  // events return before this point, so Enter and Backspace work with the last position a mouse
  // event reported.
  m_iLastMouseX = mx;
  m_iLastMouseY = my;
  return 1;
}

// The pan is kept, and since it is measured from the view centre in image pixels, the image point
// at the centre stays there at each zoom.
void CScissorsView::SetZoom(int zoom, int shrink) {
  m_iZoom = zoom;
  m_iShrink = shrink;
  RebuildDisplay();
  redraw();
}

// Draws on the screen only and leaves m_vDisplay alone, so these lines need no erasing: the next
// draw() puts the buffer over them.
void CScissorsView::DrawPathLines() const {
  if (m_iZoom >= 3) return;  // the blocks are large enough
  const CVisibleWindow v = VisibleWindow();
  auto line = [&](auto begin, auto end) {
    int lastX = 0, lastY = 0, n = 0;
    fl_begin_line();
    for (auto it = begin; it != end; ++it) {
      int x = 0, y = 0;
      PixelCentre(v, it->m_sColumn, it->m_sRow, x, y);
      // Zoomed out, neighbouring path pixels often fall on the same screen pixel; repeats are
      // skipped, and n counts only distinct steps.
      if (n > 0 && x == lastX && y == lastY) continue;
      fl_vertex(x, y);
      lastX = x;
      lastY = y;
      ++n;
    }
    if (n == 1) fl_vertex(lastX + 1, lastY);  // a lone point still shows
    fl_end_line();
  };
  fl_push_clip(0, 0, m_iBufW, m_iBufH);
  // Black 5 wide goes under red 3 wide, which leaves an edge of one pixel on both sides. Contour
  // and wire are both drawn in black before any red, so the edge of one does not cut through the
  // other.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0)
      fl_color(FL_BLACK);
    else
      fl_color(g_aucScissorsWire[0], g_aucScissorsWire[1], g_aucScissorsWire[2]);
    fl_line_style(FL_SOLID | FL_CAP_ROUND | FL_JOIN_ROUND, pass == 0 ? 5 : 3);
    if (!m_KeyPath.empty()) line(m_KeyPath.begin(), m_KeyPath.end());
    if (!m_vWire.empty()) line(m_vWire.begin(), m_vWire.end());
  }
  // The line style is global to FLTK's drawing, so the default is restored for whatever is drawn
  // next.
  fl_line_style(0);
  fl_pop_clip();
}

void CScissorsView::draw() {
  if (!HasImage() || m_vDisplay.empty()) {
    Fl_Double_Window::draw();
    return;
  }
  // Buffer first, then the lines, then the band, each over the one before.
  fl_draw_image(m_vDisplay.data(), 0, 0, m_iBufW, m_iBufH, 3);
  DrawPathLines();
  if (m_bSearching) {
    // A band across the top while a key point's search runs.
    fl_font(FL_HELVETICA_BOLD, 14);
    const int bandH = 26;
    fl_color(FL_YELLOW);
    fl_rectf(0, 0, m_iBufW, bandH);
    fl_color(FL_BLACK);
    fl_draw(kSearchingText, 0, 0, m_iBufW, bandH, FL_ALIGN_CENTER);
  }
}

std::vector<CScissorPoint> CScissorsView::TurningPoints(const std::list<CScissorPoint>& path) {
  const std::vector<CScissorPoint> all(path.begin(), path.end());
  if (all.size() <= 2) return all;
  // Douglas-Peucker: a stretch whose points all lie within half a pixel of
  // its chord is one segment; otherwise it is split at its farthest point.
  std::vector<char> keep(all.size(), 0);
  // The ends are kept from the start; the loop only adds points between them. Key points get no
  // special treatment: one that lies on a straight stretch is dropped like any other.
  keep.front() = keep.back() = 1;
  // Stretches still to be examined, as index pairs with both ends included. A list on the heap
  // takes the place of recursion, so a long path cannot exhaust the call stack.
  std::vector<std::pair<size_t, size_t>> stretches = {{0, all.size() - 1}};
  while (!stretches.empty()) {
    // Taken as a copy, since pop_back() destroys the element.
    const auto [a, e] = stretches.back();
    stretches.pop_back();
    const double ax = all[a].m_sColumn, ay = all[a].m_sRow;
    const double dx = all[e].m_sColumn - ax, dy = all[e].m_sRow - ay;
    const double len = std::sqrt(dx * dx + dy * dy);
    double worst = 0.0;
    size_t at = a;
    // A stretch of two neighbouring points has nothing in between: worst stays 0 and it is not
    // split.
    for (size_t k = a + 1; k < e; ++k) {
      const double px = all[k].m_sColumn - ax, py = all[k].m_sRow - ay;
      // Distance to the chord's line, or to its first point when the chord
      // is a single pixel (a closed contour returns to its start).
      const double d = len > 0 ? std::fabs(px * dy - py * dx) / len : std::sqrt(px * px + py * py);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    // For (0,0) (1,0) (2,0) (2,1) (2,2) the chord has length 2.83, and (2,0) is farthest from it
    // at 4 / 2.83 = 1.41. It is kept, both halves are straight, and three points remain. The split
    // point lies strictly inside the stretch, so both halves are shorter and the loop ends.
    if (worst > 0.5) {
      keep[at] = 1;
      stretches.push_back({a, at});
      stretches.push_back({at, e});
    }
  }
  std::vector<CScissorPoint> kept;
  // Reading the marks by index returns the points in path order, whatever order the stretches were
  // split in.
  for (size_t k = 0; k < all.size(); ++k)
    if (keep[k]) kept.push_back(all[k]);
  return kept;
}

void CScissorsView::resize(int x, int y, int w, int h) {
  // Without an image only the base class resizes; SetImage() takes the size from w() and h()
  // later.
  if (HasImage() && w > 0 && h > 0) {
    m_iBufW = w;
    m_iBufH = h;
    // A larger view needs less shrinking to show the whole photograph, so the limit may drop below
    // the current value. MaxShrink() reads the buffer size set just above.
    m_iShrink = std::min(m_iShrink, MaxShrink());
    m_vDisplay.assign(static_cast<size_t>(w) * h * 3, 0);
    RebuildDisplay();
    redraw();
  }
  Fl_Double_Window::resize(x, y, w, h);
}
