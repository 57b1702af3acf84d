#pragma once
void DisposeExtrasList();
