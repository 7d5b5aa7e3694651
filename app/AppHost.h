// The application's host: forwards the model's requests to the main window,
// the toolkit's event check, its timers and its common dialogs. It answers
// every call of the interface; calls whose widget the window does not have
// yet are answered here in the way the missing widget would be idle.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "app/StatusFeedback.h"
#include "grid/GridHost.h"

class CImageViewUI;
class CContourAttributesDialog;
class CStlSizesDlg;
class CGridParamDlg;
class CDepthMapDlg;

// `text` with line ends put at spaces (or, in a word longer than a line,
// anywhere) so that no line holds more than `columns` characters; the line
// ends already there are kept. Message boxes show their text so, to fit on
// the screen.
std::string WrapText(const std::string& text, size_t columns);

class CAppHost : public CGridHost {
 public:
  explicit CAppHost(CImageViewUI* ui);
  ~CAppHost() override;

  void CheckEvents() override;
  void RedrawImageView() override;
  void RedrawGridView() override;
  void SetNumberIter(int n) override;
  void SetNbActiveCells(int cells, int points) override;
  void SetNbConstraints(int n) override;
  void SetWaveletModeMenu(int mode) override;
  void SetInterpolationCoefs(double wC, int nA, double wA, int nB, double wB) override;
  void ShowSolverRunning(int running) override;
  void ArmSolverTimer(CGrid& grid) override;
  double TickBudget() override;
  bool SolveInBackground() override { return true; }
  int Ask(const char* question) override;
  int Choose(const char* question, const char* b0, const char* b1, const char* b2) override;
  int AskPointValues(int flags, double& height, double& gradX, double& gradY) override;
  std::string ChooseFile(const char* title, const char* pattern) override;
  void Message(const char* text) override;
  int ChooseColor(const char* title, unsigned char& r, unsigned char& g, unsigned char& b) override;
  int AskGridParameters(int& level, double& dx, double& dy) override;
  int AskStlSizes(double& widthMM, double& depthMM, double& baseMM, int& trueScale) override;
  int EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) override;
  void CloseContourAttributes() override;
  int AskDepthMapping(CDepthMapping& mapping, double autoBlack, double autoWhite) override;
  void DropClickedCurvePoints() override;
  void RelayoutWindow() override;
  void ResetCamera() override;
  void ReloadLightPanel() override;
  void UploadIlluminationTextures() override;
  void LoadImageCommand(CGrid& grid) override;
  bool OpenPhotograph(const std::string& path) override;
  void SceneChanged() override;
  void BeginLongTask(const char* what, bool blocking) override;
  void EndLongTask() override;

  // The "Contour Attributes" dialog window (not owned; null: none yet, the
  // editor is then cancelled).
  void SetContourAttributesDialog(CContourAttributesDialog* dialog) { m_pContourDialog = dialog; }

 private:
  CImageViewUI* m_pUI;
  CContourAttributesDialog* m_pContourDialog = nullptr;
  std::unique_ptr<CStlSizesDlg> m_pStlSizesDlg;
  std::unique_ptr<CDepthMapDlg> m_pDepthMapDlg;
  CGridParamDlg* m_pGridParamDlg = nullptr;            // made on the first New Grid (owned)
  std::chrono::steady_clock::time_point m_tLastCheck;  // the last event check made
  // The status bar's progress, free parts and long work.
  std::unique_ptr<CStatusFeedback> m_pFeedback;
  void RefreshFeedback();
};
