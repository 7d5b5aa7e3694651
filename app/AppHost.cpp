/*
 * Carries the model's requests to the user and back: a call arrives through the CGridHost
 * interface and ends in a widget or view of the main window, an FLTK timer or message box, or a
 * dialog. Dialogs the host owns are built on first use and kept, so later calls reuse the same
 * widgets. Iteration counts and the solver's running state go to the window first, then the status
 * feedback is refreshed from the current grid.
 */
#include "app/AppHost.h"

#include <FL/Fl.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_ask.H>

#include <filesystem>
#include <system_error>

#include "app/DepthMapDlg.h"
#include "app/FileChooser.h"
#include "app/GridParamDlg.h"
#include "app/ImageViewUI.h"
#include "app/PointValuesDlg.h"
#include "app/Pump.h"
#include "app/StlSizesDlg.h"
#include "base/BusyCursor.h"
#include "grid/Grid.h"
#include "grid/RunControl.h"
#include "illumination/LightUI.h"
#include "views/GridView.h"
#include "views/ImageView.h"
#include "solver/ContourAttributes.h"

// A null ui is accepted here and gives feedback without a status bar; the forwarding methods
// dereference m_pUI unchecked, so they need a real window.
CAppHost::CAppHost(CImageViewUI* ui)
    : m_pUI(ui), m_pFeedback(std::make_unique<CStatusFeedback>(ui ? ui->m_pStatusBar : nullptr)) {
  // Message boxes carry the program's name, so that a window manager (and
  // a test) can tell them.
  fl_message_title_default("photorelief");
}
// Defined here because the header only forward-declares the dialog classes, and the unique_ptr
// members need the complete types to delete them. The contour dialog is not owned and stays alive.
CAppHost::~CAppHost() { delete m_pGridParamDlg; }

// The solver asks for an event check between every two vector operations;
// one costs a few microseconds, more than an iteration of a small grid.
// Checks closer than a millisecond to the last one are skipped, so events
// wait at most that long.
void CAppHost::CheckEvents() {
  const auto now = std::chrono::steady_clock::now();
  if (now - m_tLastCheck < std::chrono::milliseconds(1)) return;
  // Callbacks, timeouts and redraws run inside this call, so the caller's state may have changed
  // when it returns.
  Fl::check();
  // The clock is read again because handling events can take long. If they took 5 ms, the next
  // check comes 1 ms after they ended; stamping `now` would let the very next call check again.
  m_tLastCheck = std::chrono::steady_clock::now();
}

void CAppHost::RedrawImageView() { m_pUI->m_pImageView->redraw(); }

void CAppHost::RedrawGridView() { m_pUI->m_pGridView->redraw(); }

void CAppHost::SetNumberIter(int n) {
  m_pUI->SetNumberIter(n);
  // The read-outs follow the surface as it converges.
  m_pUI->RefreshStatusInfo();
  RefreshFeedback();
}

void CAppHost::RefreshFeedback() {
  if (m_pUI->m_pGrid) m_pFeedback->Refresh(*m_pUI->m_pGrid);
}

void CAppHost::BeginLongTask(const char* what, bool blocking) {
  m_pFeedback->BeginTask(what, blocking);
}
void CAppHost::EndLongTask() { m_pFeedback->EndTask(); }

void CAppHost::SetNbActiveCells(int cells, int points) {
  m_pUI->SetNbActiveCells(cells);
  m_pUI->SetNbActivePoints(points);
}

void CAppHost::SetNbConstraints(int n) { m_pUI->SetNbActiveConstraints(n); }
void CAppHost::SetWaveletModeMenu(int mode) { m_pUI->SetWaveletModeMenu(mode); }
void CAppHost::SetInterpolationCoefs(double wC, int nA, double wA, int nB, double wB) {
  m_pUI->SetInterpolationCoefs(wC, nA, wA, nB, wB);
}
void CAppHost::ShowSolverRunning(int running) {
  m_pUI->ShowSolverRunning(running);
  RefreshFeedback();
}

void CAppHost::ArmSolverTimer(CGrid& grid) {
  // An FLTK timeout fires once, so each further tick needs another call. The timeout keeps the
  // grid's address: the grid must outlive it, or the timeout must be removed first.
  Fl::add_timeout(g_dTimerInterval, UpdateGridTimeout, &grid);
}

double CAppHost::TickBudget() { return PumpTickBudget(); }

// Copies character by character and breaks a line as soon as it is one too long. With 5 columns,
// "ab cd ef" overflows at its second space, which becomes the line end: "ab cd", "ef".
std::string WrapText(const std::string& text, size_t columns) {
  std::string out;
  size_t lineStart = 0;  // in `out`
  size_t lastSpace = std::string::npos;
  for (const char c : text) {
    out += c;
    if (c == '\n') {
      lineStart = out.size();
      lastSpace = std::string::npos;
      continue;
    }
    if (c == ' ') lastSpace = out.size() - 1;
    if (out.size() - lineStart <= columns) continue;
    // A space at the very start of the line is not used, as breaking there would leave an empty
    // line.
    if (lastSpace != std::string::npos && lastSpace > lineStart) {
      out[lastSpace] = '\n';
      lineStart = lastSpace + 1;
    } else {
      // No usable space: the break goes before the character just added, so "abcdef" with 5
      // columns becomes "abcde", "f".
      out.insert(out.size() - 1, 1, '\n');
      lineStart = out.size() - 1;
    }
    // What was carried over to the new line follows the last space, so it holds none itself.
    lastSpace = std::string::npos;
  }
  return out;
}

