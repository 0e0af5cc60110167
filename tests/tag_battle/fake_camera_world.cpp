// The battle tests' camera world, compiled into this program.
#include "battle/fake_camera_world.cpp"
