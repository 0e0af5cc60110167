// A quiet stage for the stage effects outside a battle: the stage is ready and shown, time runs,
// no effect resources or lists, light straight down, no tint, fighters at the origin with radius
// 20, none in a technique, each facing its partner (obj ^ 1). Fuzz targets, benches and tests
// start from it and set only the neighbours their inputs drive.
#pragma once
#include "battle/effect_stage/eft_stage.h"

inline EftStageNeighbours StageTest_QuietNeighbours() {
    EftStageNeighbours n{};
    n.stageReady = [] { return 1; };
    n.stageHidden = [] { return 0; };
    n.timeStopped = [] { return 0; };
    n.fxResA = [] { return 0; };
    n.fxResB = [] { return 0; };
    n.fxResB2 = []() -> GAddr { return 0; };
    n.fxResC = [] { return 0; };
    n.waterList = []() -> GAddr { return 0; };
    n.lightVecB = [](Vec4 *o) { *o = Vec4{kZero, kOne, kZero, kOne}; };
    n.innerRadius = [] { return f32::fromInt(1000); };
    n.tint = [](s32 o[4]) { o[0] = o[1] = o[2] = o[3] = 0; };
    n.nodePos = [](int, int, Vec4 *o) { *o = Vec4{kZero, kZero, kZero, kOne}; };
    n.charRadius = [](int) { return f32::fromInt(20); };
    n.inTechnique = [](int) { return 0; };
    n.rushConnected = [](int) { return 0; };
    n.hidden = [](int) { return 0; };
    n.lockedOn = [](int) { return 0; };
    n.opponent = [](int obj) { return obj ^ 1; };
    n.weatherRec = []() -> GAddr { return 0; };
    n.tintOn = [] { return 0; };
    n.tintParam = []() -> GAddr { return 0; };
    n.paused = [] { return 0; };
    n.splitScreen = [] { return 0; };
    n.secondView = [] { return 0; };
    n.fxOff = [](int) { return 0; };
    n.fxResA2 = []() -> GAddr { return 0; };
    n.fxResC2 = []() -> GAddr { return 0; };
    return n;
}
