// The 3D model view: an OpenGL window that shows the surface with its
// constraints, lights and normals, seen by an orbit camera around a target
// point. The camera is three angles (Theta from +y, Phi about +y from +z,
// Zeta rolling the up vector) and a distance r, from which the eye and up
// vectors follow (UpdateEye); the projection is orthographic with half size
// r. Left drag orbits, right drag rolls, middle drag zooms, Shift + left
// drag pans, Alt or Ctrl + left drag with a digit key held turns a light.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <functional>
#include <list>
#include <string>

#include "views/AnimRecorder.h"
#include "views/ViewReports.h"

class CAnimRecorderUI;
class CGrid;
class Fl_Widget;

class CGridView : public Fl_Gl_Window {
 public:
  CGridView(int x, int y, int w, int h, const char* label = nullptr);

  void draw() override;
  int handle(int event) override;
  // Draws unless the solver's next tick will (views/TickPacing.h).
  void flush() override;

  // Attaches the grid (this becomes its 3D view), resets the camera, redraws.
  void SetGrid(CGrid* grid);
  // Target at the centre of the model's box, angles (90, 0, 0), r half the
  // box diagonal. Nothing without a grid.
  void ResetView();
  // Eye and up from the angles, the target and r.
  void UpdateEye();
  // The angles from eye, target, up and r (after a recorded frame set them).
  void UpdateAngles();

  unsigned GetShowFlag(unsigned bits) const { return m_uShowFlags & bits; }
  void SetShowFlag(unsigned bits, int on) {
    m_uShowFlags = on ? (m_uShowFlags | bits) : (m_uShowFlags & ~bits);
  }
  void ToggleShowFlag(unsigned bits) { m_uShowFlags ^= bits; }

  // The steps of a left drag, from the start position to (x, y) with y
  // counted upwards; each leaves the start position alone.
  void Orbit(int x, int y);
  void Pan(int x, int y);
  // Turns light `key` (0..3, the digit key held minus one; -1 none) of the
  // removed lights with alt, of the added lights with ctrl.
  void TurnLights(int x, int y, int alt, int ctrl, int key);

  // --- fields, in the view's declaration order -----------------------------------
  unsigned m_uShowFlags;          // DRAW_* bits and the basis-mode bits 0x200 / 0x400 / 0x800
  unsigned m_uDrawnRevision = 0;  // the grid's surface revision at the last frame
  int m_iButton;                  // button of the current drag (1 left, 2 middle, 3 right)
  int m_iRecMode;                 // recorder state
  int m_iLastClock;               // clock of the last recorded frame
  CGrid* m_pGrid;
  int m_bActive;                                // 1 once the main window has finished its set-up
  int m_iStartX, m_iStartY;                     // previous drag position, y upwards
  int m_iCurX, m_iCurY;                         // current drag position, y upwards
  double m_dDist0;                              // r set by the last reset
  double m_dDist;                               // r: eye distance and half size of the view volume
  double m_dTheta, m_dPhi, m_dZeta;             // degrees
  double m_dRotateScale;                        // divisor of the orbit step (200)
  double m_dRollScale;                          // pixels per degree of roll (3)
  double m_dZoomScale;                          // divisor of the zoom step (1000)
  double m_adEye[3], m_adTarget[3], m_adUp[3];  // gluLookAt; |up| = r after UpdateEye

  // What this view tells the window around it (the status-bar help, a frame
  // written), and the 2D view, which gets the keyboard focus when the
  // pointer moves over this view. Set by the main window; unset: not done.
  CViewReports m_reports;
  Fl_Widget* m_pImageViewWidget;

  // --- camera animation and frames (views/AnimRecorder.cpp) ----------------------
  // The panel's actions: Record starts paused and appends to the frames
  // already recorded; Pause and Resume while recording or playing; Play
  // arms the playback timer (once); Stop back to idle; Reset deletes the
  // frames.
  void recMode_Record();
  void recMode_Pause();
  void recMode_Resume();
  void recMode_PausePlay();
  void recMode_ResumePlay();
  void recMode_Stop();
  void recMode_Reset();
  void recMode_Play();
  // The current camera as the newest frame (draw calls it while recording).
  void RecordFrame();
  void ApplyFrame(const CRecFrame& frame);
  // The next frame of a playback, oldest first; false when not playing or
  // past the newest frame.
  bool PlayNextFrame();
  // The end of a playback: the panel's buttons stopped, idle, the angles
  // from the last camera shown, redrawn.
  void EndPlayback();
  bool HasRecordedFrames() const;
  // Writes every frame, oldest first, as templateName, the frame number in
  // four characters and ".bmp".
  void ExportAnimation(const char* templateName);
  // Writes every frame, oldest first, as one picture of an H.264 MP4 video
  // at 25 frames a second (views/VideoExport.cpp); false with the reason.
  bool ExportAnimationMP4(const std::string& file, bool force, std::string& why);
  // Shows each recorded camera in turn, oldest first, with the other view
  // hidden and recording suspended, and calls frame(k) after drawing frame
  // k; stops early when frame returns false.
  bool ForEachRecordedFrame(const std::function<bool(int k)>& frame);
  // "&Shoot a frame" / "&3D view": asks for a file name and writes the view
  // as a BMP (views/FrameShots.cpp).
  void ShootFrame();
  // Draws the view once more and writes it into the file.
  bool ShootInto(const std::string& file);

  std::list<CRecFrame> m_lstFrames;                             // the recording, newest frame first
  std::list<CRecFrame>::iterator m_itPlay = m_lstFrames.end();  // next frame to show; end(): none

 private:
  CAnimRecorderUI* Recorder() const;
};
