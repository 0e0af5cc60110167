// The OpenGL back end's program building, private to the renderer: the GLSL 4.50 to 3.30
// translation and whether a program that fails to build ends the process.
#pragma once
#include <string>

// GLSL 4.50 (SDL GPU conventions) to GLSL 3.30 core: the version line, gl_VertexIndex, the
// depth_less redeclaration, resource sets, stage-to-stage locations; vertex programs get a main
// that flips y (render targets keep GS row 0 first) and, without clip control, remaps depth.
std::string GsGl_Translate(const char *text, int isVertex, int clipControl);

// Whether a program that does not build ends the process (status 1): only when OpenGL was
// asked for by name. Otherwise the start-up fails and the renderer falls back.
void GsGl_ProgramsFatal(int fatal);
// Tests: the GS fragment program is replaced by one that does not compile.
void GsGl_BreakProgramsForTest(int on);
// Programs made at start-up (13 when every one built).
int GsGl_ProgramCount();
// Tests, with the context current: 1 when the two GLSL 4.50 texts translate, compile and link.
int GsGl_ProgramBuilds(const char *vertex, const char *fragment);
// Tests: the pipeline table empty again.
void GsGl_ResetPipesForTest();
// The GL context's renderer string after start-up ("" before).
const char *GsGl_Renderer();
