// The "Animation Record Interface" panel: six buttons that record, pause,
// play, stop, reset and export the camera animation of the 3D view, and the
// frame count and last tick. The grid keeps it in m_pRecorder; the main
// window's "Record an animation" button shows and hides it, and the main
// window's animation setters forward to the Set* methods below.
#pragma once

class CGrid;
class CGridView;
class Fl_Button;
class Fl_Value_Output;
class Fl_Widget;
class Fl_Window;

class CAnimRecorderUI {
 public:
  explicit CAnimRecorderUI(CGrid* grid);
  ~CAnimRecorderUI();
  CAnimRecorderUI(const CAnimRecorderUI&) = delete;
  CAnimRecorderUI& operator=(const CAnimRecorderUI&) = delete;

  // The main window's "Record an animation" button: closing the panel runs
  // its callback (which hides the panel). Null: closing only hides.
  void SetMainWindowButton(Fl_Widget* recordButton) { m_pMainButton = recordButton; }
  void Show();
  void Hide();
  bool IsShown() const;

  // Button states during recording and playback.
  void SetAnimRecording();
  void SetAnimPlaying();
  void SetAnimIdle();
  void SetAnimPauseOn();
  void SetAnimPauseOff();
  // hasFrames: the 3D view holds a recorded camera path.
  void SetAnimStopped(bool hasFrames);
  void SetAnimFrameNumber(int n);
  void SetAnimTick(double tick);

  // The buttons' actions.
  void OnRecord();
  void OnPause();
  void OnPlay();
  void OnStop();
  void OnReset();
  void OnExport();
  void CloseRequested();

  CGrid* m_pGrid;
  Fl_Window* m_pWindow;
  Fl_Button* m_pbtnRecord;
  Fl_Button* m_pbtnPause;
  Fl_Button* m_pbtnPlay;
  Fl_Button* m_pbtnStop;
  Fl_Button* m_pbtnReset;
  Fl_Button* m_pbtnExport;
  Fl_Value_Output* m_pvoFrameNumber;
  Fl_Value_Output* m_pvoTick;
  Fl_Widget* m_pMainButton = nullptr;

 private:
  CGridView* View() const;
};
