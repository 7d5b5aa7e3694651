// Camera animation of the 3D view: the recorded frame, the recorder states
// and the clock of the ticks. Only cameras are recorded, not surfaces:
// replay and export re-draw the current model from the recorded cameras.
// The recorder operations are members of CGridView (views/AnimRecorder.cpp).
#pragma once

// Recorder states of CGridView::m_iRecMode; REC_PAUSED is added to
// REC_RECORD or REC_PLAY.
enum { REC_IDLE = 1, REC_RECORD = 2, REC_PAUSED = 4, REC_PLAY = 8 };

// One recorded camera.
struct CRecFrame {
  double m_adTarget[3];
  double m_adEye[3];
  double m_adUp[3];
  double m_dDist;
  double m_dTick;  // seconds since the previous frame was recorded (or recording was (re)started)
};

// Milliseconds on a steady clock, for the ticks of recorded frames.
int RecorderClock();

// The camera-animation playback timer: shows the next recorded frame in the
// grid's 3D view every g_dTimerInterval while playing, idles while paused,
// and ends the playback after the newest frame. Receives the grid as its
// user data and does nothing when it is null.
void RecPlayTimeout(void* grid);
