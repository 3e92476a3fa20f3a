// The layout of the Open and Save As dialogs, as a template in the form of a compiled dialog
// resource, for DialogBoxIndirectParam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "w16/api_types.h"

namespace w16::commdlg {

enum class FileDialogKind { Open, Save };

// The dialog for `kind` with the OFN_ `flags` that change its controls (Help, Read Only, a
// list of several names), captioned `title`.
std::vector<uint8_t> file_dialog_template(FileDialogKind kind, DWORD flags,
                                          const std::string& title);

} // namespace w16::commdlg
