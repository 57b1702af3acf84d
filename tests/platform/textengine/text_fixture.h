// The fixture the styled-text engine's suites share: a fresh player, the
// engine started on its own memory and shut down after, and a document on
// a rectangle with text put in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/textengine/text_engine.h"
#include "support/reset.h"

namespace text_test {

class TextEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayer();
        pgMemStartup(&mem_, 0);
        pgInit(&globals_, &mem_);
    }
    void TearDown() override {
        pgShutdown(&globals_);
        pgMemShutdown(&mem_);
    }

    // A document viewing and wrapping in r, inset by inset on each side.
    pg_ref NewDoc(pg_rect r, int inset = 0, int32_t flags = 0) {
        shape_ref view = pgRectToShape(&mem_, &r);
        if (inset) pgInsetShape(view, inset, inset);
        pg_ref doc = pgNew(&globals_, flags, view, view, 0, 32);
        pgDisposeShape(view);
        return doc;
    }
    void Insert(pg_ref doc, const std::string& s, int32_t at = -1) {
        ASSERT_EQ(pgInsert(doc, reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()), at, 2, 0, 0), 1);
    }

    pg_mem_globals mem_;
    pg_globals globals_;
    pg_ref doc_ = 0;
};

}  // namespace text_test
