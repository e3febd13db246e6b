#pragma once
// What the balancing tool's benchmark files share: the figures of the device
// tree's runs, kept per repetition for the closing summary.
#include <map>
#include <string>
#include <vector>

namespace benchawb {

struct TreeFigures {
  double oursSeconds = 0;  // the median of a run's iterations
  double bareSeconds = 0;  // the same of the bare baseline, where there is one
  double ratio = 0;        // the median of the paired ratios
};

// Per kind ("DeviceTree", "TreeLoad") and size, one entry per repetition.
std::map<std::string, std::map<int, std::vector<TreeFigures>>>& TreeRuns();

// The tree's time per device at every size, its growth and its ratio to the
// bare tree: the medians of the repetitions.
void PrintTreeSummary();

}  // namespace benchawb
