/*
 * Lets a test run the model without a window and look at what it did. CRecordingHost logs each
 * call it overrides here as a line of text and answers questions from queues that the test fills
 * beforehand, so the order of the answers must follow the order of the questions. CGlobalsGuard
 * and CTempDir undo their effects when they go out of scope. The remaining functions add
 * constraints to a grid, run shell commands and read or write whole files.
 */
#include "tests/support/TestSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/RunControl.h"
#include "grid/ViewSettings.h"
#include "solver/ContourAttributes.h"
#include "solver/PointCstr.h"

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes behind the match, so "aa" is found once in "aaa".
  for (size_t pos = text.find(what); pos != std::string::npos;
       pos = text.find(what, pos + what.size()))
    ++n;
  return n;
}

namespace {

// The grid owns the new constraint. It lives on the heap, so the returned reference stays good
// when the list grows, until the constraint itself is removed.
CPointCstr& AddConstraint(CGrid& grid, double x, double y, int flags) {
  auto r = std::make_unique<CPointCstr>();
  r->m_dX = x;
  r->m_dY = y;
  r->m_iFlags = flags;
  grid.m_lstPointCstr.push_back(std::move(r));
  return *grid.m_lstPointCstr.back();
}

}  // namespace

CPointCstr& AddPositionConstraint(CGrid& grid, double x, double y, double h) {
  CPointCstr& c = AddConstraint(grid, x, y, CSTR_POSITION);
  c.m_dHeight = h;
  return c;
}

CPointCstr& AddNormalConstraint(CGrid& grid, double x, double y, double gx, double gy) {
  CPointCstr& c = AddConstraint(grid, x, y, CSTR_NORMAL);
  c.m_dGradX = gx;
  c.m_dGradY = gy;
  return c;
}

int CConsoleCapture::Count(const std::string& text) const { return Occurrences(Text(), text); }

void CRecordingHost::CheckEvents() {
  // The call is logged before the hook runs, so whatever the hook causes comes after it in
  // m_vCalls.
  m_vCalls.push_back("CheckEvents");
  if (m_pfnOnCheck) m_pfnOnCheck(m_pOnCheckData);
}

void CRecordingHost::SetNumberIter(int n) {
  m_iLastIter = n;
  m_vCalls.push_back("SetNumberIter " + std::to_string(n));
}

void CRecordingHost::SetNbActiveCells(int cells, int points) {
  m_iCells = cells;
  m_iPoints = points;
  m_vCalls.push_back("SetNbActiveCells " + std::to_string(cells) + " " + std::to_string(points));
}

void CRecordingHost::ShowSolverRunning(int running) {
  m_vCalls.push_back("ShowSolverRunning " + std::to_string(running));
}

void CRecordingHost::SetInterpolationCoefs(double wC, int nA, double wA, int nB, double wB) {
  // A stream writes 0.5 as "0.5", while std::to_string, used in other calls here, writes
  // "0.500000"; expected texts in tests must follow the form of the call in question.
  std::ostringstream s;
  s << "SetInterpolationCoefs " << wC << " " << nA << " " << wA << " " << nB << " " << wB;
  m_vCalls.push_back(s.str());
}

int CRecordingHost::Choose(const char* question, const char* b0, const char* b1, const char* b2) {
  m_vCalls.push_back(std::string("Choose ") + question + " [" + b0 + "|" + b1 + "|" + b2 + "]");
  // Choose and Ask draw on the same queue, so answers for both are queued in the order in which
  // the model will ask.
  if (m_qAnswers.empty()) return 0;
  const int a = m_qAnswers.front();
  m_qAnswers.pop_front();
  return a;
}

int CRecordingHost::AskPointValues(int flags, double& height, double& gradX, double& gradY) {
  // Logged before the answer overwrites the references, so the entry shows the values that the
  // model offered. On Cancel they are left unchanged.
  m_vCalls.push_back("AskPointValues " + std::to_string(flags) + " " + std::to_string(height) +
                     " " + std::to_string(gradX) + " " + std::to_string(gradY));
  if (m_qPointValues.empty()) return 0;
  height = m_qPointValues.front().height;
  gradX = m_qPointValues.front().gradX;
  gradY = m_qPointValues.front().gradY;
  m_qPointValues.pop_front();
  return 1;
}

int CRecordingHost::Ask(const char* question) {
  m_vCalls.push_back(std::string("Ask ") + question);
  if (m_qAnswers.empty()) return 0;
  const int a = m_qAnswers.front();
  m_qAnswers.pop_front();
  return a;
}

std::string CRecordingHost::ChooseFile(const char* title, const char* pattern) {
  m_vCalls.push_back(std::string("ChooseFile ") + title + " " + (pattern ? pattern : ""));
  // An empty path stands for a cancelled chooser.
  if (m_qFiles.empty()) return std::string();
  std::string f = m_qFiles.front();
  m_qFiles.pop_front();
  return f;
}

int CRecordingHost::AskGridParameters(int& level, double& dx, double& dy) {
  m_vCalls.push_back("AskGridParameters " + std::to_string(level) + " " + std::to_string(dx) + " " +
                     std::to_string(dy));
  if (m_qGridParams.empty()) return 0;
  level = m_qGridParams.front().level;
  dx = m_qGridParams.front().dx;
  dy = m_qGridParams.front().dy;
  m_qGridParams.pop_front();
  return 1;
}

