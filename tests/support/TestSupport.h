// Shared test helpers: console capture, a recording host that answers the
// model's questions from a script, a fixture that restores the process-wide
// settings, and a temporary folder.
#pragma once

#include <deque>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/GridHost.h"
#include "solver/DepthMap.h"

class CContourAttributesDialog;
class CGrid;
class CPointCstr;

// Captures std::cout while alive.
class CConsoleCapture {
 public:
  CConsoleCapture() : m_pOld(std::cout.rdbuf(m_Buffer.rdbuf())) {}
  ~CConsoleCapture() { std::cout.rdbuf(m_pOld); }
  std::string Text() const { return m_Buffer.str(); }
  // Number of occurrences of a text in what was written.
  int Count(const std::string& text) const;
  void Clear() { m_Buffer.str(std::string()); }

 private:
  std::ostringstream m_Buffer;
  std::streambuf* m_pOld;
};

// Records every call the model makes; answers questions and file choosers
// from queues (empty queue: "no" and "cancel") and runs the "Contour
// Attributes" dialog a test installs (none: cancelled).
class CRecordingHost : public CHeadlessHost {
 public:
  void CheckEvents() override;
  void RedrawImageView() override { m_vCalls.push_back("RedrawImageView"); }
  void RedrawGridView() override { m_vCalls.push_back("RedrawGridView"); }
  void SetNumberIter(int n) override;
  void SetNbActiveCells(int cells, int points) override;
  void ShowSolverRunning(int running) override;
  void SetWaveletModeMenu(int mode) override {
    m_vCalls.push_back("SetWaveletModeMenu " + std::to_string(mode));
  }
  void SetInterpolationCoefs(double wC, int nA, double wA, int nB, double wB) override;
  void ArmSolverTimer(CGrid&) override { m_vCalls.push_back("ArmSolverTimer"); }
  int Ask(const char* question) override;
  // Answers from m_qAnswers too (empty: 0, the first button).
  int Choose(const char* question, const char* b0, const char* b1, const char* b2) override;
  // Answers from m_qPointValues (empty: Cancel); records the values shown.
  int AskPointValues(int flags, double& height, double& gradX, double& gradY) override;
  std::string ChooseFile(const char* title, const char* pattern) override;
  void Message(const char* text) override;
  // Answers from m_qColors (empty: cancelled); records the title.
  int ChooseColor(const char* title, unsigned char& r, unsigned char& g, unsigned char& b) override;
  int AskGridParameters(int& level, double& dx, double& dy) override;
  int AskStlSizes(double& widthMM, double& depthMM, double& baseMM, int& trueScale) override;
  // Answers from m_qDepthMappings (empty: Cancel); records the automatic range.
  int AskDepthMapping(CDepthMapping& mapping, double autoBlack, double autoWhite) override;
  int EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) override;
  void CloseContourAttributes() override;
  void SetNbConstraints(int n) override { m_iNbConstraintsShown = n; }
  void DropClickedCurvePoints() override { m_vCalls.push_back("DropClickedCurvePoints"); }
  void RelayoutWindow() override { m_vCalls.push_back("RelayoutWindow"); }
  void ResetCamera() override { m_vCalls.push_back("ResetCamera"); }
  void ReloadLightPanel() override { m_vCalls.push_back("ReloadLightPanel"); }
  bool OpenPhotograph(const std::string& path) override {
    m_vCalls.push_back("OpenPhotograph " + path);
    return true;
  }

  int CountCalls(const std::string& prefix) const;

  std::vector<std::string> m_vCalls;
  std::deque<int> m_qAnswers;
  struct CPointValues {
    double height, gradX, gradY;
  };
  std::deque<CPointValues> m_qPointValues;
  std::deque<std::string> m_qFiles;
  struct CColor {
    unsigned char r, g, b;
  };
  std::deque<CColor> m_qColors;
  // Answers of the grid-parameters dialog: level, dx, dy (empty: Cancel).
  struct CGridParams {
    int level;
    double dx, dy;
  };
  std::deque<CGridParams> m_qGridParams;
  // Answers of the STL sizes dialog: width, depth, base (empty: Cancel).
  std::deque<std::vector<double>> m_qStlSizes;
  // Answers of the depth map dialog (empty: Cancel).
  std::deque<CDepthMapping> m_qDepthMappings;
  std::vector<std::string> m_vMessages;
  int m_iLastIter = -100;
  int m_iCells = -1, m_iPoints = -1;
  int m_iNbConstraintsShown = -1;
  // The scripted "Contour Attributes" dialog (not owned).
  CContourAttributesDialog* m_pContourDialog = nullptr;
  // Called from CheckEvents: lets a test post an operation in mid-tick.
  void (*m_pfnOnCheck)(void*) = nullptr;
  void* m_pOnCheckData = nullptr;
};

// Saves and restores every process-wide setting the model reads or writes.
class CGlobalsGuard {
 public:
  CGlobalsGuard();
  ~CGlobalsGuard();

 private:
  int m_iHighRes, m_iBaseLevel, m_iMaxLevel, m_iSolverState, m_iArmed, m_iPlay, m_iUINotReady;
  double m_dInterval, m_dZoom2D, m_dPanX2D, m_dPanY2D, m_dPickRadius;
};

// Appends to the grid's point constraints a position constraint (height h
// at world (x, y)) or a normal constraint (slopes gx, gy there), and returns it.
CPointCstr& AddPositionConstraint(CGrid& grid, double x, double y, double h);
CPointCstr& AddNormalConstraint(CGrid& grid, double x, double y, double gx, double gy);

// Number of occurrences of `what` in `text` (not overlapping).
int Occurrences(const std::string& text, const std::string& what);

// The standard output and error of a shell command (rc gets its exit
// status, -1 when it did not end normally), and whether a program is on the
// PATH: the independent readers the tests run on exports.
std::string Shell(const std::string& command, int* rc = nullptr);
bool Have(const std::string& program);

// The whole content of a file (empty when it cannot be read), and a file
// written with exactly this text.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// A fresh temporary folder, removed with its contents at the end.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  std::filesystem::path Path() const { return m_Path; }
  std::string File(const std::string& name) const { return (m_Path / name).string(); }

 private:
  std::filesystem::path m_Path;
};
