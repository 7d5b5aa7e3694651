// The light panel: edits the grid's light records (the lights that lit the
// photograph, to be removed, and the lights to add), chooses which texture
// the textured model shows, and drives the texel updates and the diffuse map.
// Every widget change is written into the record being edited at once.
#pragma once

class CGrid;
class CColorBox;
class Fl_Button;
class Fl_Check_Button;
class Fl_Group;
class Fl_Slider;
class Fl_Widget;
class Fl_Window;

class CLightUI {
 public:
  CLightUI();
  ~CLightUI();
  CLightUI(const CLightUI&) = delete;
  CLightUI& operator=(const CLightUI&) = delete;

  // Attaches the grid: "Light 1" of "Removed Lights" becomes the light edited.
  void SetGrid(CGrid* grid);
  // 0-3 for the selected "Light 1" ... "Light 4", 4 for "Ambient light".
  int current_light();
  // 1 for "Removed Lights", 2 for "Added lights", 0 when neither is selected.
  int current_type();
  // Widgets from the current record, and back.
  void LoadWidgets();
  void ApplyWidgets();
  // The colour ratios "Fix color ratios" keeps (-1 where a value is 0).
  void ComputeRatios();
  // The "Texture Option" group works once a photograph is loaded.
  void ActivateTextureOptions(bool on);
  // What closing the window does (the main window's "Light sources" action);
  // without one the window just hides.
  void SetCloseAction(void (*action)(void*), void* data);

  void show();
  void hide();
  int shown();

  // The slider and button actions, as the widgets call them.
  void OnIntensity(Fl_Slider* moved);
  void OnTheta();
  void OnColorBox();
  void OnSelectLight(Fl_Check_Button* pressed);
  void OnSelectCategory(Fl_Check_Button* pressed);
  void OnTextureOption(Fl_Button* pressed);
  void OnUpdateNormals();
  void OnUpdateInterpolation();
  void OnUpdateKd();
  void OnClose();

  CGrid* m_pGrid;
  int m_iCurrentLight;
  int m_iCurrentType;
  double m_dRatioRG, m_dRatioRB, m_dRatioGR, m_dRatioGB, m_dRatioBR, m_dRatioBG;

  Fl_Window* m_pWindow;
  CColorBox* m_pColorBox;
  Fl_Check_Button* m_pActive;
  Fl_Check_Button* m_pDraw;
  Fl_Group* m_pPositionGroup;
  Fl_Slider* m_pTheta;
  Fl_Slider* m_pPhi;
  Fl_Slider* m_pRed;
  Fl_Slider* m_pGreen;
  Fl_Slider* m_pBlue;
  Fl_Check_Button* m_pFixRatios;
  Fl_Check_Button* m_apLight[5];  // "Light 1" ... "Light 4", "Ambient light"
  Fl_Check_Button* m_pRemoved;
  Fl_Check_Button* m_pAdded;
  Fl_Group* m_pTextureGroup;
  Fl_Button* m_pShowKd;
  Fl_Button* m_pShowOriginal;
  Fl_Button* m_pShowIllum;
  Fl_Button* m_pUpdateNormals;
  Fl_Button* m_pUpdateInterpolation;
  Fl_Button* m_pUpdateKd;

 private:
  void SetLightButtonsColor(int category);
  void ShowAmbientState();
  void RedrawViews();
  void (*m_pfnClose)(void*) = nullptr;
  void* m_pCloseData = nullptr;
};
