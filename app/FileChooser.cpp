/*
 * Lets the user pick a file in a modal window and returns its path. ChooseFile builds a chooser
 * and runs it; the callbacks lead to Accept, Cancel or SetDirectory, while the loop in Run handles
 * events until one of the first two sets m_bDone. A typed name is resolved against m_sDirectory,
 * the folder shown, and g_sLastDirectory carries that folder from one chooser to the next.
 */
#include "app/FileChooser.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Return_Button.H>
#include <FL/filename.H>

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// The folder of the last choice; the chooser opens there next time.
std::string g_sLastDirectory;

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// The canonical form of an existing folder (no "..", no links), or the path
// as it is when it cannot be resolved.
std::string Canonical(const std::string& path) {
  // With a null buffer realpath allocates the result, which has to be released with free; it
  // returns null when the folder does not exist.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string result(resolved);
  free(resolved);
  return result;
}

bool IsDirectory(const std::string& path) { return fl_filename_isdir(path.c_str()) != 0; }

// The typed name as a path: "~" is the home folder, a relative name lies in
// the folder shown.
std::string Resolve(const std::string& directory, const std::string& name) {
  // With HOME set to /home/u, "~/a.grid" becomes "/home/u/a.grid", while "~x" stays an ordinary
  // relative name.
  if (name == "~" || name.rfind("~/", 0) == 0) {
    const char* home = getenv("HOME");
    return std::string(home ? home : "") + name.substr(1);
  }
  if (!name.empty() && name[0] == '/') return name;
  // The root already ends in a slash: "/" and "a.grid" give "/a.grid".
  return directory == "/" ? "/" + name : directory + "/" + name;
}

}  // namespace

CFileChooser::CFileChooser(const char* title, const char* pattern)
    : m_sTitle(title ? title : ""), m_sPattern(pattern && *pattern ? pattern : "*"),
      m_bDone(false) {
  // The toolkit keeps the pointers to the title and the filter pattern, so both strings are
  // members that live as long as the widgets.
  m_pWindow = new Fl_Double_Window(480, 380, m_sTitle.c_str());
  m_pDirectoryLine = new Fl_Output(70, 10, 360, 25, "Folder:");
  m_pUp = new Fl_Button(435, 10, 35, 25, "Up");
  m_pUp->callback(cb_Up, this);
  m_pBrowser = new Fl_File_Browser(10, 45, 460, 240);
  m_pBrowser->type(FL_HOLD_BROWSER);
  m_pBrowser->filter(m_sPattern.c_str());
  m_pBrowser->callback(cb_Browser, this);
  // A double click needs FL_WHEN_NOT_CHANGED, because its second click lands on a line that is
  // already selected.
  m_pBrowser->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);
  m_pFileName = new Fl_Input(80, 295, 390, 25, "Filename:");
  m_pFileName->when(FL_WHEN_ENTER_KEY_ALWAYS);
  m_pFileName->callback(cb_FileName, this);
  Fl_Box* filter = new Fl_Box(10, 335, 270, 30);
  filter->copy_label(("Show: " + m_sPattern).c_str());
  filter->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
  m_pOk = new Fl_Return_Button(290, 335, 85, 30, "OK");
  m_pOk->callback(cb_Ok, this);
  m_pCancel = new Fl_Button(385, 335, 85, 30, "Cancel");
  m_pCancel->callback(cb_Cancel, this);
  m_pWindow->end();
  m_pWindow->resizable(m_pBrowser);
  m_pWindow->callback(cb_Cancel, this);
  m_pWindow->set_modal();
  SetDirectory(g_sLastDirectory.empty() ? WorkingDirectory() : g_sLastDirectory);
  m_pFileName->take_focus();
}

CFileChooser::~CFileChooser() { delete m_pWindow; }

void CFileChooser::SetDirectory(const std::string& directory) {
  m_sDirectory = Canonical(directory);
  m_pDirectoryLine->value(m_sDirectory.c_str());
  m_pBrowser->load(m_sDirectory.c_str(), fl_numericsort);
}

void CFileChooser::Accept() {
  const std::string name = m_pFileName->value();
  if (name.empty()) return;
  const std::string path = Resolve(m_sDirectory, name);
  // A folder keeps the chooser open; anything else is taken without a check that it exists, so
  // callers must expect a path to no file.
  if (IsDirectory(path)) {
    SetDirectory(path);
    m_pFileName->value("");
    return;
  }
  m_sResult = path;
  m_bDone = true;
}

void CFileChooser::Cancel() {
  m_sResult.clear();
  m_bDone = true;
}

std::string CFileChooser::Run() {
  m_bDone = false;
  // Open with the name field under the pointer, ready for typing.
  m_pWindow->hotspot(m_pFileName);
  m_pWindow->show();
  m_pFileName->take_focus();
  while (!m_bDone && m_pWindow->shown()) Fl::wait();
  if (!m_bDone) m_sResult.clear();
  m_pWindow->hide();
  // The folder is remembered after Cancel as well.
  g_sLastDirectory = m_sDirectory;
  return m_sResult;
}

void CFileChooser::cb_Browser(Fl_Widget*, void* data) {
  CFileChooser* self = static_cast<CFileChooser*>(data);
  const int line = self->m_pBrowser->value();
  if (line <= 0) return;
  std::string entry = self->m_pBrowser->text(line);
  const bool folder = !entry.empty() && entry.back() == '/';
  if (folder) entry.pop_back();
  // The click count is reset so that a third quick click is not read as a double click in the
  // folder just opened.
  if (Fl::event_clicks()) {
    // A double click opens a folder or takes a file.
    Fl::event_clicks(0);
    self->m_pFileName->value(entry.c_str());
    self->Accept();
  } else if (!folder) {
    self->m_pFileName->value(entry.c_str());
  }
}

void CFileChooser::cb_FileName(Fl_Widget*, void* data) {
  static_cast<CFileChooser*>(data)->Accept();
}

void CFileChooser::cb_Ok(Fl_Widget*, void* data) { static_cast<CFileChooser*>(data)->Accept(); }

void CFileChooser::cb_Cancel(Fl_Widget*, void* data) { static_cast<CFileChooser*>(data)->Cancel(); }

void CFileChooser::cb_Up(Fl_Widget*, void* data) {
  CFileChooser* self = static_cast<CFileChooser*>(data);
  // From /data/maps this asks for /data/maps/.., which SetDirectory reduces to /data; at the root
  // it stays at the root.
  self->SetDirectory(Resolve(self->m_sDirectory, ".."));
}

std::string ChooseFile(const char* title, const char* pattern) {
  CFileChooser chooser(title, pattern);
  return chooser.Run();
}
