#include "table_writer.h"

#include <cstdio>

namespace rescomp {

namespace {

std::string c_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F && c != '?') {
            out += c;
        } else {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        }
    }
    return out + "\"";
}

void key_fields(std::string& out, const ResourceId& id) {
    if (id.text.empty())
        out += "nullptr, " + std::to_string(id.id);
    else
        out += c_string(id.text) + ", 0";
}

} // namespace

std::string write_resource_table(const std::vector<CompiledResource>& resources,
                                 const std::string& source_name) {
    std::string out;
    out += "// The resources of " + source_name + ", compiled by rescomp. Do not edit.\n";
    out += "#include \"w16/module.h\"\n\nnamespace {\n\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        const std::vector<uint8_t>& bytes = resources[i].bytes;
        if (bytes.empty())
            continue;
        out += "alignas(4) const BYTE kResource" + std::to_string(i) + "[] = {";
        for (size_t b = 0; b < bytes.size(); ++b) {
            if (b % 16 == 0)
                out += "\n    ";
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", bytes[b]);
            out += hex;
        }
        out += "\n};\n\n";
    }
    if (!resources.empty()) {
        out += "const W16Resource kEntries[] = {\n";
        for (size_t i = 0; i < resources.size(); ++i) {
            const CompiledResource& resource = resources[i];
            out += "    {";
            key_fields(out, resource.type);
            out += ", ";
            key_fields(out, resource.name);
            if (resource.bytes.empty())
                out += ", nullptr, 0},\n";
            else
                out += ", kResource" + std::to_string(i) + ", " +
                       std::to_string(resource.bytes.size()) + "},\n";
        }
        out += "};\n\n";
    }
    out += "} // namespace\n\n";
    out += "extern \"C\" const W16ResourceTable w16_module_resources = {";
    out += resources.empty() ? "nullptr, 0" : "kEntries, " + std::to_string(resources.size());
    out += "};\n";
    return out;
}

} // namespace rescomp
