// The scissors window's picture: the photograph with integer zoom in (a
// block of z x z screen pixels per image pixel) or out (one screen pixel
// per block of s x s image pixels, down to the whole photograph) and
// panning, drawn from an RGB buffer of the view's own size.
// The user clicks key points; between the last one and the mouse the
// live-wire search's cheapest path follows the mouse in red, and Enter turns
// the traced contour into a position-discontinuity curve of the grid.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "scissors/ScissorNodeBuffer.h"

class CGrid;
class CScissorsUI;

// One point of a traced contour.
struct CScissorPoint {
  int16_t m_sColumn = 0;
  int16_t m_sRow = 0;
  uint8_t m_bIsKey = 0;  // 1 for a clicked key point, 0 for a point of a path between key points
};

// Colours of the display.
constexpr unsigned char g_aucScissorsBackground[3] = {212, 208, 200};
constexpr unsigned char g_aucScissorsWire[3] = {255, 0, 0};

class CScissorsView : public Fl_Double_Window {
 public:
  CScissorsView(int x, int y, int w, int h, CGrid* grid, CScissorsUI* host);
  ~CScissorsView() override;

  // Takes a copy of the photograph, turned so that row 0 is the top of the
  // picture, and shows it centred: at zoom 1, or zoomed out as far as it
  // takes to show the whole photograph when it is larger than the view.
  //   pixels     RGB triples, rows of rowLength pixels, bottom row first
  //   width, height  size of the photograph in pixels
  // Forgets the previous image and its open contour.
  void SetImage(const unsigned char* pixels, int width, int height, int rowLength);
  // Hands the finished contour to the grid as an open [p] curve, each
  // point at the world position of its pixel centre, and restarts the
  // solver.
  void ExportContour();
  // The traced points (newest first, as m_KeyPath holds them) thinned to
  // the nodes where the path turns: every dropped point lies within half
  // a pixel of the straight line between the nodes kept around it; the
  // first and last points are always kept.
  static std::vector<CScissorPoint> TurningPoints(const std::list<CScissorPoint>& path);
  // The most the view zooms out: the smallest s at which the whole
  // photograph fits (1 when it fits at zoom 1).
  int MaxShrink() const;

  void draw() override;
  void resize(int x, int y, int w, int h) override;
  int handle(int event) override;

  // The part of the image in view, and where it lies in the buffer
  // (end values excluded).
  struct CVisibleWindow {
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    int bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
  };
  CVisibleWindow VisibleWindow() const;
  // Image pixel under a view position; false when it is off the image.
  bool MouseToImage(int mx, int my, int& column, int& row) const;
  // Rebuilds the whole display buffer, then paints the contour and the
  // live wire.
  void RebuildDisplay();

  // --- state (read by tests) ---------------------------------------------
  std::vector<unsigned char> m_vImage;    // width*height RGB triples, row 0 at the top
  int m_iImageW = 0;                      // width of the photograph
  int m_iImageH = 0;                      // height of the photograph
  CScissorNodeBuffer m_Nodes;             // the search graph
  std::vector<unsigned char> m_vDisplay;  // RGB bytes, m_iBufW x m_iBufH
  int m_iBufW = 0, m_iBufH = 0;
  int m_iPanX = 0;  // image's top-left pixel relative to the view centre, in image pixels
  int m_iPanY = 0;
  int m_iZoom = 1;                     // 1 … 16
  int m_iShrink = 1;                   // 1 … MaxShrink(); above 1 only at zoom 1
  std::list<CScissorPoint> m_KeyPath;  // the open contour, newest point first
  int m_bClosed = 0;                   // the contour was finished with Ctrl+Enter
  CScissorPoint m_FreePoint;           // where the live wire ends
  int m_iLastMouseX = 0, m_iLastMouseY = 0;
  int m_bContourOpen = 0;  // m_KeyPath was non-empty at the last mouse move
  CGrid* m_pGrid;
  CScissorsUI* m_pHost;

 private:
  bool HasImage() const { return !m_vImage.empty(); }
  // Makes the search graph of the image on first use; false (with a console
  // line) when there is no image or no memory for it.
  bool MakeGraph();
  bool IsVisible(const CVisibleWindow& v, int column, int row) const;
  // While zoomed out: the image column (row) whose pixel a buffer column
  // (row) shows, and the buffer column (row) an image column (row) falls in.
  int ShrunkColumn(int bx) const;
  int ShrunkRow(int by) const;
  // The view position of the centre of an image pixel's block.
  void PixelCentre(const CVisibleWindow& v, int column, int row, int& x, int& y) const;
  // The contour and the wire as lines over the picture, thicker than the
  // one-pixel blocks of a low zoom and edged in black, so they stay visible.
  void DrawPathLines() const;
  void SetZoom(int zoom, int shrink);
  // Fills the block of an image pixel with a colour, or with the pixel's
  // own colour when colour is null.
  void PaintBlock(const CVisibleWindow& v, int column, int row, const unsigned char* colour);
  void PaintContour();
  // Paints the path from (column, row) to the seed and remembers it.
  void PaintWire(int column, int row);
  // Repaints the remembered wire with the image's pixels.
  void EraseWire();
  void EraseContour();
  // Commits the path from (column, row) back to the seed to the contour.
  void AppendPath(int column, int row);
  void StartSearch(int column, int row);
  void OnPress(int mx, int my);
  void OnMove(int mx, int my);
  void OnRightDrag(int mx, int my);
  int OnShortcut();
  void OnEnter(bool control);
  void OnBackspace();
  // The main window's part once a contour is exported.
  void HandBack();
  void SetFreePoint(int column, int row);

  // Shows that a search is running for as long as it lives.
  class CBusy {
   public:
    explicit CBusy(CScissorsView& view);
    ~CBusy();

   private:
    CScissorsView& m_View;
    Fl_Window* m_pTop = nullptr;
    std::string m_sTitle;
  };

  std::vector<CScissorPoint> m_vWire;  // pixels of the live wire as painted
  bool m_bSearching = false;           // a key point's search is running
};
