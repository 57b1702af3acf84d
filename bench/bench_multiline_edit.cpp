// The multi-line edit with a full text (32K): one typed character laid out
// and drawn, beside a memcpy of the same 32K; and a whole layout of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/controls/multiline_edit.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

// Lines of StackLogo, as a workspace's script holds them, up to the limit
// less the room a benchmark types into.
std::string FullText(size_t room) {
    std::string text;
    const std::string line = "REPEAT 4 [FD :SIDE RT 90] PRINT [A LINE OF A LONG PROCEDURE]\r\n";
    while (text.size() + line.size() < size_t(kMultiLineEditLimit) - room) text += line;
    return text;
}

struct Control {
    HWND parent = 0, edit = 0;
    Control() {
        testing::ResetWindowSystem();
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "BenchFrame";
        RegisterClass(&wc);
        parent = CreateWindow("BenchFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 0, 0, 600, 440, parent,
                            HMENU(1), 0, nullptr);
        SetFocus(edit);
    }
    ~Control() { testing::ResetWindowSystem(); }
};

void Memcpy32K(benchmark::State& state) {
    std::vector<char> from(size_t(kMultiLineEditLimit), 'a'), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Memcpy32K);

// A character typed in the middle of the text, then Backspace, each laid
// out and painted.
void TypeOneCharacterIn32K(benchmark::State& state) {
    Control c;
    const std::string text = FullText(16);
    SetWindowText(c.edit, text.c_str());
    const int middle = int(text.size()) / 2;
    SendMessage(c.edit, EM_SETSEL, WPARAM(middle), LPARAM(middle));
    SendMessage(c.edit, EM_SCROLLCARET, 0, 0);
    UpdateWindow(c.edit);
    for (auto _ : state) {
        SendMessage(c.edit, WM_CHAR, 'x', 1);
        UpdateWindow(c.edit);
        SendMessage(c.edit, WM_CHAR, VK_BACK, 1);
        UpdateWindow(c.edit);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(TypeOneCharacterIn32K)->Unit(benchmark::kMicrosecond);

// The whole text laid out again: the control made as wide as it was.
void LayOut32K(benchmark::State& state) {
    Control c;
    const std::string text = FullText(0);
    SetWindowText(c.edit, text.c_str());
    int width = 600;
    for (auto _ : state) {
        width = width == 600 ? 601 : 600;
        MoveWindow(c.edit, 0, 0, width, 440, FALSE);
        benchmark::DoNotOptimize(SendMessage(c.edit, EM_GETLINECOUNT, 0, 0));
    }
}
BENCHMARK(LayOut32K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
