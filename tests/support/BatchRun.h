// Runs the batch tool in process as its command line would, with the
// process-wide settings restored afterwards, and hands back what it said:
// its exit status, its standard output and error, and the model's console
// trace.
#pragma once

#include <string>
#include <vector>

struct CBatchRun {
  int rc = -1;
  std::string out, err, console;
};

// `args` without the program name.
CBatchRun Batch(std::vector<std::string> args);
