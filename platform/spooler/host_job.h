// What became of a print job sent on to a host printer: where it went, the job the print server
// made of it, and that job's state as last heard from the server.
#pragma once

#include <string>

namespace w16::spooler {

struct HostJob {
    std::string connection; // "cups:Office"; empty for a job whose port goes to no host printer
    int id = 0;             // the server's job number; 0 while it has taken none
    int state = 0;          // its IPP job-state: 3 pending, 5 processing, 9 completed...; 0 before
    std::string state_text; // that state's name: "pending", "processing", "completed"...
    std::string message;    // why the job could not be sent, or the server's word on its state
};

} // namespace w16::spooler
