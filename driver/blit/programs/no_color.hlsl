// Pixel 0: the depth block or the colour mode does the work.
void ps() {}
