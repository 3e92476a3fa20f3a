// The resource compiler over arbitrary .rc texts: a text compiles into resources whose table can
// be written, or is refused with an RcError naming a line; no other exception, crash or read
// past a buffer. Includes and pictures are looked up in the fixtures' resource folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rc_error.h"
#include "rc_parser.h"
#include "table_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::vector<rescomp::CompiledResource> resources =
            rescomp::compile_rc_text(text, "fuzz.rc", W16_RC_FUZZ_BASE);
        (void)rescomp::write_resource_table(resources, "fuzz.rc");
    } catch (const rescomp::RcError& error) {
        if (error.line() < 0)
            std::abort();
    }
    return 0;
}
