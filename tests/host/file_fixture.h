// Drive C: on a fresh folder, the library at C:\sw\NPSWW.DLL, alerts and
// file errors recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "platform/win/system/files.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/memory.h"
#include "support/reset.h"
#include "support/temp_folder.h"

namespace filetest {

using swtest::TempFolder;

inline std::vector<int> gAlerts;
inline std::vector<int> gFileErrors;
// What RecordAlert returns for an alert; the tests use 1 for yes and 2 for no.
inline int gAlertAnswer = 1;

inline int RecordAlert(int id) {
    gAlerts.push_back(id);
    return gAlertAnswer;
}

inline void RecordFileError(int code) { gFileErrors.push_back(code); }

// Gives each test an empty drive C and recorders in place of the alert and file error hooks. The
// module path has to be set before InitFileSlots, which builds the default folders from it.
class FileSlotsTest : public ::testing::Test {
protected:
    TempFolder disk;

    void SetUp() override {
        ResetPlayer();
        win::SetDriveRoot('C', disk.path().c_str());
        disk.MakeFolder("sw");
        win::testing::SetModulePath((disk / "sw/NPSWW.DLL").c_str());
        ASSERT_EQ(InitHandles(), 1);
        InitFileSlots();
        gAlerts.clear();
        gFileErrors.clear();
        gAlertAnswer = 1;
        gAlertByIdHook = RecordAlert;
        gReportFileErrorHook = RecordFileError;
    }

    void TearDown() override {
        // A test must close the files it opens; this check comes before the reset.
        EXPECT_EQ(win::testing::OpenFileCount(), 0u);
        ResetPlayer();
    }

    static std::string Path(int slot) { return gFileSlots[slot].path; }
    static std::string Name(int slot) { return gFileSlots[slot].name; }
    static void Put(int slot, const std::string& path, const std::string& name = "") {
        SetSlotPath(slot, path.c_str());
        SetSlotName(slot, name.c_str());
    }
    // Gives the Windows form of a host path. A failed mapping yields "?", which cannot be mistaken
    // for a path with a drive letter.
    std::string Windows(const std::string& host) const {
        char out[kSlotPathSize];
        return MapFromHostPath(host.c_str(), out, sizeof out) ? out : "?";
    }
};

}  // namespace filetest
