// Random stacks for the differential tests: cards of buttons with every
// action kind, fields with and without file text, graphics with and without
// masks, pictures of both packed formats.
#pragma once

#include <random>
#include <vector>

#include "support/stack_builder.h"

namespace random_stacks {

using Rng = std::mt19937;

int Pick(Rng& rng, int n);
stack_builder::Bytes RandomBytes(Rng& rng, int n);

// What a random stack may hold besides its cards' random objects.
struct Mix {
    bool deletions = false;  // cards and objects marked deleted
    bool modules = false;    // buttons that name action modules 7 to 9
    bool groups = false;     // cards showing another card's picture
    bool pictures = false;   // graphics whose pictures decode
};
stack_builder::Stack RandomStack(Rng& rng, int cards, const Mix& mix = {});
// The stored records of a random stack's cards.
std::vector<stack_builder::Bytes> RandomCards(Rng& rng, int n);

}  // namespace random_stacks
