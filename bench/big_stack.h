// The 1,000-card stack of 20 objects a card that the stack benchmarks open
// and save.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "document/card_list.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "support/stack_builder.h"

namespace sb = stack_builder;

namespace {

// BigStack builds the test stack in memory, and LoadEachIteration times loading a stack that its
// caller has already put in the file slot. The two meet in kCards: one makes that many cards and
// the other checks the loaded count against it, so a partial load is reported as an error.
constexpr int kCards = 1000;

sb::Stack BigStack() {
    sb::Stack s;
    for (int c = 1; c <= kCards; ++c) {
        sb::Card& card = s.AddCard(uint16_t(c));
        card.name = "Card " + std::to_string(c);
        for (int o = 0; o < 20; ++o) {
            // Ids are unique across the stack and fit 16 bits: card 1 has 20 to 39, card 1000 has
            // 20000 to 20019.
            uint16_t id = uint16_t(c * 20 + o);
            // Twenty objects over four cases give five of each kind on a card.
            switch (o % 4) {
            case 0: {
                sb::Object b = sb::Button(id, {1, 2, 30, 40}, "Go");
                b.Add(sb::Action(82).U16(4, 200).Ref("C::SOUNDS:BELL.WAV", "BELL.WAV"));
                b.Add(sb::Action(83).U16(16, 128));
                card.Add(b);
                break;
            }
            case 1: {
                sb::Object b = sb::Button(id, {5, 5, 50, 20}, "Next");
                b.Add(sb::Action(60).Ref("Disk:Stacks:Other", "Other"));
                card.Add(b);
                break;
            }
            case 2: {
                sb::Object f = sb::Field(id, {0, 0, 100, 40}, "Text");
                sb::TextSub t;
                t.cardID = uint16_t(c);
                t.text = sb::Bytes(60, 'a');
                t.styles = sb::Bytes(20, 0);
                f.texts.push_back(t);
                card.Add(f);
                break;
            }
            default: {
                sb::Object g = sb::Graphic(id, {0, 0, 16, 16}, "Pic");
                g.body = sb::Bytes(64, 0x11);
                g.mask = sb::Bytes(24 + 4 * 16 + 1, 0);
                card.Add(g);
                break;
            }
            }
        }
    }
    return s;
}

// Loads the stack of slot 1 once an iteration.
void LoadEachIteration(benchmark::State& state) {
    for (auto _ : state) {
        int rc = LoadStack();
        if (rc != 0 || CountCards() != kCards) {
            state.SkipWithError("the stack did not load");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // Unloading is left out of the time, but each load must start with no stack open.
        state.PauseTiming();
        DiscardStack();
        CloseStackResources(0);
        state.ResumeTiming();
    }
}

}  // namespace
