// The program's file chooser. The toolkit's own chooser of this FLTK
// version garbles a name typed key by key (after every key it turns the
// partial relative name into an absolute path and puts the cursor back at
// the start), so the program uses this small chooser built on the toolkit's
// widgets: a folder line, a filtered file list and a name field that is
// only read when the user presses Enter or OK. A typed relative name is taken
// in the folder shown.
#pragma once

#include <string>

class Fl_Button;
class Fl_Double_Window;
class Fl_File_Browser;
class Fl_Input;
class Fl_Output;
class Fl_Return_Button;
class Fl_Widget;

class CFileChooser {
 public:
  // title: the window's title; pattern: the file filter ("*.grid"; null or
  // empty lists every file).
  CFileChooser(const char* title, const char* pattern);
  ~CFileChooser();
  CFileChooser(const CFileChooser&) = delete;
  CFileChooser& operator=(const CFileChooser&) = delete;

  // Shows the folder (an absolute path) in the list.
  void SetDirectory(const std::string& directory);
  const std::string& Directory() const { return m_sDirectory; }
  // Takes the name field (Enter or OK): a folder is opened, a file chosen.
  void Accept();
  void Cancel();
  // Shows the chooser and waits; the chosen absolute path, or "" on Cancel.
  std::string Run();
  bool Done() const { return m_bDone; }
  const std::string& Result() const { return m_sResult; }

  Fl_Double_Window* m_pWindow;
  Fl_Output* m_pDirectoryLine;
  Fl_Button* m_pUp;
  Fl_File_Browser* m_pBrowser;
  Fl_Input* m_pFileName;
  Fl_Return_Button* m_pOk;
  Fl_Button* m_pCancel;

 private:
  static void cb_Browser(Fl_Widget* w, void* data);
  static void cb_FileName(Fl_Widget* w, void* data);
  static void cb_Ok(Fl_Widget* w, void* data);
  static void cb_Cancel(Fl_Widget* w, void* data);
  static void cb_Up(Fl_Widget* w, void* data);

  std::string m_sTitle;
  std::string m_sPattern;
  std::string m_sDirectory;
  std::string m_sResult;
  bool m_bDone;
};

// Asks for a file with the chooser above, starting in the folder of the last
// choice (the working folder the first time); "" when cancelled.
std::string ChooseFile(const char* title, const char* pattern);
