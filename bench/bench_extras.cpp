// Extras at start-up: LoadExtrasList of 20 Extras (the preferences read, the
// files looked for, the records filled) beside 20 dlopens and dlcloses of
// the same files; and the Extras menu built for them (each file read for
// ZEBMain, loaded, asked its name and freed) beside the same.
#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/resource_store.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "modules/extras_list.h"
#include "platform/win/controls/menus.h"
#include "platform/win/windows/window.h"
#include "support/module_folder.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr int kExtras = 20;

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// An Extras folder of 20 copies of the sample, all listed.
struct Fixture {
    // Declared first so that it is destroyed last: the destructor's body and the list of names are
    // done with before the folder object goes.
    swtest::TempFolder folder;
    std::vector<std::string> files;
    bool ok = false;
    Fixture() {
        const std::string sample = BuildExtrasFolder() + "/Stepper.xtr";
        if (!fs::exists(sample)) return;
        // Grows by one line for each copy, from 1=step1.xtr to 20=step20.xtr under the [ExtraIDs]
        // heading, each ended by CR LF.
        std::string section = "[ExtraIDs]\r\n";
        folder.MakeFolder("Extras");
        for (int i = 1; i <= kExtras; ++i) {
            const std::string name = "step" + std::to_string(i) + ".xtr";
            files.push_back(folder / ("Extras/" + name));
            fs::copy_file(sample, files.back());
            section += std::to_string(i) + "=" + name + "\r\n";
        }
        folder.Write("SWPREFS.INI", section);
        InitHandles();
        InitFileSlots();
        MapFromHostPath((folder / "NPSWW.DLL").c_str(), gFileSlots[kProgramSlot].path, kSlotPathSize);
        // One byte less than the slot holds is offered here, so that the backslash appended next
        // still fits before the closing zero.
        MapFromHostPath((folder / "Extras").c_str(), gFileSlots[17].path, kSlotPathSize - 1);
        std::strcat(gFileSlots[17].path, "\\");
        ok = true;
    }
    ~Fixture() {
        DisposeExtrasList(1);
        DisposeAllHandles();
    }
};

void BM_LoadExtrasList20(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the sample Extra is not built");
    for (auto _ : state) {
        // The list goes into the global first, since DisposeExtrasList is given only 1 and not the
        // list. Disposing of it inside the loop makes each pass load afresh, so the time covers
        // both.
        gExtrasList = LoadExtrasList(gInstance);
        if (!gExtrasList) return state.SkipWithError("no list");
        DisposeExtrasList(1);
    }
}

void BM_Dlopen20(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the sample Extra is not built");
    std::vector<void*> handles(f.files.size());
    for (auto _ : state) {
        // The copies are separate files, so each dlopen maps a library of its own instead of
        // raising the count on one already open. RTLD_NOW resolves the symbols here, within the
        // timed work.
        for (size_t i = 0; i < f.files.size(); ++i) handles[i] = dlopen(f.files[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        for (void* h : handles)
            if (h) dlclose(h);
    }
}

void BM_BuildExtrasMenu20(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the sample Extra is not built");
    win::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "BenchExtras";
    win::RegisterClass(&wc);
    win::HWND w = win::CreateWindowEx(0, "BenchExtras", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
    // The bar starts empty, so the Extras menu is at position 0, where the check after the loop
    // looks for it.
    win::SetMenu(w, win::CreateMenu());
    gExtrasList = LoadExtrasList(gInstance);
    for (auto _ : state) BuildExtrasMenu(gExtrasList, w);
    // Every pass builds on the same window, and only the last menu is counted: 20 + 2 = 22 items.
    // Items piling up in that popup from pass to pass would fail here too.
    if (win::GetMenuItemCount(win::GetSubMenu(win::GetMenu(w), 0)) != kExtras + 2)
        state.SkipWithError("the Extras did not all give their names");
    win::DestroyMenu(win::GetMenu(w));
    win::DestroyWindow(w);
}

BENCHMARK(BM_LoadExtrasList20);
BENCHMARK(BM_Dlopen20);
BENCHMARK(BM_BuildExtrasMenu20);

}  // namespace

BENCHMARK_MAIN();
