// A whole default session (the platform's drivers installed, the default printers in WIN.INI)
// for the printing tests, with helpers to open printers and read the spooler's jobs.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "session/automation.h"
#include "spooler/spooler.h"

namespace w16::testing {

class PrintTest : public ::testing::Test {
protected:
    PrintTest() : m_automation(make_description()) {}

    static SessionDescription make_description() {
        SessionDescription description;
        description.install = true;
        return description;
    }

    Automation& automation() { return m_automation; }
    spooler::Spooler& spooler() { return m_automation.session().component<spooler::Spooler>(); }
    spooler::PrintJob& job(int number) {
        spooler::PrintJob* job = spooler().job(number);
        EXPECT_NE(job, nullptr) << "no job " << number;
        return *job;
    }

    static HDC laser() { return CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr); }
    static HDC dot_matrix() { return CreateDC("DOTMATRX", "Dot Matrix", "LPT3:", nullptr); }

    // The names of a job's calls, in order.
    static std::vector<std::string> call_names(const spooler::PrintJob& job) {
        std::vector<std::string> names;
        for (const spooler::PrintCall& call : job.calls)
            names.push_back(call.name);
        return names;
    }

    // The names of the files in the spool folder, sorted.
    std::vector<std::string> spool_files() {
        std::vector<std::string> names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(m_automation.directory() / "spool", error), end;
             !error && it != end; it.increment(error))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static size_t black_pixels(const gdi::Surface& surface) {
        size_t count = 0;
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                count += surface.get(x, y) == 0 ? 1 : 0;
        return count;
    }

private:
    Automation m_automation;
};

} // namespace w16::testing
