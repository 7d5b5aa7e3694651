// Frame capture; see FrameCapture.h.
#include "views/FrameCapture.h"

#include <FL/gl.h>

#include <cstdio>
#include <iostream>
#include <vector>

#include "io/Bmp.h"

bool CaptureFrameBuffer(const char* file) {
  // Rows are packed without filler, so glReadPixels writes exactly the w * h * 3 bytes allocated
  // below; with the default alignment of 4, a width of 5 would take 16 bytes a row, not 15.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const int w = viewport[2], h = viewport[3];
  if (w <= 0 || h <= 0) {
    std::cout << "Error CaptureFrameBuffer()  no viewport to read" << std::endl;
    return false;
  }
  GLboolean doubleBuffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
  glReadBuffer(doubleBuffered ? GL_BACK : GL_FRONT);
  glFinish();
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
  glReadPixels(viewport[0], viewport[1], w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return Global::SaveBMP(file, pixels.data(), w, h, 1);
}

std::string AnimationFrameName(const std::string& templateName, int k) {
  char number[16];
  // The width is a minimum: 7 gives "   7" and 12345 gives all five digits.
  std::snprintf(number, sizeof number, "%4d", k);
  return templateName + number + ".bmp";
}
