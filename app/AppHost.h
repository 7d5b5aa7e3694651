// The application's host: forwards the model's requests to the main window,
// the toolkit's event check, its timers and its common dialogs.
#pragma once

#include "grid/GridHost.h"

class CImageViewUI;

class CAppHost : public CGridHost {
public:
  explicit CAppHost(CImageViewUI* ui) : m_pUI(ui) {}

  void CheckEvents() override;
  void RedrawImageView() override;
  void RedrawGridView() override;
  void SetNumberIter(int n) override;
  void SetNbActiveCells(int cells, int points) override;
  void ArmSolverTimer(CGrid& grid) override;
  int Ask(const char* question) override;
  std::string ChooseFile(const char* title, const char* pattern) override;
  void Message(const char* text) override;

private:
  CImageViewUI* m_pUI;
};
