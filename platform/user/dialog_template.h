// A dialog template read from its Win16 bytes (a DIALOG resource, or a block a program built for
// DialogBoxIndirect). Every count and length is checked against the bytes that are really there;
// a template that runs short is refused whole.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/result.h"
#include "user/dialog_template_encoding.h"

namespace w16::user {

Result<DialogTemplate> parse_dialog_template(std::span<const uint8_t> bytes);

} // namespace w16::user
