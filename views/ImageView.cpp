// CImageView's display side: the 2D camera, the frame, the photograph's
// textures, Shift-navigation and the file commands the solver pump runs.
#include "views/ImageView.h"

#include <FL/Fl.H>
#include <FL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <new>
#include <utility>

#include "grid/Grid.h"
#include "grid/GridHost.h"
#include "grid/LongTask.h"
#include "grid/ModelArrays.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "illumination/LightUI.h"
#include "io/Bmp.h"
#include "io/ImageFile.h"
#include "views/ArraysGL.h"
#include "views/DrawFlags.h"
#include "views/DrawingOptions.h"
#include "views/ModelDraw.h"
#include "views/TickPacing.h"
#include "views/GridView.h"

// The zoom that ResetView goes back to. At 1 the window shows exactly the grid's width and height,
// and larger values show more around it.
double g_dDefaultZoom2D = 1.0;

namespace {

// The smallest power of two >= n (1 for n < 2).
int NextPowerOfTwo(int n) {
  // Exact powers stay as they are: 512 gives 512, while 640 gives 1024.
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

}  // namespace

CImageView::CImageView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), m_pGrid(nullptr), m_auTexture{0, 0, 0},
      m_bTexturesMade(false), m_iTool(0), m_iCurveType(0),
      m_uShowFlags(DRAW_CURVE_SIDES | DRAW_FREE_REGIONS), m_uInterfaceFlags(0), m_iButton(0),
      m_iNavPrevX(0), m_iNavPrevY(0), m_iNavCurX(0), m_iNavCurY(0), m_dNavPrevX(0.0),
      m_dNavPrevY(0.0), m_dNavCurX(0.0), m_dNavCurY(0.0), m_bNavigating(0), m_dCursorX(0.0),
      m_dCursorY(0.0), m_iMouseX(0), m_iMouseY(0), m_bCursorFixed(0), m_bCloseTrace(0),
      m_dLastX(0.0), m_dLastY(0.0), m_dCurX(0.0), m_dCurY(0.0), m_iNbTrace(0), m_bTraceIdle(1),
      m_bDragNode(0), m_bJustCreated(0), m_dPressHeight(0.0) {
  mode(FL_RGB8 | FL_DEPTH | FL_DOUBLE);
  // The model drawing reads the texture names and the normal-test mode here.
  g_puModelTextures = m_auTexture;
  g_puImageInterfaceFlags = &m_uInterfaceFlags;
}

// The globals are cleared only while they still point into this view, so that the end of one view
// does not unhook another that registered later, and no pointer to a dead member stays behind.
CImageView::~CImageView() {
  if (g_puModelTextures == m_auTexture) g_puModelTextures = nullptr;
  if (g_puImageInterfaceFlags == &m_uInterfaceFlags) g_puImageInterfaceFlags = nullptr;
}

void CImageView::SetGrid(CGrid* grid) {
  m_pGrid = grid;
  if (grid) grid->m_pImageView = this;
}

// The 3D view is reached by way of the grid, so this is null until both views are attached to the
// same one.
CGridView* CImageView::GetGridView() const { return m_pGrid ? m_pGrid->m_pGridView : nullptr; }

void CImageView::SetShowFlag(unsigned bits, int on) {
  if (on)
    m_uShowFlags |= bits;
  else
    m_uShowFlags &= ~bits;
}

// --- camera ------------------------------------------------------------------------------------

double CImageView::CenterX() const { return (m_pGrid->m_dXMin + m_pGrid->m_dXMax) / 2 + g_dPanX2D; }
double CImageView::CenterY() const { return (m_pGrid->m_dYMin + m_pGrid->m_dYMax) / 2 + g_dPanY2D; }
// The centre and half-size functions read the grid without a test, so callers check m_pGrid first.
// For a grid 200 wide, zoom 0.5 gives 50: 100 units are in view, and a smaller zoom enlarges the
// picture.
double CImageView::HalfWidth() const {
  return g_dZoom2D * (m_pGrid->m_dXMax - m_pGrid->m_dXMin) / 2;
}
double CImageView::HalfHeight() const {
  return g_dZoom2D * (m_pGrid->m_dYMax - m_pGrid->m_dYMin) / 2;
}

