// The printer escapes as one table: each escape's number, its name in the job's call list,
// whether QUERYESCSUPPORT offers it for the context's driver, and what it does.
#pragma once

#include <cstdint>

namespace w16::gdi {

class PrinterDc;

struct EscapeEntry {
    int16_t number;
    const char* name;
    bool (*supported)(const PrinterDc& dc);
    // cbInput, lpInData and lpOutData as the caller passed them; the escape's result.
    int16_t (*run)(PrinterDc& dc, int16_t input_size, const void* input, void* output);
};

// The entry of an escape number, or null for one no printer has.
const EscapeEntry* find_escape(int number);

} // namespace w16::gdi
