// File kinds by the extension of a file's name.
#pragma once

constexpr int kFileTypeCount = 20;
extern const char* const FileTypeExtensions[kFileTypeCount];
// Index of the extension after the last "." (ignoring case), -1 when none.
int GetFileTypeIndex(const char* name);
int IsImageFile(const char* name);
