// Built twice for tools/check-pic.sh: as any target is built, and as game-side code. Taking a
// global's address is where position-dependent code shows: an absolute relocation in the text.
int gPicProbeValue = 7;

int *PicProbe_Address() { return &gPicProbeValue; }

int main() { return *PicProbe_Address() == 7 ? 0 : 1; }
