#pragma once

#include "OutputChannel.h"

struct CliOptions;

// zerant-cli batch FILE: one set exchange per usable row, run by the lanes
// (BatchLanes) and reported in file order (with --dry-run the rows are only
// checked and no window and no socket exist). Each row gives a progress line on err and,
// with --json, one object on out; a summary line ends the run. Gives 0 when
// every row succeeded, 5 otherwise, 2 when the file cannot be used, 128 + the
// signal when one ended the run.
int RunBatch(const CliOptions& options, OutputChannel& out, OutputChannel& err);
