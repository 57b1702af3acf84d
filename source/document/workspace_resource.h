#pragma once
void SaveWorkspace();
