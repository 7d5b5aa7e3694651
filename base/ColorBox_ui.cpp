/*
 * Runs a swatch's callback when a mouse button goes down on it, and converts between bytes and
 * colour map entries.
 */
#include "base/ColorBox.h"

#include <FL/Fl.H>

CColorBox::CColorBox(int x, int y, int w, int h, const char* label) : Fl_Box(x, y, w, h, label) {
  box(FL_DOWN_BOX);
  align(FL_ALIGN_RIGHT);
}

int CColorBox::handle(int event) {
  if (event == FL_PUSH) {
    do_callback();
    return 1;
  }
  return Fl_Box::handle(event);
}

Fl_Color ColorCubeIndex(unsigned char r, unsigned char g, unsigned char b) {
  // Dividing by 256 keeps the top byte in range: 255 * 5 / 256 = 4, the last of five red levels.
  return fl_color_cube(r * FL_NUM_RED / 256, g * FL_NUM_GREEN / 256, b * FL_NUM_BLUE / 256);
}

void ColorBytes(Fl_Color c, unsigned char& r, unsigned char& g, unsigned char& b) {
  Fl::get_color(c, r, g, b);
}
