// The session's own settings (DIR/session.ini, outside its drives): the display driver and size,
// the ports' transfer times, the environment's PATH. Programs never see them; the session and its
// subsystems read them when they start, and the automation and the scripts set them.
//
//   [display]
//   driver=svga
//   width=640
//   height=480
//   [ports]
//   LPT1:=500
//   [environment]
//   PATH=C:\DOS;C:\TOOLS
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/component_set.h"
#include "kernel/result.h"

namespace w16 {

class Session;

class SessionSettings final : public Component {
public:
    // Reads DIR/session.ini of the session's folder; a missing or unreadable file gives no
    // settings.
    explicit SessionSettings(Session& session);

    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    std::optional<int> get_int(std::string_view section, std::string_view key) const;
    // Sets a value (nothing removes it) and writes the file aside and renames it into place.
    Result<void> set(std::string_view section, std::string_view key,
                     std::optional<std::string> value);

    static std::map<std::string, std::map<std::string, std::string>> parse(std::string_view text);

private:
    Result<void> save() const;

    std::filesystem::path m_path;
    // Section and key names are kept in lower case: they match without regard to case.
    std::map<std::string, std::map<std::string, std::string>> m_values;
};

} // namespace w16