// Maps the centre of a pixel, hence the 0.5, and turns y round because rows count downwards. With
// w() = 100 and a view from 0 to 200, pixel 0 gives x = 1 and pixel 99 gives 199.
void CImageView::ScreenToWorld(int px, int py, double* x, double* y) const {
  if (!m_pGrid || w() <= 0 || h() <= 0) {
    *x = *y = 0.0;
    return;
  }
  const double left = CenterX() - HalfWidth(), right = CenterX() + HalfWidth();
  const double bottom = CenterY() - HalfHeight(), top = CenterY() + HalfHeight();
  *x = left + (px + 0.5) / w() * (right - left);
  *y = bottom + (1.0 - (py + 0.5) / h()) * (top - bottom);
}

void CImageView::ResetView() {
  g_dPanX2D = g_dPanY2D = 0.0;
  g_dZoom2D = g_dDefaultZoom2D;
  redraw();
}

// --- frame ---------------------------------------------------------------------------------------

void CImageView::flush() {
  if (m_pGrid && LeaveFrameToTick(*m_pGrid, m_uDrawnRevision)) return;
  Fl_Gl_Window::flush();
}

void CImageView::draw() {
  if (!m_pGrid) return;
  m_uDrawnRevision = m_pGrid->m_uSurfaceRevision;
  // valid() is false after a resize or with a new context, so the viewport is set just then. Pixel
  // sizes are used because they can differ from w() and h() on high-density screens.
  if (!valid()) glViewport(0, 0, pixel_w(), pixel_h());
  if (!m_bTexturesMade && !m_pGrid->m_pucTexOriginal.empty()) MakeTextures();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(g_afBackground2D[0], g_afBackground2D[1], g_afBackground2D[2], g_afBackground2D[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(CenterX() - HalfWidth(), CenterX() + HalfWidth(), CenterY() - HalfHeight(),
          CenterY() + HalfHeight(), -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(0, 0, 1, 0, 0, 0, 0, 1, 0);

  if (m_iTool == TOOL_CURVE && !m_lstTrace.empty()) DrawCurveTrace();
  m_pGrid->Draw(m_uShowFlags & ~DRAW_3D);
  if (m_bShowDepthMap) DrawDepthMap();
  if (m_uInterfaceFlags & IF_FREEZE) {
    // The radius is scaled by the zoom as the view's half width is, so the ring keeps its size on
    // the screen. A cursor that is not fixed is worked out from its mouse pixel in each frame and
    // stays under the pointer; a fixed one stays at its world point.
    const double r = g_dZoom2D * g_dPickRadius;
    double cx = m_dCursorX, cy = m_dCursorY;
    if (m_bCursorFixed != 1) ScreenToWorld(m_iMouseX, m_iMouseY, &cx, &cy);
    glColor4d(1, 1, 1, 1);
    DrawRing(cx, cy, 10.0, 0, 0, 1, 20, r, 0, 0.1 * r, 0.1 * r);
  }
  glPopMatrix();
}

void CImageView::DrawCurveTrace() {
  // The photograph's texture may still be enabled from its upload: the
  // trace is plain white.
  glPushAttrib(GL_ENABLE_BIT);
  glDisable(GL_TEXTURE_2D);
  const float width = m_bCloseTrace ? 5.0f : 2.0f;
  const double white[3] = {1, 1, 1};
  glLineWidth(width);
  glColor3dv(white);
  CColoredArrays strip;
  auto add = [&](double x, double y) {
    strip.Add(PRIM_LINE_STRIP, width, white, x, y, g_dDepth2D);
  };
  // An unfinished trace gets one vertex ahead of the list: the current point or, when closing, the
  // last point again, so that P1, P2, P3 are drawn as P3, P1, P2, P3. Reading back() needs a list
  // that is not empty, which draw has checked.
  if (!m_bTraceIdle) {
    if (m_bCloseTrace)
      add(m_lstTrace.back()->m_dX, m_lstTrace.back()->m_dY);
    else
      add(m_dCurX, m_dCurY);
  }
  for (const auto& p : m_lstTrace) add(p->m_dX, p->m_dY);
  DrawColoredArrays(strip, SLOT_CLIENT);
  glPopAttrib();
}

// --- navigation
// ------------------------------------------------------------------------------------

int CImageView::StartNavigation() {
  // Needs a grid. HandleNavigation ends this pause when the button is released.
  PauseSolver(*m_pGrid);
  m_bNavigating = 1;
  m_bCursorFixed = 0;
  m_iButton = Fl::event_button();
  m_iNavPrevX = m_iNavCurX = m_iMouseX = Fl::event_x();
  m_iNavPrevY = m_iNavCurY = m_iMouseY = Fl::event_y();
  ScreenToWorld(m_iNavPrevX, m_iNavPrevY, &m_dNavPrevX, &m_dNavPrevY);
  // With the pan taken off, the stored point depends just on the pixel and the zoom, so later
  // points can be compared with it although the pan has changed in between.
  m_dNavPrevX -= g_dPanX2D;
  m_dNavPrevY -= g_dPanY2D;
  m_dNavCurX = m_dNavPrevX;
  m_dNavCurY = m_dNavPrevY;
  return 1;
}

int CImageView::HandleNavigation(int event) {
  if (!m_iButton || !m_bNavigating) return 0;
  if (event == FL_RELEASE) {
    m_iButton = 0;
    m_bNavigating = 0;
    m_bCursorFixed = 1;
    ResumeSolverIfPaused(*m_pGrid);
    return 1;
  }
  if (event != FL_DRAG) return 0;
  m_iNavCurX = Fl::event_x();
  m_iNavCurY = Fl::event_y();
  if (m_iButton == FL_MIDDLE_MOUSE) {
    // Right and up raise d, since y counts downwards here: 10 pixels right and 4 down give 6, a
    // factor of 1.03. The clamp keeps the factor between 0.9 and 1.1 per event, so the zoom cannot
    // change sign.
    const int d = std::clamp((m_iNavCurX - m_iNavPrevX) - (m_iNavCurY - m_iNavPrevY), -20, 20);
    g_dZoom2D *= 1.0 + 0.005 * d;
  } else if (m_iButton == FL_LEFT_MOUSE) {
    ScreenToWorld(m_iNavCurX, m_iNavCurY, &m_dNavCurX, &m_dNavCurY);
    m_dNavCurX -= g_dPanX2D;
    m_dNavCurY -= g_dPanY2D;
    // The pan goes against the pointer so that the picture follows it: a move to the right worth 5
    // world units lowers g_dPanX2D by 5.
    g_dPanX2D -= m_dNavCurX - m_dNavPrevX;
    g_dPanY2D -= m_dNavCurY - m_dNavPrevY;
    // After the pan the same pixel shows the previous image-plane point.
    m_dNavPrevX = m_dNavCurX;
    m_dNavPrevY = m_dNavCurY;
  } else {
    return 0;  // a right drag goes on to the tools
  }
  m_iNavPrevX = m_iMouseX = m_iNavCurX;
  m_iNavPrevY = m_iMouseY = m_iNavCurY;
  redraw();
  return 1;
}

// --- the photograph
// -------------------------------------------------------------------------------

namespace {

// Uploads one RGB texture of the padded layout and sets its parameters.
void UploadTexture(unsigned name, int tw, int th, const unsigned char* data, GLint envMode,
                   bool reportError) {
  glBindTexture(GL_TEXTURE_2D, name);
  // The rows are 3 * tw bytes without padding, while GL by default expects each to start at a
  // multiple of 4: a row of 2 texels has 6 bytes and would be read as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, 3, tw, th, 0, GL_RGB, GL_UNSIGNED_BYTE, data);
  if (reportError)
    std::cout << "CImageView::LoadImage\tglTexImage2D : "
              << reinterpret_cast<const char*>(gluErrorString(glGetError())) << std::endl;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  // Only level 0 is uploaded. GL's default minifying filter wants mipmaps, and with it the texture
  // would count as incomplete and not be applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The environment mode belongs to the texture unit and not to the texture, so the last upload
  // decides it for later drawing.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
}

}  // namespace

// Reads the file, stores the pixels in the grid, then makes the textures; true means that the grid
// took the picture. m_szImageFile is set only after that, so a failed load keeps the former name.
// After a successful read this function owns the pixel buffer and frees it on each path.
bool CImageView::LoadImage(const char* file) {
  if (!m_pGrid || !file) return false;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  std::string why, jpeg;
  bool read;
  {
    CLongTask task(*m_pGrid, "Reading the photograph");
    read = Global::LoadImageFile(file, &pixels, &w, &h, 1, &why, &jpeg);
  }
  if (!read) {
    m_pGrid->Host().Message((std::string("The image ") + file +
                             " cannot be read as a BMP, PNG or JPEG photograph: " + why)
                                .c_str());
    return false;
  }
  // A picture of no pixels would leave the model without a texture to show.
  if (w <= 0 || h <= 0) {
    free(pixels);
    std::cout << "Error CImageView::LoadImage\t\t" << file << " has no pixels (" << w << " x " << h
              << ")" << std::endl;
    m_pGrid->Host().Message((std::string("The image ") + file + " has no pixels.").c_str());
    return false;
  }
  std::cout << "CImageView::LoadImage\tNew texture generated. new_width : " << NextPowerOfTwo(w)
            << ", new_height : " << NextPowerOfTwo(h) << std::endl;
  bool stored = false, noMemory = false;
  {
    CLongTask task(*m_pGrid, "Preparing the photograph");
    try {
      stored = m_pGrid->SetPhotograph(pixels, w, h, 3 * w, &why);
    } catch (const std::bad_alloc&) {
      // Only noted here: the buffer must still be freed, and the task object goes out of scope
      // before the message is shown.
      noMemory = true;
    }
    free(pixels);
    if (stored) {
      m_pGrid->m_sPhotoJpeg = std::move(jpeg);
      MakeTextures();
    }
  }
  if (noMemory) {
    std::cout << "Error CImageView::LoadImage\t\tnot enough memory for a " << w << " x " << h
              << " photograph" << std::endl;
    m_pGrid->Host().Message("The photograph is too large for the memory available.");
  } else if (!stored) {
    m_pGrid->Host().Message(
        (std::string("The image ") + file + " cannot be used: " + why + ".").c_str());
  }
  if (!stored) return false;
  m_szImageFile = file;
  m_pGrid->TestTexelsInDiscontinuity();
  Tell(m_reports.photographStored);
  return true;
}

void CImageView::MakeTextures() {
  if (!m_pGrid || m_pGrid->m_pucTexOriginal.empty()) return;
  // Without a window there is no GL context yet: the first frame uploads.
  if (!shown()) {
    m_bTexturesMade = false;
    return;
  }
  // Texture calls act on the current context, which may be another window's when this is called
  // outside draw.
  make_current();
  const CGrid& g = *m_pGrid;
  DeleteTextures();
  // Until the diffuse map is made, the diffuse and re-lit textures are the
  // photograph itself: all three names stand for one texture, so that a
  // photograph that is only shown is held once by the GL as well.
  glGenTextures(1, &m_auTexture[TEX_ORIGINAL]);
  m_auTexture[TEX_ILLUM] = m_auTexture[TEX_KD] = m_auTexture[TEX_ORIGINAL];
  UploadTexture(m_auTexture[TEX_ORIGINAL], g.m_iTexWidth, g.m_iTexHeight, g.m_pucTexOriginal.data(),
                GL_MODULATE, true);
  // Set before the next call, because UploadIlluminationTextures comes back here while the flag is
  // false, and the two would call each other without end.
  m_bTexturesMade = true;
  if (g.HasDiffuseMap()) UploadIlluminationTextures();
  // The environment the diffuse texture's upload leaves, as after every load.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glEnable(GL_TEXTURE_2D);
}

void CImageView::DeleteTextures() {
  if (!m_bTexturesMade) return;
  // All three entries may share one name, so the others are deleted only where they differ from
  // the original. The entries are zeroed last, because the comparison needs the old values.
  glDeleteTextures(1, &m_auTexture[TEX_ORIGINAL]);
  for (int which : {TEX_ILLUM, TEX_KD})
    if (m_auTexture[which] != m_auTexture[TEX_ORIGINAL]) glDeleteTextures(1, &m_auTexture[which]);
  m_auTexture[TEX_ORIGINAL] = m_auTexture[TEX_ILLUM] = m_auTexture[TEX_KD] = 0;
  m_bTexturesMade = false;
}

void CImageView::UploadIlluminationTextures() {
  if (!m_pGrid || !m_pGrid->HasDiffuseMap()) return;
  // MakeTextures uploads the photograph and then calls back here for the other two textures; if
  // the window is not shown yet, it leaves the work to the first frame.
  if (!m_bTexturesMade) {
    MakeTextures();
    return;
  }
  make_current();
  const CGrid& g = *m_pGrid;
  // The first diffuse map gives the two textures names of their own.
  for (int which : {TEX_KD, TEX_ILLUM})
    if (m_auTexture[which] == m_auTexture[TEX_ORIGINAL]) glGenTextures(1, &m_auTexture[which]);
  UploadTexture(m_auTexture[TEX_KD], g.m_iTexWidth, g.m_iTexHeight, g.KdTexture(), GL_DECAL, false);
  UploadTexture(m_auTexture[TEX_ILLUM], g.m_iTexWidth, g.m_iTexHeight, g.IllumTexture(), GL_DECAL,
                false);
}

// --- file commands
// ------------------------------------------------------------------------------------

void CImageView::LoadImageCommand() {
  if (!m_pGrid) return;
  // The solver pauses while the dialog is open and the photograph is replaced. The resume at the
  // end is also reached when no file is chosen or the load fails.
  PauseSolver(*m_pGrid);
  const std::string name =
      m_pGrid->Host().ChooseFile("please input image file name", "*.{bmp,png,jpg,jpeg}");
  if (!name.empty() && LoadImage(name.c_str())) {
    Tell(m_reports.imageLoaded);
    redraw();
    if (GetGridView()) GetGridView()->redraw();
  }
  ResumeSolverIfPaused(*m_pGrid);
}

void CImageView::LoadGrid() {
  if (m_pGrid) m_pGrid->LoadGridCommand();
}

void CImageView::SaveGrid() {
  if (m_pGrid) m_pGrid->SaveGridCommand();
}

void CImageView::SaveVRML() {
  // LoadImage sets this name when a photograph has been stored.
  if (m_pGrid) m_pGrid->SaveVRMLCommand(m_szImageFile.c_str());
}

void CImageView::NewGrid() {
  if (m_pGrid) m_pGrid->NewGridCommand();
}

void CImageView::ResetSolver() {
  if (!m_pGrid) return;
  m_pGrid->Reset();
  // Tested because a grid may have no 3D view attached.
  if (GetGridView()) GetGridView()->redraw();
}
