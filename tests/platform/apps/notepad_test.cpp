#include <windows.h>

#include "platform/apps/app_session.h"

namespace w16::apps_test {
namespace {

std::string escaped(const std::string& path) {
    std::string out;
    for (char c : path)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

// The default session has Notepad open on README.TXT; these tests start more copies, each with
// a file of its own.
void start_on(AppSession& s, const std::string& dos_path, const std::string& contents) {
    ASSERT_TRUE(s.automation().write_file(dos_path, contents).ok());
    ASSERT_TRUE(s.steps("start \"NOTEPAD.EXE " + escaped(dos_path) + "\"\n"));
}

// The text of the edit control of the Notepad window titled `title`.
std::string text_of(AppSession& s, const std::string& title) {
    std::string text;
    s.as_program([&] {
        HWND window = FindWindow("Notepad", title.c_str());
        ASSERT_TRUE(window) << title;
        char buffer[4096] = {};
        GetWindowText(GetDlgItem(window, 1), buffer, sizeof buffer);
        text = buffer;
    });
    return text;
}

// Clicks the File menu in the menu bar of the top-level window titled `title`.
bool open_file_menu(AppSession& s, const std::string& title) {
    user::Rect r = s.window_rect(title);
    int x = r.left + GetSystemMetrics(SM_CXFRAME) + 12;
    int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
            GetSystemMetrics(SM_CYMENU) / 2;
    return s.steps("click " + std::to_string(x) + " " + std::to_string(y) + "\n");
}

bool choose(AppSession& s, const std::string& title, const std::string& item) {
    return open_file_menu(s, title) && s.steps("menu \"" + item + "\"\n");
}

TEST(Notepad, FileMenuOffersTheFileCommands) {
    AppSession s;
    start_on(s, "C:\\A.TXT", "a");
    ASSERT_TRUE(open_file_menu(s, "Notepad - A.TXT"));
    EXPECT_TRUE(s.steps("expect menu New Open... Save \"Save As...\" - Exit\n"));
}

// Save As asks for a name through the common dialog, writes the text and names the window after
// the file; Save then writes to it without asking.
TEST(Notepad, SaveAsNamesTheFileAndSaveWritesItAgain) {
    AppSession s;
    ASSERT_TRUE(s.steps("start NOTEPAD.EXE\nexpect window \"Notepad - (Untitled)\" normal\n"
                        "type \"first words\"\n"));
    ASSERT_TRUE(choose(s, "Notepad - (Untitled)", "Save As..."));
    ASSERT_TRUE(s.steps("expect dialog \"Save As\" \"File &Name:\"\n"
                        "field 1152 \"C:\\\\NOTE.TXT\"\nbutton OK\nexpect no-dialog\n"
                        "expect window \"Notepad - NOTE.TXT\" normal\n"));
    EXPECT_EQ(s.automation().read_file("C:\\NOTE.TXT"), "first words");

    ASSERT_TRUE(s.steps("type \" and more\"\n"));
    ASSERT_TRUE(choose(s, "Notepad - NOTE.TXT", "Save"));
    EXPECT_TRUE(s.steps("expect no-dialog\n"));
    EXPECT_EQ(s.automation().read_file("C:\\NOTE.TXT"), "first words and more");
}

TEST(Notepad, OpenShowsTheChosenFile) {
    AppSession s;
    ASSERT_TRUE(s.automation().write_file("C:\\OTHER.TXT", "other text").ok());
    start_on(s, "C:\\A.TXT", "a");
    ASSERT_TRUE(choose(s, "Notepad - A.TXT", "Open..."));
    ASSERT_TRUE(s.steps(
        "expect dialog \"Open\" \"File &Name:\"\nfield 1152 \"C:\\\\OTHER.TXT\"\nbutton OK\n"
        "expect window \"Notepad - OTHER.TXT\" normal\n"));
    EXPECT_EQ(text_of(s, "Notepad - OTHER.TXT"), "other text");
}

// A program that asks Notepad whether the session may end, as the platform does when the
// desktop closes; it keeps the answer until the test reads it.
struct EndQuery {
    HWND window = 0;
    LRESULT answer = -1;
};
EndQuery s_query;

void ask_to_end(AppSession& s, const std::string& title) {
    s.as_program([&] { s_query = {FindWindow("Notepad", title.c_str()), -1}; });
    start_inline_task(s.session(), "ENDER", [](uint16_t) {
        s_query.answer = SendMessage(s_query.window, WM_QUERYENDSESSION, 0, 0);
        return 0;
    });
    s.automation().run_until_idle();
}

// Changed text is never dropped without the question: each way of replacing it or closing the
// window asks, Cancel keeps the text and the window, No lets it go, Yes saves it first.
TEST(Notepad, ChangedTextIsSavedOrDroppedOnlyAsTheUserAnswers) {
    enum class Way { Close, New, Open, EndSession };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"close", Way::Close}, {"new", Way::New}, {"open", Way::Open}, {"end", Way::EndSession}};
    const std::string title = "Notepad - DRAFT.TXT";
    for (const auto& w : ways) {
        for (const std::string answer : {"Cancel", "No", "Yes"}) {
            SCOPED_TRACE(std::string(w.name) + ", " + answer);
            AppSession s;
            ASSERT_TRUE(s.automation().write_file("C:\\OTHER.TXT", "other").ok());
            start_on(s, "C:\\DRAFT.TXT", "draft");
            ASSERT_TRUE(s.steps("key ctrl+end\ntype \" changed\"\n"));
            switch (w.way) {
            case Way::Close:
                ASSERT_TRUE(s.steps("key alt+f4\n"));
                break;
            case Way::New:
                ASSERT_TRUE(choose(s, title, "New"));
                break;
            case Way::Open:
                ASSERT_TRUE(choose(s, title, "Open..."));
                break;
            case Way::EndSession:
                ask_to_end(s, title);
                break;
            }
            ASSERT_TRUE(s.steps("expect dialog Notepad \"Do you want to save the changes?\"\n"
                                "button " +
                                answer + "\n"));
            bool goes_on = answer != "Cancel";
            if (w.way == Way::Open && goes_on) {
                ASSERT_TRUE(s.steps("field 1152 \"C:\\\\OTHER.TXT\"\nbutton OK\n"));
            }
            EXPECT_TRUE(s.steps("expect no-dialog\n"));
            EXPECT_EQ(s.automation().read_file("C:\\DRAFT.TXT"),
                      answer == "Yes" ? "draft changed" : "draft");
            if (w.way == Way::EndSession) {
                EXPECT_EQ(s_query.answer, goes_on ? 1 : 0);
            }
            if (!goes_on || w.way == Way::EndSession) {
                EXPECT_EQ(text_of(s, title), "draft changed");
                continue;
            }
            switch (w.way) {
            case Way::Close:
                EXPECT_TRUE(s.steps("expect no-window \"" + title + "\"\n"));
                break;
            case Way::New:
                EXPECT_EQ(text_of(s, "Notepad - (Untitled)"), "");
                break;
            case Way::Open:
                EXPECT_EQ(text_of(s, "Notepad - OTHER.TXT"), "other");
                break;
            case Way::EndSession:
                break;
            }
        }
    }
}

// Unchanged text, just loaded or just saved, goes without a question.
TEST(Notepad, UnchangedTextClosesWithoutAsking) {
    AppSession s;
    start_on(s, "C:\\DRAFT.TXT", "draft");
    ASSERT_TRUE(
        s.steps("key alt+f4\nexpect no-dialog\nexpect no-window \"Notepad - DRAFT.TXT\"\n"));
    ASSERT_TRUE(s.steps("start NOTEPAD.EXE\ntype \"x\"\n"));
    ASSERT_TRUE(choose(s, "Notepad - (Untitled)", "Save As..."));
    ASSERT_TRUE(s.steps("field 1152 \"C:\\\\X.TXT\"\nbutton OK\nkey alt+f4\nexpect no-dialog\n"
                        "expect no-window \"Notepad - X.TXT\"\n"));
}

// Every copy runs on the first copy's window class, so its window procedure is the first copy's
// code: each window still keeps its own text and file, and a later copy opens cascaded from the
// one before it, both captions in view; one that would leave the screen starts again at the top
// left corner.
TEST(Notepad, EachCopyKeepsItsOwnTextAndOpensCascaded) {
    AppSession s;
    user::Rect first = s.window_rect("Notepad - README.TXT");
    start_on(s, "C:\\ONE.TXT", "one");
    start_on(s, "C:\\TWO.TXT", "two");
    EXPECT_EQ(text_of(s, "Notepad - ONE.TXT"), "one");
    EXPECT_EQ(text_of(s, "Notepad - TWO.TXT"), "two");
    EXPECT_NE(text_of(s, "Notepad - README.TXT"), "");
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    user::Rect one = s.window_rect("Notepad - ONE.TXT");
    user::Rect two = s.window_rect("Notepad - TWO.TXT");
    ASSERT_GT(first.right + step, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(one.left, 0);
    EXPECT_EQ(one.top, 0);
    EXPECT_EQ(two.left, one.left + step);
    EXPECT_EQ(two.top, one.top + step);
    EXPECT_EQ(two.right - two.left, first.right - first.left);

    // The copy whose code the windows run goes away; the others go on with their own files.
    ASSERT_TRUE(s.steps("key alt+f4\n")); // TWO, active
    s.as_program(
        [] { PostMessage(FindWindow("Notepad", "Notepad - README.TXT"), WM_CLOSE, 0, 0); });
    ASSERT_TRUE(s.steps("expect no-window \"Notepad - README.TXT\"\n"
                        "expect window \"Notepad - ONE.TXT\" normal\n"));
    s.as_program([] { SetActiveWindow(FindWindow("Notepad", "Notepad - ONE.TXT")); });
    ASSERT_TRUE(s.steps("key ctrl+end\ntype \"!\"\n"));
    ASSERT_TRUE(choose(s, "Notepad - ONE.TXT", "Save"));
    EXPECT_EQ(s.automation().read_file("C:\\ONE.TXT"), "one!");
}

// A file named on the command line that does not exist yet is offered as a new file: Yes names
// the window after it, so that Save writes it.
TEST(Notepad, AMissingFileIsOfferedAsANewOne) {
    AppSession s;
    ASSERT_TRUE(s.steps("start \"NOTEPAD.EXE C:\\\\NEW.TXT\"\n"
                        "expect dialog Notepad \"Cannot find the C:\\\\NEW.TXT file.\\n\\nDo you "
                        "want to create a new file?\"\nbutton Yes\n"
                        "expect window \"Notepad - NEW.TXT\" normal\ntype \"fresh\"\n"));
    ASSERT_TRUE(choose(s, "Notepad - NEW.TXT", "Save"));
    EXPECT_EQ(s.automation().read_file("C:\\NEW.TXT"), "fresh");
}

} // namespace
} // namespace w16::apps_test