namespace {
// Characters on a line of a message box: about 600 pixels of its font.
constexpr size_t kMessageColumns = 80;
}  // namespace

// Questions are asked with the normal cursor, also in the middle of busy
// work.
int CAppHost::Ask(const char* question) {
  // A named object, so the pause lasts until the function returns, after the box has closed.
  const CBusyCursor::CPause normalCursor;
  // Returns the button's index, 0 for No and 1 for Yes; Escape counts as No. The text goes through
  // "%s" so that a percent sign in it is not read as a format.
  return fl_choice("%s", "No", "Yes", nullptr, WrapText(question, kMessageColumns).c_str());
}

int CAppHost::Choose(const char* question, const char* b0, const char* b1, const char* b2) {
  const CBusyCursor::CPause normalCursor;
  return fl_choice("%s", b0, b1, b2, WrapText(question, kMessageColumns).c_str());
}

int CAppHost::AskPointValues(int flags, double& height, double& gradX, double& gradY) {
  const CBusyCursor::CPause normalCursor;
  if (!m_pUI->m_pPointValuesDlg) m_pUI->m_pPointValuesDlg = std::make_unique<CPointValuesDlg>();
  return m_pUI->m_pPointValuesDlg->Run(flags, height, gradX, gradY);
}

std::string CAppHost::ChooseFile(const char* title, const char* pattern) {
  const CBusyCursor::CPause normalCursor;
  // Without the "::" this method would call itself.
  return ::ChooseFile(title, pattern);
}

void CAppHost::Message(const char* text) {
  const CBusyCursor::CPause normalCursor;
  fl_message("%s", WrapText(text, kMessageColumns).c_str());
}

int CAppHost::ChooseColor(const char* title, unsigned char& r, unsigned char& g, unsigned char& b) {
  const CBusyCursor::CPause normalCursor;
  // Gives 1 on OK and 0 on Cancel; r, g and b set the starting colour and change only on OK.
  return fl_color_chooser(title, r, g, b);
}

// The "Grid Initial Parameters" dialog, made on the first New Grid.
int CAppHost::AskGridParameters(int& level, double& dx, double& dy) {
  if (!m_pUI->m_pGrid) return 0;
  return ::AskGridParameters(m_pGridParamDlg, *m_pUI->m_pGrid, level, dx, dy);
}

// The STL sizes dialog, made on the first STL export.
int CAppHost::AskStlSizes(double& widthMM, double& depthMM, double& baseMM, int& trueScale) {
  if (!m_pStlSizesDlg) m_pStlSizesDlg = std::make_unique<CStlSizesDlg>();
  return m_pStlSizesDlg->Run(widthMM, depthMM, baseMM, trueScale);
}

int CAppHost::AskDepthMapping(CDepthMapping& mapping, double autoBlack, double autoWhite) {
  if (!m_pDepthMapDlg) m_pDepthMapDlg = std::make_unique<CDepthMapDlg>();
  return m_pDepthMapDlg->Run(mapping, autoBlack, autoWhite);
}

int CAppHost::EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) {
  return m_pContourDialog ? m_pContourDialog->Run(curve, values) : CONTOUR_ATTR_CANCEL;
}

void CAppHost::CloseContourAttributes() {
  if (m_pContourDialog) m_pContourDialog->Close();
}

void CAppHost::DropClickedCurvePoints() { m_pUI->m_pImageView->ClearTrace(); }
void CAppHost::RelayoutWindow() { m_pUI->Layout(1); }
void CAppHost::ResetCamera() {
  m_pUI->m_pGridView->ResetView();
  m_pUI->m_pGridView->redraw();
}
void CAppHost::ReloadLightPanel() {
  if (m_pUI->m_pLightUI) m_pUI->m_pLightUI->LoadWidgets();
}
void CAppHost::UploadIlluminationTextures() { m_pUI->m_pImageView->UploadIlluminationTextures(); }
void CAppHost::LoadImageCommand(CGrid&) { m_pUI->m_pImageView->LoadImageCommand(); }

bool CAppHost::OpenPhotograph(const std::string& path) {
  CImageView& view = *m_pUI->m_pImageView;
  std::error_code ec;
  // Compares the files themselves, so two spellings of one path match and the photograph is not
  // loaded again. With `ec` a missing file gives false instead of an exception, and LoadImage then
  // decides.
  if (!view.ImageFile().empty() && std::filesystem::equivalent(view.ImageFile(), path, ec))
    return true;
  if (!view.LoadImage(path.c_str())) return false;
  m_pUI->OnImageLoaded();
  view.redraw();
  m_pUI->m_pGridView->redraw();
  m_pUI->CreateScissors();
  return true;
}
void CAppHost::SceneChanged() { m_pUI->UpdateSceneUI(); }
