// Program Manager's DDE execute strings from outside bytes: a string parses whole or is refused;
// what parses holds names and arguments within their sizes, and written out again it parses to
// the same commands.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/session.h"
#include "kernel/verify.h"
#include "progman/ddeparse.h"

namespace {

struct Fixture {
    Fixture() : session("/nonexistent"), scope(session) {}
    w16::Session session;
    w16::SessionScope scope;
};

// A command as the parser reads it back: an argument that holds no quote is quoted, one that does
// holds no comma or parenthesis and goes plain.
std::string written(const DDECOMMAND& command) {
    std::string text = "[" + std::string(command.szName);
    for (WORD i = 0; i < command.wArgs; ++i) {
        std::string arg = command.szArgs[i];
        text += i == 0 ? "(" : ",";
        text += arg.find('"') == std::string::npos ? "\"" + arg + "\"" : arg;
    }
    return text + (command.wArgs ? ")]" : "]");
}

bool same(const DDECOMMAND& a, const DDECOMMAND& b) {
    if (std::strcmp(a.szName, b.szName) != 0 || a.wArgs != b.wArgs)
        return false;
    for (WORD i = 0; i < a.wArgs; ++i)
        if (std::strcmp(a.szArgs[i], b.szArgs[i]) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* fixture = new Fixture;
    (void)fixture;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto commands = std::make_unique<DDECOMMAND[]>(MAX_COMMANDS);
    short count = ParseDdeCommands(text.c_str(), commands.get());
    if (count < 0)
        return 0;
    VERIFY(count <= MAX_COMMANDS);
    std::string again;
    for (short i = 0; i < count; ++i) {
        const DDECOMMAND& c = commands[i];
        size_t name = strnlen(c.szName, sizeof c.szName);
        VERIFY(name > 0 && name < sizeof c.szName);
        for (size_t k = 0; k < name; ++k)
            VERIFY(IsCharAlphaNumeric(c.szName[k]));
        VERIFY(c.wArgs <= MAX_ARGS);
        for (WORD k = 0; k < c.wArgs; ++k)
            VERIFY(strnlen(c.szArgs[k], ARG_SIZE) < ARG_SIZE);
        again += written(c);
    }
    auto reread = std::make_unique<DDECOMMAND[]>(MAX_COMMANDS);
    VERIFY(ParseDdeCommands(again.c_str(), reread.get()) == count);
    for (short i = 0; i < count; ++i)
        VERIFY(same(commands[i], reread[i]));
    return 0;
}
