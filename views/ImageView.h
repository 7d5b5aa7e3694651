// The 2D image view: the photograph in the image plane with the grid and the
// constraints drawn over it, the 2D camera, the file commands the solver pump
// runs, and the editing of constraints with mouse and keyboard. Display and
// file commands live in ImageView.cpp, the editing in ImageViewEdit.cpp.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <list>
#include <memory>
#include <string>

#include "solver/PointCstr.h"
#include "views/DrawFlags.h"
#include "views/ViewReports.h"

class CGrid;
class CGridView;
class CDepthMap;

// Editing tools chosen by the main window's constraint radio buttons.
enum { TOOL_POSITION = 101, TOOL_NORMAL = 102, TOOL_CURVE = 103 };

// The zoom the "Reset the 2D view" button restores (1.0). The other camera
// settings are in grid/ViewSettings.h, the depth layers and backgrounds in
// views/DrawingOptions.h.
extern double g_dDefaultZoom2D;

class CImageView : public Fl_Gl_Window {
 public:
  CImageView(int x, int y, int w, int h, const char* label = nullptr);
  ~CImageView() override;

  void draw() override;
  int handle(int event) override;
  // Draws unless the solver's next tick will (views/TickPacing.h).
  void flush() override;

  // --- attachment and accessors ---------------------------------------------------
  // Stores the grid and makes this the grid's 2D view.
  void SetGrid(CGrid* grid);
  CGrid* GetGrid() const { return m_pGrid; }
  // The 3D view, through the grid (null without one).
  CGridView* GetGridView() const;

  // --- show flags (DRAW_* bits passed to CGrid::Draw) -----------------------------
  unsigned GetShowFlag(unsigned bits) const { return m_uShowFlags & bits; }
  void SetShowFlag(unsigned bits, int on);
  void ToggleShowFlag(unsigned bits) { m_uShowFlags ^= bits; }

  // --- 2D camera ---------------------------------------------------------------------
  // Centre and half extents of the visible rectangle of the image plane.
  double CenterX() const;
  double CenterY() const;
  double HalfWidth() const;
  double HalfHeight() const;
  // Image-plane point of a pixel (y counted downwards from the view's top).
  void ScreenToWorld(int px, int py, double* x, double* y) const;
  // The "Reset the 2D view" button: pan 0, default zoom, redraw.
  void ResetView();

  // --- photograph and file commands ----------------------------------------------------
  // Reads the BMP into the three textures and the grid's texture buffers;
  // false (model and textures as they were) when the file cannot be read.
  bool LoadImage(const char* file);
  // "Load Image": chooser, LoadImage, the menus told, both views redrawn.
  void LoadImageCommand();
  void LoadGrid();
  void SaveGrid();
  void SaveVRML();
  void NewGrid();
  void ResetSolver();
  // "&Shoot a frame" / "&2D view": asks for a file name and writes the view
  // as a BMP (views/FrameShots.cpp).
  void ShootFrame();
  // (Re)makes the three texture objects from the grid's texture buffers;
  // waits for the first frame while the view has no GL context.
  void MakeTextures();
  // Loads the grid's re-computed diffuse and re-lit buffers into TEX_KD and
  // TEX_ILLUM.
  void UploadIlluminationTextures();
  // Deletes the texture names made by MakeTextures (in the current context).
  void DeleteTextures();
  // Path of the loaded photograph; empty while there is none.
  const std::string& ImageFile() const { return m_szImageFile; }
  // The texture names (valid after an image is loaded).
  unsigned Texture(int which) const { return m_auTexture[which]; }

  // --- editing (ImageViewEdit.cpp) ---------------------------------------------------------
  // Shift-navigation (pan with the left button, zoom with the middle one):
  // start on a Shift-press, drags and release while it is on. Each returns 1
  // when it consumed the event.
  int StartNavigation();
  int HandleNavigation(int event);
  int HandleSelect(int event);
  int HandleFreeze(int event);
  int HandlePtPosCstr(int event);
  int HandleNormalCstr(int event);
  int HandleCurveCstr(int event);
  // Parks the freeze brush outside the view until the pointer moves in.
  void HideFreezeBrush();
  // Drops the points clicked for the curve being traced; deselects all.
  void ClearTrace();
  // Whether the pointer (m_dCurX, m_dCurY) is near the first traced point.
  bool IsNearFirstTracePoint() const;
  // The rubber band of the curve being traced (draw step).
  void DrawCurveTrace();
  // The grid's depth map over the photograph, half transparent, white for
  // its highest heights (views/ImageViewDepth.cpp).
  void DrawDepthMap();
  // Debugging displays and the texel line for the event at the pointer.
  void HandleDebugDisplays(int event);

  // --- fields (display, then editing) -----------------------------------------------------
  // What this view tells the window around it (set by the window).
  CViewReports m_reports;
  CGrid* m_pGrid;
  // The photograph's path, kept whole (no length limit).
  std::string m_szImageFile;
  unsigned m_auTexture[TEX_COUNT];
  bool m_bTexturesMade;
  unsigned m_uDrawnRevision = 0;  // the grid's surface revision at the last frame
  // Whether the depth map is drawn over the photograph, its texture and the
  // map the texture was made from.
  bool m_bShowDepthMap = false;
  unsigned m_uDepthTexture = 0;
  std::weak_ptr<const CDepthMap> m_wDepthTextureOf;
  int m_iTool;
  int m_iCurveType;
  unsigned m_uShowFlags;
  unsigned m_uInterfaceFlags;
  int m_iButton;
  // Navigation: previous and current pixel positions and their image-plane
  // points without the pan; set while a Shift-drag is in progress.
  int m_iNavPrevX, m_iNavPrevY, m_iNavCurX, m_iNavCurY;
  double m_dNavPrevX, m_dNavPrevY, m_dNavCurX, m_dNavCurY;
  int m_bNavigating;
  // Freeze brush: centre in the image plane, or the pointer pixel while the
  // view moves under it (m_bCursorFixed 0).
  double m_dCursorX, m_dCursorY;
  int m_iMouseX, m_iMouseY;
  int m_bCursorFixed;
  // Curve tracing and constraint dragging.
  int m_bCloseTrace;
  double m_dLastX, m_dLastY;
  double m_dCurX, m_dCurY;
  CPointCstr m_NewCstr;
  std::list<std::unique_ptr<CPointCstr>> m_lstTrace;
  int m_iNbTrace;
  int m_bTraceIdle;
  int m_bDragNode;
  int m_bJustCreated;
  double m_dPressHeight;
  // A button is down in this view, and the pixel of its last press or drag.
  int m_bButtonDown = 0;
  int m_iDragX = 0, m_iDragY = 0;
};
