// The plug-in's exported entry points live in the system library; this file
// only gives the shared library a translation unit of its own.
namespace npsww {
int LibraryAnchor() { return 0; }
}
