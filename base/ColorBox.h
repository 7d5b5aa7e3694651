// A colour swatch: a box that shows a colour and runs its callback when the
// mouse is pressed on it. The dialogs that edit colours open the colour
// chooser from that callback and show the result quantised to the toolkit's
// colour cube.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>

class CColorBox : public Fl_Box {
 public:
  CColorBox(int x, int y, int w, int h, const char* label = nullptr);
  int handle(int event) override;
};

// The colour-cube entry nearest below the bytes: 5 levels of red and blue,
// 8 of green (fl_color_cube(r*5/256, g*8/256, b*5/256)).
Fl_Color ColorCubeIndex(unsigned char r, unsigned char g, unsigned char b);
// The bytes of a colour of the toolkit's colour map.
void ColorBytes(Fl_Color c, unsigned char& r, unsigned char& g, unsigned char& b);
