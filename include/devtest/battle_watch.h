// The battle watch: under "KRV_RENDER_TEST" and "KRV_BATTLE_WATCH", one line for every fall of a
// fighter's health with what its opponent was doing (action, animation, attack record), one for
// every change of a fighter's action or animation, one for every change of the battle's stage or
// of the stage bound (a stage change swaps both), and one with the battle's end state (winner,
// reason, the first judgement and its frame, frames, health, positions and a hash of the fighter
// records), so that whole-program tests can read what a battle did without a debugger. With
// "KRV_REPLAY_OUT" the battle's recorded replay is written to that file as the battle ends.
#pragma once

// Once per battle frame, after the update and the end judgement: `done` is the loop's end flag.
void BattleWatch_Frame(int done);
