// The statements of the .rc subset and the resources they make:
//
//     name ICON [options] "file.pix"          name CURSOR [options] "file.pix"
//     name BITMAP [options] [RLE8] "file.pix"
//     name DIALOG [options] x, y, cx, cy      then STYLE, CAPTION, FONT, MENU, CLASS lines and
//         BEGIN ... END                       the controls: CONTROL, DEFPUSHBUTTON, PUSHBUTTON,
//                                             LTEXT, CTEXT, RTEXT, ICON, EDITTEXT, GROUPBOX,
//                                             LISTBOX, COMBOBOX, CHECKBOX, RADIOBUTTON
//     STRINGTABLE [options] BEGIN id, "text" ... END
//     name VERSIONINFO                        FILEVERSION, PRODUCTVERSION, FILEFLAGSMASK,
//         BEGIN BLOCK ... VALUE ... END       FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE, blocks
//
// The options are the memory words of the old compilers (PRELOAD, MOVEABLE, DISCARDABLE...),
// read and passed over. Names are numbers, or words kept in upper case. Numbers are decimal or
// hex; expressions combine them and the style names with |, +, -, ~ and parentheses, and NOT
// takes a style bit away from a statement's default. BEGIN and END may be written { and }.
// Picture files are found beside the .rc file that names them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "compiled_resource.h"
#include "rc_lexer.h"

namespace rescomp {

// Every resource of the tokens, in the order they are written. Refusals are RcError. The picture
// files read are added to `dependencies` when given.
std::vector<CompiledResource> parse_rc(const std::vector<Token>& tokens,
                                       std::vector<std::string>* dependencies = nullptr);

// Reads, preprocesses and compiles one .rc file; `dependencies` receives every file it read
// besides the .rc itself (headers and pictures), for the build's dependency file.
std::vector<CompiledResource> compile_rc_file(const std::filesystem::path& path,
                                              std::vector<std::string>* dependencies = nullptr);
std::vector<CompiledResource> compile_rc_text(const std::string& text, const std::string& name,
                                              const std::filesystem::path& base);

} // namespace rescomp
