#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/report.hpp"
#include "host/serial_line.hpp"
#include "out/http_address.hpp"
#include "out/http_server.hpp"
#include "out/snapshot_file.hpp"
#include "out/snapshot_output.hpp"
#include "out/web_snapshot.hpp"

namespace rivo {

// The outputs that show the picture beyond the window: the HTTP view and the snapshot file.
// Nothing of them exists unless an option asked for it, so the plain monitor opens no socket
// and writes no file.
class WebOutputs {
  public:
    // Checks the snapshot file's folder and binds the HTTP address before anything else of
    // the monitor starts; throws std::runtime_error with a one-line reason when either fails.
    WebOutputs(const std::optional<HttpAddress>& http, const std::string& snapshot_path,
               const SerialLine& line, const std::string& version, std::ostream& errors);

    // Registers the snapshot output when there is anything to feed.
    void add_to(std::vector<ReportOutput*>& outputs);

    bool serving() const { return server_ != nullptr; }
    // Ends the HTTP view; false when a client held a thread past grace_s (see HttpServer).
    bool stop_within(double grace_s);

  private:
    std::unique_ptr<SnapshotStore> store_;
    std::unique_ptr<SnapshotFile> file_;
    std::unique_ptr<HttpServer> server_;
    std::unique_ptr<SnapshotOutput> output_;
};

}  // namespace rivo
