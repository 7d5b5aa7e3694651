// MP4 video writer for camera animations: H.264 (the system's default H.264
// encoder, libx264 on Debian), yuv420p pictures, 25 frames a second, one
// video frame per picture added. The video is encoded into memory and
// written through a safe save when it is closed, so a failed or abandoned
// export never leaves a half-written file.
#pragma once

#include <memory>
#include <string>

// Frames a second of every video written.
constexpr int MP4_FRAME_RATE = 25;
// Largest picture side accepted, in pixels.
constexpr int MP4_MAX_SIDE = 8192;

class CMp4Video {
 public:
  CMp4Video();
  ~CMp4Video();
  CMp4Video(const CMp4Video&) = delete;
  CMp4Video& operator=(const CMp4Video&) = delete;

  // Starts a video of w x h pictures. yuv420p needs even sizes: an odd side
  // loses its last column or row (VideoWidth/VideoHeight tell the result).
  // False, with the reason in `why`, when a side is below 2 or above
  // MP4_MAX_SIDE or the encoder cannot be opened.
  bool Open(int w, int h, std::string& why);
  // Adds one picture of the size given to Open: rows of RGB bytes, the top
  // row first, `stride` bytes from one row to the next.
  bool AddFrame(const unsigned char* rgb, int stride, std::string& why);
  // Flushes the encoder and writes the video to `file` (a write-protected
  // target only with force). False, with the reason, when nothing was added
  // or the file cannot be written; nothing is written then.
  bool Close(const std::string& file, bool force, std::string& why);

  int VideoWidth() const;
  int VideoHeight() const;
  int FrameCount() const;

 private:
  struct CState;
  std::unique_ptr<CState> m_pState;
};
