// The one-line help bar at the bottom of the main window and the buttons
// that show their help text in it while the mouse is over them. The bar
// keeps a standing message (the current tool's help) and shows hover help
// on top of it until the mouse leaves.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>

#include <string>

// Help ids: indices into g_apszHelpTexts.
enum {
  HELP_NONE = 0,
  HELP_RESET_2D = 1,
  HELP_POSITION = 2,
  HELP_NORMAL = 3,
  HELP_CURVE = 4,
  HELP_CURVE_P = 5,
  HELP_CURVE_N = 6,
  HELP_CURVE_F = 7,
  HELP_TRACING = 8,
  HELP_FREEZE = 9,
  HELP_SELECT = 10,
  HELP_LIGHTS = 11,
  HELP_RECORD = 12,
  HELP_SCISSORS = 13,
  HELP_RESET_3D = 14,
  HELP_RESET_SOLVER = 15,
  HELP_SWITCH_HR = 16,
  HELP_STOP_SOLVER = 17,
  HELP_RESUME_SOLVER = 18,
  HELP_3D_VIEW = 19,
  HELP_COUNT = 20
};

extern const char* const g_apszHelpTexts[HELP_COUNT];

class CStatusBar : public Fl_Output {
 public:
  CStatusBar(int x, int y, int w, int h, const char* label = nullptr);

  // Shows text id and makes it the standing message.
  void SetMessage(int id);
  // Shows text id; the standing message stays.
  void ShowHelp(int id);
  // Shows the standing message again.
  void RestoreMessage();
  // "Frame nb %4d recorded." until the next RestoreMessage.
  void ShowFrameRecorded(int n);
  // "Encoding the video: frame K of N" while an animation is encoded, drawn
  // at once (the export holds the event loop between frames).
  void ShowVideoProgress(int done, int total);
  // The read-outs shown at the bar's right end, over the help text's end.
  void SetInfo(const std::string& text);
  const std::string& Info() const { return m_sInfo; }
  // The solver's progress: a text and, for fraction in 0..1, a bar filled
  // that far (none for a negative fraction); `done` draws the bar in the
  // colour of a finished run. Drawn left of the read-outs; empty: no box.
  void SetProgress(const std::string& text, double fraction, bool done = false);
  const std::string& Progress() const { return m_sProgress; }
  double ProgressFraction() const { return m_dProgress; }
  // A warning about the scene (the parts of the surface nothing holds),
  // drawn on a warning colour left of the progress; empty: none.
  void SetNotice(const std::string& text);
  const std::string& Notice() const { return m_sNotice; }
  void draw() override;

  int m_iMessage;
  int m_iShownMessage;

 private:
  void Show(int id);
  std::string m_sInfo;
  std::string m_sProgress, m_sNotice;
  double m_dProgress = -1.0;
  bool m_bProgressDone = false;
};

// The hover behaviour shared by the three help buttons: enter and move show
// the help, leave restores the standing message, focus is refused. Returns
// -1 for events the base class should get.
int HandleHelpEvent(int event, CStatusBar* bar, int helpId);

class CHelpButton : public Fl_Button {
 public:
  CHelpButton(int x, int y, int w, int h, const char* label, CStatusBar* bar, int helpId)
      : Fl_Button(x, y, w, h, label), m_pStatusBar(bar), m_iHelpId(helpId) {}
  int handle(int event) override;
  CStatusBar* m_pStatusBar;
  int m_iHelpId;
};

class CHelpLightButton : public Fl_Light_Button {
 public:
  CHelpLightButton(int x, int y, int w, int h, const char* label, CStatusBar* bar, int helpId)
      : Fl_Light_Button(x, y, w, h, label), m_pStatusBar(bar), m_iHelpId(helpId) {}
  int handle(int event) override;
  CStatusBar* m_pStatusBar;
  int m_iHelpId;
};

class CHelpRoundButton : public Fl_Round_Button {
 public:
  CHelpRoundButton(int x, int y, int w, int h, const char* label, CStatusBar* bar, int helpId)
      : Fl_Round_Button(x, y, w, h, label), m_pStatusBar(bar), m_iHelpId(helpId) {}
  int handle(int event) override;
  CStatusBar* m_pStatusBar;
  int m_iHelpId;
};
