// Runs StackLogo texts headless and collects what they print and every error
// box they raise, in order, in one transcript.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <tuple>

#include "logo/logo_errors.h"
#include "logo/logo_eval.h"
#include "logo/logo_io.h"
#include "logo/logo_memory.h"
#include "logo/logo_run.h"

namespace logo_test {

// The transcript: printed text, and "!" + message + "\n" for each error box.
std::string& Transcript();
std::string& LastBox();
std::deque<std::string>& ConsoleInput();

// Fresh interpreter; every test runs once normally and once with a
// collection before every allocation.
void ResetLogo(bool collectEveryAlloc);
std::string RunText(const std::string& text, bool interactive = false);

class LogoTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ResetLogo(GetParam()); }
    void TearDown() override { ResetLogo(false); }
};

struct LogoCase {
    const char* source;
    const char* expected;
};

class LogoTranscript : public ::testing::TestWithParam<std::tuple<LogoCase, bool>> {
protected:
    void SetUp() override { ResetLogo(std::get<1>(GetParam())); }
    void TearDown() override { ResetLogo(false); }
};

std::string ModeName(bool everyAlloc);
std::string CaseName(const ::testing::TestParamInfo<std::tuple<LogoCase, bool>>& info);

}  // namespace logo_test

#define LOGO_MODES \
    ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) { return logo_test::ModeName(i.param); }
#define LOGO_CASES(table) ::testing::Combine(::testing::ValuesIn(table), ::testing::Bool()), logo_test::CaseName
