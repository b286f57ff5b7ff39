#pragma once

#include <string>

namespace rivo {

// Whether standard error is the journal's stream: JOURNAL_STREAM (set by systemd for a
// service whose output goes to the journal) names "DEVICE:INODE", and they are fstat(2) of
// descriptor 2. Then a line may start with its syslog priority ("<4>"), which the journal
// takes for the line's priority. Output redirected elsewhere by the service itself keeps the
// variable but not the stream: no priorities then.
bool standard_error_is_journal();
// The same test on a given value and descriptor.
bool names_descriptor(const char* journal_stream, int fd);

}  // namespace rivo
