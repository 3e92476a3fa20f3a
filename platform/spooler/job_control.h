// What Print Manager does to the session's print queue: printers (a device on a port) and single
// jobs held before their next transfer, jobs the user deleted, and the page each running job is
// sending. The printer context asks before every transfer and waits while its job is held; a
// deleted job that is still running is cancelled at once, its program's next print call fails
// with SP_USERABORT.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "kernel/component_set.h"

namespace w16 {
class Session;
}

namespace w16::spooler {

class PrintJob;

class JobControl final : public Component {
public:
    explicit JobControl(Session& session) : m_session(session) {}
    static JobControl& of(Session& session);

    // A printer is its device name (matched without regard to case) on a port.
    void hold_printer(const std::string& printer, const std::string& port, bool held);
    bool printer_held(const std::string& printer, const std::string& port) const;
    // False for a job that is not running.
    bool hold_job(int number, bool held);
    bool job_held(int number) const { return m_held_jobs.count(number) != 0; }
    // Whether a running job waits before its next transfer: it or its printer is held.
    bool waits(const PrintJob& job) const;

    // Cancels a running job, as the user's delete does; a job that has ended leaves the queue's
    // list. False for a job that never started or has already left.
    bool delete_job(int number);
    bool removed(int number) const { return m_removed.count(number) != 0; }

    // The page a job is sending now, from 1, or 0.
    void set_sending(int number, int page);
    int sending(int number) const;

private:
    using PrinterKey = std::pair<std::string, std::string>;
    static PrinterKey key(const std::string& printer, const std::string& port);

    Session& m_session;
    std::set<PrinterKey> m_held_printers;
    std::set<int> m_held_jobs;
    std::set<int> m_removed;
    std::map<int, int> m_sending;
};

} // namespace w16::spooler
