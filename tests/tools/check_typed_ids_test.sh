#!/usr/bin/env bash
# tools/check-typed-ids.sh over one-file trees: each case writes one game source and states
# whether the check must pass and a line its output must hold.
set -uo pipefail
. "$(dirname "$0")/check_cases.sh"
script=${1:?usage: check_typed_ids_test.sh check-typed-ids.sh work-folder}
work=${2:?}
rm -rf "$work" && mkdir -p "$work" || exit 1

# name | file | source (\n for new lines) | must pass | output must hold
cases=(
  "named constants|src/hud/bar.cpp|constexpr f32 kBandWidth = F32(0x44000000);\nint W() { return kBandWidth.toInt(); }|1|"
  "value in a comment or a string|src/hud/bar.cpp|// was k128 before\nconst char *kName = \"k30\";|1|"
  "digits inside a longer name|src/stage/amb.cpp|constexpr f32 kAmb03LoopFar = F32(0x442F0000);\nint x0k1;|1|"
  "fixtures may name by value|src/devtest/trace.cpp|constexpr int k128 = 128;|1|"
  "integer named by value|src/hud/bar.cpp|constexpr int k30 = 30;|0|src/hud/bar.cpp:1: k30 is named by its value"
  "seconds named by value|src/hud/fade.cpp|\nconstexpr f32 kSec02 = F32(0x3E4CCCCC);|0|src/hud/fade.cpp:2: kSec02 is named by its value"
  "float with a decimal point|include/menu/edit.h|constexpr f32 kF0_43 = F32(0x3EDC28F5);|0|kF0_43 is named by its value"
  "negative named by value|src/gfx/blur.cpp|constexpr f32 kMinus256 = F32(0xC3800000);|0|kMinus256 is named by its value"
  "negative float named by value|src/ai/sense.cpp|constexpr f32 kFMinus07 = F32(0xBF333333);|0|kFMinus07 is named by its value"
  "local named by value|src/fx/key.cpp|void F(const int *a) { const int k0 = a[0]; (void)k0; }|0|k0 is named by its value"
  "use of a value-named constant|src/fx/key.cpp|int F() { return Other::k4096; }|0|src/fx/key.cpp:1: k4096 is named"
  "own pi|src/fx/spin.cpp|constexpr f32 kPi = F32(0x40490FDB);|0|pi comes from maths/mathf.h"
  "maths names and durations|src/fx/wave.cpp|constexpr f32 kTwoPi = F32(0x40C90FDB), kHalfPi = kTwoPi, kQuarterPi = kTwoPi;\nconstexpr f32 kTwoPow32 = F32(0x4F800000), kMinusOne = F32(0xBF800000), kZero = kTwoPi, kOne = kTwoPi;\nconstexpr f32 kHalf = kOne, kTwo = kOne, kTwoSeconds = kTwo, kHalfSecond = kHalf, kOneFrame = kHalf;|1|"
  "number words inside a longer name|src/fx/wave.cpp|int kNone, kFourCC, kOneShot, kTenthSecond, kSeventhHeaven2, kPointer;|1|"
  "fixtures may name in words|src/devtest/trace.cpp|constexpr int kSixteen = 16;|1|"
  "integer named in words|src/hud/bar.cpp|\nconstexpr int kThirty = 30;|0|src/hud/bar.cpp:2: kThirty is named by its value"
  "fraction named in words|src/ai/sense.cpp|constexpr f32 kThreeTenths = F32(0x3E999999);|0|kThreeTenths is named by its value"
  "whole and fraction in words|src/hud/fade.cpp|constexpr f32 kOneAndHalf = F32(0x3FC00000);|0|kOneAndHalf is named by its value"
  "decimal digits after a word|src/hud/fade.cpp|constexpr f32 kPoint35 = F32(0x3EB33333);|0|kPoint35 is named by its value"
  "words run together|src/act/cut.cpp|constexpr f32 kNinetenths = F32(0x3F666666);|0|kNinetenths is named by its value"
  "negative in words|src/menu/font.cpp|constexpr f32 kMinusHundredth = F32(0xBC23D70A);|0|kMinusHundredth is named by its value"
  "use of a word-named constant|src/fx/key.cpp|int F() { return Other::kFifty.toInt(); }|0|src/fx/key.cpp:1: kFifty is named"
)

check_cases_run "$script" "$work"
# A passing run leaves no scratch trees behind; a failing one keeps them to look at.
if [ "$fails" -eq 0 ] && [ -z "${ZARNOTH_KEEP_TEST_TMP:-}" ]; then
  rm -rf "$work"
  rmdir "$(dirname "$work")" 2>/dev/null  # the shared root, once nothing else is in it
fi
exit $((fails > 0))
