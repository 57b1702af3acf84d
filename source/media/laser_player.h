#pragma once
void StopLaserPlayer();
