/*
 * Turns the scripting guide into tests. Its fenced examples become the parameters of one suite,
 * which runs each through run_script, and a separate test looks up the name of every step verb in
 * the guide's text. The examples are collected while the suite is registered, before the tests
 * run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/session/session_test_support.h"
#include "session/script_runner.h"
#include "session/script_verbs.h"

namespace w16::session {
namespace {

namespace fs = std::filesystem;

const fs::path kScripting = fs::path(W16_SOURCE_DIR) / "docs" / "scripting.md";

struct Example {
    int line = 0; // where its fence opens
    std::string script;
};

// The document's examples: every block fenced as ```w16.
std::vector<Example> examples() {
    std::vector<Example> found;
    std::istringstream text(session_test::file_bytes(kScripting));
    // Holds the block being read; one still open at the end of the text is dropped.
    std::optional<Example> open;
    int number = 0;
    for (std::string line; std::getline(text, line);) {
        ++number;
        // Looked at before the opening fence, so a second ```w16 inside an open block counts as
        // script text.
        if (open && line == "```") {
            found.push_back(*open);
            open.reset();
        } else if (open) {
            open->script += line + "\n";
        } else if (line == "```w16") {
            open = Example{number, ""};
        }
    }
    return found;
}

// GoogleTest finds this by its name and argument type and uses it in failure messages.
void PrintTo(const Example& example, std::ostream* os) {
    *os << "the example at line " << example.line;
}

class ScriptingExample : public testing::TestWithParam<Example> {};

// Each example of the scripting guide runs as it stands on a fresh default session.
TEST_P(ScriptingExample, RunsAsWritten) {
    // The process id and the fence's line keep the folders of parallel runs apart.
    fs::path folder = fs::temp_directory_path() / ("w16-docs-" + std::to_string(getpid()) + "-" +
                                                   std::to_string(GetParam().line));
    fs::create_directories(folder);
    std::ostringstream log;
    ScriptRunOptions options;
    options.script_dir = folder;
    options.out_dir = folder;
    options.log = &log;
    ScriptRunResult result = run_script(GetParam().script, options);
    EXPECT_EQ(result.exit_code, 0) << log.str();
    // With an error code, a cleanup that fails does not throw and so does not fail the test.
    std::error_code error;
    fs::remove_all(folder, error);
}

INSTANTIATE_TEST_SUITE_P(Docs, ScriptingExample, testing::ValuesIn(examples()),
                         [](const auto& info) { return "Line" + std::to_string(info.param.line); });

// The guide describes every step the runner knows, so a new step comes with its documentation.
TEST(ScriptingGuide, NamesEveryStepWithExamples) {
    std::string guide = session_test::file_bytes(kScripting);
    ASSERT_FALSE(guide.empty()) << kScripting;
    for (const StepVerb& verb : step_verbs()) {
        // The name must follow a backquote and end in a space or a backquote, so `expect jobs N`
        // does not pass for a description of "expect job".
        std::string name = "`" + std::string(verb.name);
        EXPECT_TRUE(guide.find(name + " ") != std::string::npos ||
                    guide.find(name + "`") != std::string::npos)
            << "docs/scripting.md does not describe " << verb.name;
    }
    // Fences spelled another way would leave the suite above with few or no examples, without a
    // failure there.
    EXPECT_GE(examples().size(), 5u);
}

} // namespace
} // namespace w16::session
