// The scissors window: a top-level window holding the scissors view, one per
// loaded photograph (the grid keeps it in m_pScissorsUI). The main window's
// "Intelligent scissors" button shows and hides it; when a contour is
// exported, the window hands control back to the main window's buttons.
#pragma once

class CGrid;
class CScissorsView;
class Fl_Button;
class Fl_Widget;
class Fl_Window;

class CScissorsUI {
 public:
  // Builds the window and the view; shows nothing.
  explicit CScissorsUI(CGrid* grid);
  ~CScissorsUI();
  CScissorsUI(const CScissorsUI&) = delete;
  CScissorsUI& operator=(const CScissorsUI&) = delete;

  // The main window's "Intelligent scissors" button, whose callback shows
  // and hides this window, and its "Curve constraint" radio button. The
  // window manager's close and the end of a contour run the first one's
  // callback; the end of a contour also chooses the curve tool. Either
  // may be null (then closing only hides the window).
  void SetMainWindowButtons(Fl_Widget* scissorsButton, Fl_Button* curveButton);

  // Makes the view the window's resizable widget and shows the window.
  void Show();
  void Hide();
  bool IsShown() const;

  // What the main window does once a contour is exported: its scissors
  // button's callback (the window hides, the button goes off), the curve
  // tool chosen, and the run flag shown in the solver buttons.
  void ContourFinished();
  // The window manager's close.
  void CloseRequested();

  CGrid* m_pGrid;
  Fl_Window* m_pWindow;
  CScissorsView* m_pView;
  Fl_Widget* m_pScissorsButton = nullptr;
  Fl_Button* m_pCurveButton = nullptr;
};
