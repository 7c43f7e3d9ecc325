#pragma once

// The management service's print-job query, late bound, for code that reaches the spooler the way
// the other platform's scripts do: GetObject of the service moniker, ExecQuery("SELECT * FROM
// Win32_PrintJob"), For Each job, job.Document. Backed by printJobs().

#include "platform/automation/Object.h"

namespace qm::spooler {

// The monikers GetObject answers ("winmgmts:" alone, and with the usual impersonation and
// namespace suffix).
inline constexpr const char* wmiMoniker = "winmgmts:{impersonationLevel=impersonate}!\\\\.\\root\\cimv2";

// Registers the monikers with the automation core. A query the service does not know raises
// 0x80041017 (invalid query); a print system that cannot be asked raises like printJobs().
void RegisterWmiMoniker();

// The service object itself, for callers that do not go through GetObject.
automation::ObjectPtr wmiService();

} // namespace qm::spooler
