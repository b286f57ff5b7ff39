#pragma once

#include <memory>

#include "context/report.hpp"
#include "outputs/snapshot_file.hpp"
#include "web/web_snapshot.hpp"

namespace rivo::web {

// After each drawn report: one snapshot of it (the PNG encoded once) for the HTTP view's store
// and the snapshot file, whichever were asked for.
class SnapshotOutput : public ReportOutput {
  public:
    SnapshotOutput(SnapshotStore* store, outputs::SnapshotFile* file)
        : store_(store), file_(file) {}
    void publish(const StatusReport& report, const Screen& picture) override;

  private:
    SnapshotStore* store_;
    outputs::SnapshotFile* file_;
    std::shared_ptr<const WebSnapshot> last_;  // of the report before, for what it carries on
};

}  // namespace rivo::web
