// The input predicate space: ids 1..115 that the action decisions, the fighter camera, the
// defence timers and the tag layer ask instead of reading pad bits. X(id, name); P<id> where only
// the test itself is known.
#pragma once

// clang-format off
#define BTL_PRED_LIST(X) \
    X(1, P001) \
    X(2, StickReleased) \
    X(3, P003) \
    X(4, StickTurned) \
    X(5, P005) \
    X(6, P006) \
    X(7, P007) \
    X(8, P008) \
    X(9, P009) \
    X(10, P010) \
    X(11, P011) \
    X(12, P012) \
    X(13, P013) \
    X(14, P014) \
    X(15, P015) \
    X(16, P016) \
    X(17, P017) \
    X(18, P018) \
    X(19, ChargeHeld) \
    X(20, P020) \
    X(21, P021) \
    X(22, P022) \
    X(23, P023) \
    X(24, P024) \
    X(25, P025) \
    X(26, P026) \
    X(27, P027) \
    X(28, P028) \
    X(29, P029) \
    X(30, P030) \
    X(31, P031) \
    X(32, P032) \
    X(33, P033) \
    X(34, Button1Held) \
    X(35, P035) \
    X(36, GuardHigh) \
    X(37, GuardLow) \
    X(38, P038) \
    X(39, P039) \
    X(40, P040) \
    X(41, P041) \
    X(42, Button2Pressed) \
    X(43, P043) \
    X(44, Button1NewlyHeld) \
    X(45, P045) \
    X(46, P046) \
    X(47, P047) \
    X(48, P048) \
    X(49, P049) \
    X(50, P050) \
    X(51, P051) \
    X(52, Button8Tapped) \
    X(53, P053) \
    X(54, P054) \
    X(55, P055) \
    X(56, P056) \
    X(57, P057) \
    X(58, P058) \
    X(59, P059) \
    X(60, P060) \
    X(61, P061) \
    X(62, P062) \
    X(63, Button8Up) \
    X(64, Button8Pressed) \
    X(65, Button8NotHeld) \
    X(66, P066) \
    X(67, Button4Up) \
    X(68, P068) \
    X(69, P069) \
    X(70, P070) \
    X(71, P071) \
    X(72, P072) \
    X(73, P073) \
    X(74, P074) \
    X(75, P075) \
    X(76, P076) \
    X(77, P077) \
    X(78, P078) \
    X(79, ClashPress) \
    X(80, StrugglePress) \
    X(81, P081) \
    X(82, P082) \
    X(83, P083) \
    X(84, P084) \
    X(85, P085) \
    X(86, P086) \
    X(87, P087) \
    X(88, P088) \
    X(89, P089) \
    X(90, P090) \
    X(91, P091) \
    X(92, P092) \
    X(93, P093) \
    X(94, P094) \
    X(95, P095) \
    X(96, P096) \
    X(97, P097) \
    X(98, P098) \
    X(99, TransformDefault) \
    X(100, Transform0) \
    X(101, Transform1) \
    X(102, Transform2) \
    X(103, Transform3) \
    X(104, Fusion0) \
    X(105, Fusion1) \
    X(106, Fusion2) \
    X(107, SwitchMember) \
    X(108, Technique2) \
    X(109, Technique3) \
    X(110, Technique4) \
    X(111, TechButton) \
    X(112, P112) \
    X(113, Skill0) \
    X(114, Skill1) \
    X(115, Taunt)
// clang-format on

enum class BtlPred : int {
    None = 0,  // never true; asking it only leaves the call's mark
#define BTL_PRED_ENUM(id, name) name = id,
    BTL_PRED_LIST(BTL_PRED_ENUM)
#undef BTL_PRED_ENUM
};
constexpr int kBtlPredLast = 115;

// Predicate i of a numbered run (an attack record's input kind, a technique slot): `first` plus i.
constexpr BtlPred BtlPred_Nth(BtlPred first, int i) { return static_cast<BtlPred>(static_cast<int>(first) + i); }
constexpr int BtlPred_Num(BtlPred p) { return static_cast<int>(p); }
