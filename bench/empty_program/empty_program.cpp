// The start-up bench's baseline: a program that does nothing, linked with the
// libraries the player and the plug-in still load when they start.
int main() { return 0; }
