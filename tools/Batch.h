// The batch tool: solves and exports a scene without a window. The options
// are carried out in one fixed order whatever their order on the command
// line; the model's console trace goes to standard output as in the program.
#pragma once

#include <iosfwd>

// Runs photorelief-batch with its command line (argv[0] is the program
// name). Probe, stats and scissors lines go to `out`; a failure writes one
// line to `err`. Returns 0 on success, 2 for an unknown option, a missing or
// bad value, or a file that cannot be read or written.
int RunBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The --help text.
void PrintBatchHelp(std::ostream& out);
