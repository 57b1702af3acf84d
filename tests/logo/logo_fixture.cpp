/*
 * Runs a Logo text and returns what it printed and reported as one string. Write and CaptureBox
 * both append to the shared Transcript, which RunText empties before each run. ResetLogo has to
 * come first, since it installs CaptureBox as the error box hook.
 */
#include "logo_fixture.h"

#include <cstdlib>
#include <cstring>

#include "logo/logo_files.h"
#include "logo/logo_print.h"
#include "platform/win/backend.h"
#include "platform/win/windows/messages.h"
#include "support/reset.h"

namespace logo_test {

namespace {

// Keeps the whole box in LastBox but only the message in the transcript: "Logo Error: Not enough
// inputs to FD\n\nAt: PR 1 FD" adds "!Not enough inputs to FD\n".
void CaptureBox(const char* box) {
    LastBox() = box;
    std::string text = box;
    const std::string prefix = "Logo Error: ";
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    size_t at = text.find("\n\nAt: ");
    if (at != std::string::npos) text.erase(at);
    Transcript() += "!" + text + "\n";
}

void Write(char c) { Transcript() += c; }

// Null means the script has run out; a line is returned as a heap copy because the local string
// dies here.
char* ReadScripted() {
    if (ConsoleInput().empty()) return nullptr;
    std::string line = ConsoleInput().front();
    ConsoleInput().pop_front();
    return strdup(line.c_str());
}

}  // namespace

std::string& Transcript() {
    static std::string t;
    return t;
}

std::string& LastBox() {
    static std::string b;
    return b;
}

std::deque<std::string>& ConsoleInput() {
    static std::deque<std::string> q;
    return q;
}

void ResetLogo(bool collectEveryAlloc) {
    ResetPlayer();
    SetLogoCollectEveryAlloc(collectEveryAlloc);
    win::input::Key(win::WM_KEYUP, win::VK_ESCAPE);
    SetLogoErrorBoxProc(CaptureBox);
    Transcript().clear();
    LastBox().clear();
    ConsoleInput().clear();
}

std::string RunText(const std::string& text, bool interactive) {
    Transcript().clear();
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), interactive ? ReadScripted : EmptyInputLine, Write, 0);
    return Transcript();
}

std::string ModeName(bool everyAlloc) { return everyAlloc ? "CollectEveryAlloc" : "Normal"; }

std::string CaseName(const ::testing::TestParamInfo<std::tuple<LogoCase, bool>>& info) {
    // Combine varies its last generator fastest, so a case's two modes are neighbours: indices 4
    // and 5 become 2_Normal and 2_CollectEveryAlloc.
    return std::to_string(info.index / 2) + "_" + ModeName(std::get<1>(info.param));
}

TEST_P(LogoTranscript, PrintsAndReportsExactly) {
    const LogoCase& c = std::get<0>(GetParam());
    EXPECT_EQ(RunText(c.source), c.expected) << "source: " << c.source;
}

}  // namespace logo_test