int CRecordingHost::AskDepthMapping(CDepthMapping& mapping, double autoBlack, double autoWhite) {
  std::ostringstream call;
  call << "AskDepthMapping " << autoBlack << " " << autoWhite;
  m_vCalls.push_back(call.str());
  // The automatic range is logged even when the answer is Cancel, so a test can check it without
  // scripting a mapping.
  if (m_qDepthMappings.empty()) return 0;
  mapping = m_qDepthMappings.front();
  m_qDepthMappings.pop_front();
  return 1;
}

// A scripted answer is width, depth, base and optionally true scale (1).
int CRecordingHost::AskStlSizes(double& widthMM, double& depthMM, double& baseMM, int& trueScale) {
  // The sizes on offer are logged first; " true-scale" is added only when the flag comes in set.
  m_vCalls.push_back("AskStlSizes " + std::to_string(widthMM) + " " + std::to_string(depthMM) +
                     " " + std::to_string(baseMM) + (trueScale ? " true-scale" : ""));
  if (m_qStlSizes.empty()) return 0;
  const std::vector<double> answer = m_qStlSizes.front();
  if (answer.size() != 3 && answer.size() != 4) return 0;
  m_qStlSizes.pop_front();
  widthMM = answer[0];
  depthMM = answer[1];
  baseMM = answer[2];
  // {100, 80, 3} turns true scale off whatever the model offered; {100, 80, 3, 1} turns it on.
  trueScale = answer.size() == 4 && answer[3] != 0;
  return 1;
}

int CRecordingHost::EditContourAttributes(CCntrCtrl& curve, CContourAttributes& values) {
  m_vCalls.push_back("EditContourAttributes");
  // The installed dialog gets the model's own curve and values by reference, and its result goes
  // straight back to the model.
  return m_pContourDialog ? m_pContourDialog->Run(curve, values) : CONTOUR_ATTR_CANCEL;
}

void CRecordingHost::CloseContourAttributes() {
  m_vCalls.push_back("CloseContourAttributes");
  if (m_pContourDialog) m_pContourDialog->Close();
}

void CRecordingHost::Message(const char* text) {
  m_vCalls.push_back(std::string("Message ") + text);
  // The bare text is kept a second time, so tests can compare messages without the "Message "
  // prefix.
  m_vMessages.push_back(text);
}

// The prefix decides what is counted: "Ask" also takes in AskPointValues and AskStlSizes, while
// "Ask " with the blank counts only plain questions.
int CRecordingHost::CountCalls(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : m_vCalls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// A further setting needs three places: a member, its copy here and its restoring line in the
// destructor. Nested guards work, as the inner one restores first.
CGlobalsGuard::CGlobalsGuard()
    : m_iHighRes(g_bHighRes), m_iBaseLevel(g_iBaseLevel), m_iMaxLevel(g_iMaxLevel),
      m_iSolverState(g_iSolverState), m_iArmed(g_bSolverTimerArmed), m_iPlay(g_iNbPlayTimeouts),
      m_iUINotReady(g_bUINotReady), m_dInterval(g_dTimerInterval), m_dZoom2D(g_dZoom2D),
      m_dPanX2D(g_dPanX2D), m_dPanY2D(g_dPanY2D), m_dPickRadius(g_dPickRadius) {}

CGlobalsGuard::~CGlobalsGuard() {
  g_bHighRes = m_iHighRes;
  g_iBaseLevel = m_iBaseLevel;
  g_iMaxLevel = m_iMaxLevel;
  g_iSolverState = m_iSolverState;
  g_bSolverTimerArmed = m_iArmed;
  g_iNbPlayTimeouts = m_iPlay;
  g_bUINotReady = m_iUINotReady;
  g_dTimerInterval = m_dInterval;
  g_dZoom2D = m_dZoom2D;
  g_dPanX2D = m_dPanX2D;
  g_dPanY2D = m_dPanY2D;
  g_dPickRadius = m_dPickRadius;
}

// The pid keeps apart test processes that run side by side, the counter keeps apart folders within
// one process, and the random number guards against a leftover folder from an earlier process with
// the same pid.
CTempDir::CTempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  m_Path = std::filesystem::temp_directory_path() /
           ("photorelief-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
            std::to_string(rd()));
  std::filesystem::create_directories(m_Path);
}

CTempDir::~CTempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal through `ec` instead of throwing, which in a
  // destructor would end the process.
  std::filesystem::remove_all(m_Path, ec);
}

std::string Shell(const std::string& command, int* rc) {
  std::string text;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) {
    if (rc) *rc = -1;
    return text;
  }
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  // pclose waits for the command and gives its wait status, which has to be unpacked; a command
  // ended by a signal gives -1.
  const int status = pclose(p);
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as they are, which the comparisons of screenshots and the parsing
  // of PGM data rely on.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // text can be read back at once. Earlier content of the file is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

int CRecordingHost::ChooseColor(const char* title, unsigned char& r, unsigned char& g,
                                unsigned char& b) {
  m_vCalls.push_back(std::string("ChooseColor ") + title);
  // An empty queue means cancelled, and r, g and b keep the caller's colour.
  if (m_qColors.empty()) return 0;
  r = m_qColors.front().r;
  g = m_qColors.front().g;
  b = m_qColors.front().b;
  m_qColors.pop_front();
  return 1;
}
