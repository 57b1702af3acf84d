#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/demo_stack.h"
#include "support/sound_builder.h"

namespace demo_stack {

namespace {

constexpr uint16_t kSoundButton = 40;
constexpr uint16_t kChimeId = 40;

// A quarter second of a 689 Hz triangle, 8-bit mono at 11025 Hz: sample i
// is 128 - 96 + 24 x (i mod 16 below 8 ? i mod 16 : 16 - i mod 16).
sound_builder::Bytes Chime() {
    sound_builder::Bytes samples(2756);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int phase = int(i % 16);
        samples[i] = uint8_t(32 + 24 * (phase < 8 ? phase : 16 - phase));
    }
    sound_builder::Snd snd;
    snd.rate = 11025;
    snd.samples = samples;
    return sound_builder::BuildSnd(snd);
}

}  // namespace

// A button that plays the chime at full volume, clear of the demo walk.
void AddSoundButtons(stack_builder::Card& first) {
    stack_builder::Object b = FramedButton(kSoundButton, stack_builder::Rect{420, 250, 500, 280}, "Chime", 0x0004);
    b.Add(stack_builder::Action(action_record::kSoundResource)
              .U16(action_record::kVolume, 127)
              .U16(action_record::kSoundID, kChimeId)
              .U16(action_record::kSoundFlags, 0));
    first.Add(b);
    stack_builder::Resource chime;
    chime.type = stack_builder::Type("Snd ");
    chime.id = kChimeId;
    chime.name = "Chime";
    chime.data = Chime();
    first.resources.push_back(chime);
}

}  // namespace demo_stack
