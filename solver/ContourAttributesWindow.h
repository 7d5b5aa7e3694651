// The "Contour Attributes" window: the real dialog behind the editor
// interface that CGrid::RunContourAttributes drives. One window is built
// per grid and reused for every curve it opens on.
#pragma once

#include "solver/ContourAttributes.h"

class CGrid;
class Fl_Window;
class Fl_Group;
class Fl_Value_Input;
class Fl_Slider;
class Fl_Check_Button;
class Fl_Return_Button;
class Fl_Button;

class CContourAttributesUI : public CContourAttributesDialog {
 public:
  // Builds the window (hidden) for this grid; the grid redraws its 2D view
  // when an "Enable" box changes.
  explicit CContourAttributesUI(CGrid& grid);
  ~CContourAttributesUI() override;
  CContourAttributesUI(const CContourAttributesUI&) = delete;
  CContourAttributesUI& operator=(const CContourAttributesUI&) = delete;

  int Run(CCntrCtrl& curve, CContourAttributes& values) override;
  void Close() override;

  // The widgets' actions.
  void OnEnable(int side);  // AUTOBUMP_LEFT or AUTOBUMP_RIGHT
  void OnOrientationSlider(int side);
  void OnDegInput(int side);

  // The widgets of one side, left (index 0) and right (index 1).
  struct CSide {
    Fl_Group* m_pWeights;
    Fl_Value_Input* m_pCurvature;
    Fl_Value_Input* m_pTorsion;
    Fl_Group* m_pAutoBump;
    Fl_Slider* m_pDistance;
    Fl_Slider* m_pOrientation;
    Fl_Value_Input* m_pDeg;
    Fl_Check_Button* m_pEnable;
  };

  CGrid& m_Grid;
  CCntrCtrl* m_pCurve = nullptr;  // the curve of the dialog open now
  Fl_Window* m_pWindow;
  CSide m_aSides[2];
  Fl_Check_Button* m_pClosed;
  Fl_Return_Button* m_pbtnOK;
  Fl_Button* m_pbtnCancel;
  Fl_Button* m_pbtnExport;

 private:
  void Fill(const CContourAttributes& values);
  void Read(CContourAttributes& values) const;
  void UpdateExportButton();
};
