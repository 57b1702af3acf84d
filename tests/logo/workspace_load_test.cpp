// A stack's 'WkSp' resource loaded into StackLogo when the stack opens.
#include <gtest/gtest.h>

#include <string>

#include "document/workspace_resource.h"
#include "host/handles.h"
#include "logo/logo_io.h"
#include "logo/logo_run.h"
#include "support/document_fixture.h"

namespace {

namespace sb = stack_builder;

std::string gSaid;
void Say(char c) { gSaid += c; }

std::string Show(const std::string& text) {
    gSaid.clear();
    gTurtleTextOn = 0;
    RunLogoText(text.data(), static_cast<uint32_t>(text.size()), EmptyInputLine, Say, 0);
    return gSaid;
}

class WorkspaceLoadTest : public DocumentTest {};

// The resource is detached for the load and then freed: no handle is left.
TEST_F(WorkspaceLoadTest, LoadsTheStacksWorkspaceAndKeepsNoHandle) {
    sb::Stack s;
    s.AddCard(1);
    const std::string text = "MAKE \"X 5\rTO TWICE :N\rOP :N * 2\rEND\r";
    s.resources.push_back(sb::Resource{sb::Type("WkSp"), 128, "", 0, sb::Bytes(text.begin(), text.end())});
    ASSERT_EQ(Load(s), 0);
    uint32_t handles = HandleCount();
    LoadWorkspace();
    EXPECT_EQ(HandleCount(), handles);
    EXPECT_EQ(Show("SHOW :X SHOW TWICE 4"), "5\n8\n");
    // Opened again, the workspace is erased and loaded afresh.
    Show("MAKE \"X 6");
    LoadWorkspace();
    EXPECT_EQ(Show("SHOW :X"), "5\n");
    EXPECT_EQ(HandleCount(), handles);
}

}  // namespace
