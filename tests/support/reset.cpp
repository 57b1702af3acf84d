/*
 * Puts the subsystems back one after another in a fixed order, and registers a googletest listener
 * during static initialisation that runs the same reset at each test's start.
 */
#include "support/reset.h"

#include <gtest/gtest.h>

#include "display/display_state.h"
#include "document/document_state.h"
#include "document/font_map.h"
#include "host/host_state.h"
#include "logo/logo_state.h"
#include "media/media_state.h"
#include "media/sprite_host.h"
#include "modules/modules_state.h"
#include "objects/objects_state.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/system/platform_state.h"

void ResetPlayer() {
    soundkit::testing::ResetSoundKit();
    ResetLogoState();
    ResetModulesState();
    ResetSpriteHost();
    ResetMediaState();
    ResetObjectsState();
    ResetDisplayState();
    ResetDocumentState();
    ResetFontMapState();
    ResetHostState();
    win::testing::ResetPlatformState();
}

namespace {

// Tests without a fixture start on a fresh player too.
class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    // Comes before googletest constructs the fixture, so what the fixture sets up is kept.
    void OnTestStart(const ::testing::TestInfo&) override { ResetPlayer(); }
};

// Append gives the listener to googletest, which deletes it.
const bool gResetListed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace
