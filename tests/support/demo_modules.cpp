#include "support/demo_stack.h"

namespace demo_stack {

void AddModulesCard(stack_builder::Stack& s) { (void)s; }

}  // namespace demo_stack
