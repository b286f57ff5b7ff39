#pragma once

#include <memory>
#include <vector>

#include "context/report.hpp"
#include "outputs/snapshot_file.hpp"
#include "web/web_snapshot.hpp"

namespace rivo::web {

// A part of the picture the outputs show blank (the background colour): x1, y1, x2, y2,
// inclusive.
struct BlankedArea {
    int x1, y1, x2, y2;
};

// After each drawn report: one snapshot of it (the PNG encoded once) for the HTTP view's store
// and the snapshot file, whichever were asked for. The areas given are blanked in that
// picture only (the receiver's position, with --hide-position): the window, and every output
// but the picture, keep them.
class SnapshotOutput : public ReportOutput {
  public:
    SnapshotOutput(SnapshotStore* store, outputs::SnapshotFile* file,
                   std::vector<BlankedArea> blanked = {})
        : store_(store), file_(file), blanked_(std::move(blanked)) {}
    void publish(const StatusReport& report, const Screen& picture) override;

  private:
    SnapshotStore* store_;
    outputs::SnapshotFile* file_;
    std::vector<BlankedArea> blanked_;
    std::unique_ptr<Screen> shown_;  // the picture with the areas blanked, when there are any
    std::shared_ptr<const WebSnapshot> last_;  // of the report before, for what it carries on
};

}  // namespace rivo::web
