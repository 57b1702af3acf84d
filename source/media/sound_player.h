#pragma once
void SoundIdle();
