// Frame capture; see FrameCapture.h.
#include "views/FrameCapture.h"

#include <FL/gl.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "io/Bmp.h"

bool ReadFrameBuffer(std::vector<unsigned char>& rgb, int& w, int& h) {
  // Rows must be packed without padding to fit the w * h * 3 bytes below: at w = 5 a row takes 15
  // bytes, but GL's default alignment of 4 would write 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  w = viewport[2];
  h = viewport[3];
  if (w <= 0 || h <= 0) {
    std::cout << "Error CaptureFrameBuffer()  no viewport to read" << std::endl;
    return false;
  }
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
  glFinish();
  rgb.resize(static_cast<size_t>(w) * h * 3);
  glReadPixels(viewport[0], viewport[1], w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  return true;
}

bool CaptureFrameBuffer(const char* file) {
  std::vector<unsigned char> pixels;
  int w = 0, h = 0;
  return ReadFrameBuffer(pixels, w, h) && Global::SaveBMP(file, pixels.data(), w, h, 1);
}

// The padding is a minimum width: 12345 keeps all five digits. Sixteen bytes hold the longest
// 32-bit int, sign and terminator included.
std::string AnimationFrameName(const std::string& templateName, int k) {
  char number[16];
  std::snprintf(number, sizeof number, "%4d", k);
  return templateName + number + ".bmp";
}
