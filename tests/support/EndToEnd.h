// Helpers for end-to-end tests that start the real program on an X display
// of their own (CPrivateDisplay) and drive it from outside as a user would:
// the program with its console in a file, waiting for a condition, the
// pointer, keys and the file chooser through xdotool, finding windows, and
// reading the pixels of screenshots.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

class CPrivateDisplay;
class CTempDir;

namespace e2e {

// True when xdotool and ImageMagick's convert are on the PATH.
bool HaveDesktopTools();

// Polls `done` every 50 ms until it holds, and says whether it does. The
// wait gives up only once `seconds` of wall time have passed and
// seconds * 20 polls have been made, so that slow polls (screenshots)
// stretch it rather than cut it short.
bool WaitFor(const std::function<bool()>& done, double seconds);
void Sleep(int ms);

// How the program is started: with HOME set to the test's folder, and
// with that folder as its working directory.
struct CProgramOptions {
  bool setHome = true;
  bool runInDir = false;
};

// The program `exe` started with `args` on the display, its standard output
// going to console.txt in `dir`; killed when the object goes.
class CProgram {
 public:
  CProgram(const char* exe, const CPrivateDisplay& display, const CTempDir& dir,
           const std::vector<std::string>& args, CProgramOptions options = CProgramOptions());
  ~CProgram();
  CProgram(const CProgram&) = delete;
  CProgram& operator=(const CProgram&) = delete;

  bool Started() const { return m_pid > 0; }
  std::string Console() const;
  // Waits until the console holds `text`.
  bool WaitForConsole(const std::string& text, double seconds) const;
  // Waits until the tick that carried out a command is over (a solver tick
  // follows `text`): a command given while a posted one is being carried
  // out would be dropped with it.
  bool WaitForTickAfter(const std::string& text, double seconds) const;
  // True once the program has ended, with its wait status in *status;
  // does not wait.
  bool Exited(int* status);

 private:
  std::string m_Log;
  pid_t m_pid = -1;
};

// Runs `xdotool args` on the display, its output dropped; its exit status.
int Xdo(const CPrivateDisplay& display, const std::string& args);
// The standard output of a shell command run on the display.
std::string Output(const CPrivateDisplay& display, const std::string& command);

// "x y", as xdotool takes a screen position.
std::string At(int x, int y);
// The pointer moves, then rests a moment, as a hand does.
void MoveTo(const CPrivateDisplay& display, const std::string& at);
// A left click at a screen position, the pointer resting on it first.
void ClickAt(const CPrivateDisplay& display, const std::string& at);
// A left-button drag: the pointer rests on points[0], the button goes down,
// the pointer moves through the other points `stepMs` apart, rests
// `holdMs` and the button comes up.
void DragThrough(const CPrivateDisplay& display, const std::vector<std::string>& points, int stepMs,
                 int holdMs = 0);
// Types `name` into the open file chooser titled `title` (focused, pointer
// on it) and presses Enter.
void TypeIntoChooser(const CPrivateDisplay& display, const std::string& title,
                     const std::string& name);

// The id of the first visible window whose title is exactly `title`, or "";
// FindWindow waits up to 10 s for it to appear.
std::string VisibleWindow(const CPrivateDisplay& display, const std::string& title);
std::string FindWindow(const CPrivateDisplay& display, const std::string& title);
// The X= and Y= values of xdotool's getwindowgeometry --shell output
// (*x and *y are left alone unless both are there).
bool ParseGeometry(const std::string& shell, int* x, int* y);
// Position of a window on the screen (the X server may shift it).
bool WindowOrigin(const CPrivateDisplay& display, const std::string& id, int* x, int* y);

struct CScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};
// The screen rectangle of the shown top-level window with this title, and
// (when `children` is given) those of its shown child windows from left to
// right.
bool FindWindows(const std::string& display, const char* title, CScreenRect* top,
                 std::vector<CScreenRect>* children = nullptr);

// The RGB bytes of a w x h rectangle of a screenshot, row by row (empty
// when it cannot be read).
std::vector<unsigned char> ScreenPixels(const std::string& png, int x, int y, int w, int h);

// A grey picture: width, height, one byte a pixel.
struct CGreyImage {
  int w = 0, h = 0;
  std::string pixels;
  int at(int x, int y) const {
    return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * w + x]);
  }
};
// A screen rectangle of a screenshot in grey, through the PGM file `pgm`
// (w == 0 when it cannot be made).
CGreyImage GreyCrop(const CPrivateDisplay& display, const std::string& shot, const CScreenRect& r,
                    const std::string& pgm);
// For neighbouring columns that both meet a surface (brighter than the
// black background), the larger change of its top or bottom row between
// them.
std::vector<int> OutlineJumps(const CGreyImage& g);

// Takes screenshots into `ppm` until two in a row agree (PPM: no time
// stamps in the file, so equal screens give equal files) and, when
// `unlike` is not empty, differ from it.
bool WaitForSteadyScreen(const CPrivateDisplay& display, const std::string& ppm, double seconds,
                         const std::string& unlike = std::string());

}  // namespace e2e
