/*
 * Lends RunBatch a built argv and string streams; the guard and the console capture exist before
 * the call and last until the result is filled.
 */
#include "tests/support/BatchRun.h"

#include <sstream>

#include "tests/support/TestSupport.h"
#include "tools/Batch.h"

CBatchRun Batch(std::vector<std::string> args) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  args.insert(args.begin(), "photorelief-batch");
  std::vector<const char*> argv;
  // The pointers reach into the strings of args, so args must not change from here on.
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  CBatchRun r;
  r.rc = RunBatch(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  r.console = console.Text();
  return r;
}
