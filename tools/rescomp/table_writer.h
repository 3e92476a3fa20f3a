// The C++ source of a module's resource table: the bytes of every resource and the table
// w16_module_resources that the module definition points to.
#pragma once

#include <string>
#include <vector>

#include "compiled_resource.h"

namespace rescomp {

std::string write_resource_table(const std::vector<CompiledResource>& resources,
                                 const std::string& source_name);

} // namespace rescomp
