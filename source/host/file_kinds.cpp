/*
 * Sorts files into kinds by looking up the text after a name's last dot in a fixed extension
 * table, whose order also decides what counts as an image.
 */
#include "host/file_kinds.h"

#include <cstring>

#include "platform/win/system/codepage.h"

const char* const FileTypeExtensions[kFileTypeCount] = {"bmp", "tif", "jpg", "gif", "pcx", "bif", "pic",
                                                        "tga", "skx", "wav", "mov", "txt", "exe", "vid",
                                                        "cam", "tw",  "avi", "aif", "au",  "wmf"};

int GetFileTypeIndex(const char* name) {
    if (!name) return -1;
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1]) return -1;
    for (int i = 0; i < kFileTypeCount; ++i)
        if (win::cp1252::EqualIgnoringCase(dot + 1, FileTypeExtensions[i])) return i;
    return -1;
}

int IsImageFile(const char* name) {
    int i = GetFileTypeIndex(name);
    // Image kinds must stay together at indexes 0 to 7, bmp to tga.
    return i >= 0 && i <= 7;
}
