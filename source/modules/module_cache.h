#pragma once
void CloseZEBs(int arg);
