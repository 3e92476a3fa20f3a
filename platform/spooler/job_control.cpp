/*
 * Keeps the user's holds, deletions and sending pages in sets and a map keyed by job number or
 * printer. The jobs themselves belong to the Spooler and are looked up by number on each call.
 * Holding changes nothing in the job; it takes effect when waits() is asked before a transfer.
 * Deleting a running job does change its state and status.
 */
#include "spooler/job_control.h"

#include "kernel/ansi_text.h"
#include "kernel/session.h"
#include "spooler/spooler.h"
#include "w16/api_print.h"

namespace w16::spooler {

JobControl& JobControl::of(Session& session) {
    return session.component<JobControl>();
}

// Both parts are normalised so that holding, releasing and asking meet on one entry: "Office" and
// "OFFICE" are the same printer.
JobControl::PrinterKey JobControl::key(const std::string& printer, const std::string& port) {
    std::string name = printer;
    for (char& c : name)
        c = static_cast<char>(ansi::to_upper(static_cast<uint8_t>(c)));
    return {name, Spooler::port_name(port)};
}

void JobControl::hold_printer(const std::string& printer, const std::string& port, bool held) {
    if (held)
        m_held_printers.insert(key(printer, port));
    else
        m_held_printers.erase(key(printer, port));
}

bool JobControl::printer_held(const std::string& printer, const std::string& port) const {
    return m_held_printers.count(key(printer, port)) != 0;
}

bool JobControl::hold_job(int number, bool held) {
    PrintJob* job = m_session.component<Spooler>().job(number);
    if (!job || job->state != JobState::Running)
        return false;
    if (held)
        m_held_jobs.insert(number);
    else
        m_held_jobs.erase(number);
    return true;
}

bool JobControl::waits(const PrintJob& job) const {
    return job.state == JobState::Running &&
           (job_held(job.number) || printer_held(job.printer, job.port));
}

// A running job takes two calls to disappear: the first cancels it and leaves it listed, the
// second marks it removed. A third returns false.
bool JobControl::delete_job(int number) {
    PrintJob* job = m_session.component<Spooler>().job(number);
    if (!job || removed(number))
        return false;
    if (job->state == JobState::Running) {
        job->state = JobState::Cancelled;
        job->status = SP_USERABORT;
        m_held_jobs.erase(number);
        return true;
    }
    m_removed.insert(number);
    return true;
}

void JobControl::set_sending(int number, int page) {
    if (page > 0)
        m_sending[number] = page;
    else
        m_sending.erase(number);
}

int JobControl::sending(int number) const {
    auto it = m_sending.find(number);
    return it == m_sending.end() ? 0 : it->second;
}

} // namespace w16::spooler
