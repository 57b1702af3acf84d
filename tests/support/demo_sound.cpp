#include "support/demo_stack.h"

namespace demo_stack {

void AddSoundButtons(stack_builder::Card& first) { (void)first; }

}  // namespace demo_stack
