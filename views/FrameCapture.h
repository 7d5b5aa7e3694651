// Writing what a GL view shows into a BMP file: the single shots of
// "&Shoot a frame" and the frames of an exported animation.
#pragma once

#include <string>
#include <vector>

// Reads the viewport of the current GL context (GL_VIEWPORT: x, y, w, h) as
// RGB bytes with pack alignment 1 and writes them as a 24-bit BMP of w x h
// pixels (the rows come bottom-up, as the file wants them). The colour
// buffer read is the one drawn last: the back buffer of a double-buffered
// context, which the caller has drawn and not yet swapped; the front buffer
// otherwise. False, with the BMP writer's console line, when the file
// cannot be written; false with an "Error " line when there is no viewport.
bool CaptureFrameBuffer(const char* file);

// Reads that buffer into rgb (w x h pixels, RGB bytes, rows bottom-up, no
// padding); false with an "Error " line when there is no viewport.
bool ReadFrameBuffer(std::vector<unsigned char>& rgb, int& w, int& h);

// The file of frame k of an exported animation: the template followed by k
// printed with "%4d" and ".bmp" ("take" and 0 give "take   0.bmp"). The
// name has no length limit.
std::string AnimationFrameName(const std::string& templateName, int k);
