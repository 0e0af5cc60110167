// The action id space: every id with its name and handler, from one list.
// X(id, name, handler); `none` marks the one id without a handler (ACT_NONE).
#pragma once
#include "battle/fighter/btl_mgr_chr.h"

// clang-format off
#define BTL_ACT_LIST(X) \
    X(0x000, ACT_NONE, none) \
    X(0x001, ACT_SCRIPT_POWER_UP, BtlAct_Action01) \
    X(0x002, ACT_SCRIPT_HOLD_A, BtlAct_Action02) \
    X(0x003, ACT_SCRIPT_HOLD_B, BtlAct_Action03) \
    X(0x004, ACT_SCRIPT_MOTION, BtlAct_Action04) \
    X(0x005, ACT_SCRIPT_DASH_0, BtlAct_Action05) \
    X(0x006, ACT_SCRIPT_DASH_1, BtlAct_Action05) \
    X(0x007, ACT_WAIT_0, BtlAct_WaitHandler) \
    X(0x008, ACT_WAIT_1, BtlAct_WaitHandler) \
    X(0x009, ACT_WAIT_2, BtlAct_WaitHandler) \
    X(0x00A, ACT_WAIT_3, BtlAct_WaitHandler) \
    X(0x00B, ACT_NEUTRAL, BtlAct_NeutralHandler) \
    X(0x00C, ACT_IDLE_ONCE, BtlAct_IdleOnceHandler) \
    X(0x00D, ACT_MOVE, BtlAct_MoveHandler) \
    X(0x00E, ACT_CLOSE_MOVE, BtlAct_CloseMoveHandler) \
    X(0x00F, ACT_DASH_MOVE, BtlAct_DashMoveHandler) \
    X(0x010, ACT_JUMP_START, BtlAct_JumpStartHandler) \
    X(0x011, ACT_JUMP_AIR, BtlAct_JumpAirHandler) \
    X(0x012, ACT_JUMP_START_B, BtlAct_JumpStartHandler) \
    X(0x013, ACT_JUMP_AIR_B, BtlAct_JumpAirHandler) \
    X(0x014, ACT_ASCEND, BtlAct_AscendHandler) \
    X(0x015, ACT_DESCEND, BtlAct_DescendHandler) \
    X(0x016, ACT_HOP, BtlAct_HopHandler) \
    X(0x017, ACT_FAST_ASCEND, BtlAct_FastAscendHandler) \
    X(0x018, ACT_FAST_DESCEND, BtlAct_FastDescendHandler) \
    X(0x019, ACT_HOMING_DASH, BtlAct_HomingDashHandler) \
    X(0x01A, ACT_SORVEL_DASH, BtlAct_SorvelDashHandler) \
    X(0x01B, ACT_STEP_0, BtlAct_StepHandler) \
    X(0x01C, ACT_STEP_1, BtlAct_StepHandler) \
    X(0x01D, ACT_STEP_2, BtlAct_StepHandler) \
    X(0x01E, ACT_STEP_IN_0, BtlAct_StepInHandler) \
    X(0x01F, ACT_STEP_IN_1, BtlAct_StepInHandler) \
    X(0x020, ACT_VANISH_STEP_0, BtlAct_VanishStepHandler) \
    X(0x021, ACT_VANISH_STEP_1, BtlAct_VanishStepHandler) \
    X(0x022, ACT_VANISH_STEP_2, BtlAct_VanishStepHandler) \
    X(0x023, ACT_VANISH_STEP_3, BtlAct_VanishStepHandler) \
    X(0x024, ACT_VANISH_BEHIND, BtlAct_VanishBehindHandler) \
    X(0x025, ACT_RECOVER_0, BtlAct_RecoverHandler) \
    X(0x026, ACT_RECOVER_1, BtlAct_RecoverHandler) \
    X(0x027, ACT_RECOVER_2, BtlAct_RecoverHandler) \
    X(0x028, ACT_RECOVER_3, BtlAct_RecoverHandler) \
    X(0x029, ACT_RECOVER_4, BtlAct_RecoverHandler) \
    X(0x02A, ACT_RECOVER_5, BtlAct_RecoverHandler) \
    X(0x02B, ACT_VANISH_ATTACK, BtlAct_VanishAttackHandler) \
    X(0x02C, ACT_VANISH_ATTACK_QUICK, BtlAct_VanishAttackQuickHandler) \
    X(0x02D, ACT_WARP_BEHIND_ATTACK, BtlAct_WarpBehindAttackHandler) \
    X(0x02E, ACT_WARP_AHEAD_ATTACK, BtlAct_WarpAheadAttackHandler) \
    X(0x02F, ACT_SLIDE_TO_ATTACK_0, BtlAct_SlideToAttackHandler) \
    X(0x030, ACT_SLIDE_TO_ATTACK_1, BtlAct_SlideToAttackHandler) \
    X(0x031, ACT_RUSH_TO_ATTACK, BtlAct_RushToAttackHandler) \
    X(0x032, ACT_HOP_BACK_ATTACK, BtlAct_HopBackAttackHandler) \
    X(0x033, ACT_CIRCLE_DASH, BtlAct_CircleDashHandler) \
    X(0x034, ACT_RUSH_DASH, BtlAct_RushDashHandler) \
    X(0x035, ACT_VANISH_DASH, BtlAct_VanishDashHandler) \
    X(0x036, ACT_SEARCH, BtlAct_SearchHandler) \
    X(0x037, ACT_CHARGE, BtlAct_ChargeHandler) \
    X(0x038, ACT_GUARD, BtlAct_GuardHandler) \
    X(0x039, ACT_39, BtlAct_Action39) \
    X(0x03A, ACT_3A, BtlAct_Action3A) \
    X(0x03B, ACT_3B, BtlAct_Action3B) \
    X(0x03C, ACT_3C, BtlAct_Action3C) \
    X(0x03D, ACT_3D, BtlAct_Action3D) \
    X(0x03E, ACT_3E, BtlAct_Action3E) \
    X(0x03F, ACT_3F, BtlAct_Action3F) \
    X(0x040, ACT_40, BtlAct_Action40) \
    X(0x041, ACT_41, BtlAct_Action41) \
    X(0x042, ACT_42, BtlAct_Action42) \
    X(0x043, ACT_43, BtlAct_Action43) \
    X(0x044, ACT_RUSH, BtlAct_RushHandler) \
    X(0x045, ACT_RUSH_AUTO, BtlAct_RushAutoHandler) \
    X(0x046, ACT_RUSH_RAPID, BtlAct_RushRapidHandler) \
    X(0x047, ACT_SMASH_CHARGE_0, BtlAct_SmashChargeHandler) \
    X(0x048, ACT_SMASH_CHARGE_1, BtlAct_SmashChargeHandler) \
    X(0x049, ACT_SMASH_CHARGE_2, BtlAct_SmashChargeHandler) \
    X(0x04A, ACT_SMASH_CHARGE_3, BtlAct_SmashChargeHandler) \
    X(0x04B, ACT_SMASH_CHARGE_4, BtlAct_SmashChargeHandler) \
    X(0x04C, ACT_SMASH_CHARGE_5, BtlAct_SmashChargeHandler) \
    X(0x04D, ACT_SMASH_FULL_0, BtlAct_SmashFullHandler) \
    X(0x04E, ACT_SMASH_FULL_1, BtlAct_SmashFullHandler) \
    X(0x04F, ACT_SMASH_FULL_2, BtlAct_SmashFullHandler) \
    X(0x050, ACT_SMASH_FULL_3, BtlAct_SmashFullHandler) \
    X(0x051, ACT_SMASH_FULL_4, BtlAct_SmashFullHandler) \
    X(0x052, ACT_SMASH_FULL_5, BtlAct_SmashFullHandler) \
    X(0x053, ACT_DASH_SMASH_0, BtlAct_DashSmashHandler) \
    X(0x054, ACT_DASH_SMASH_1, BtlAct_DashSmashHandler) \
    X(0x055, ACT_DASH_SMASH_2, BtlAct_DashSmashHandler) \
    X(0x056, ACT_DASH_SMASH_3, BtlAct_DashSmashHandler) \
    X(0x057, ACT_DASH_SMASH_4, BtlAct_DashSmashHandler) \
    X(0x058, ACT_FLYING_KICK, BtlAct_FlyingKickHandler) \
    X(0x059, ACT_LIFT_STRIKE, BtlAct_LiftStrikeHandler) \
    X(0x05A, ACT_SMASH_VANISH_0, BtlAct_SmashVanishHandler) \
    X(0x05B, ACT_SMASH_VANISH_1, BtlAct_SmashVanishHandler) \
    X(0x05C, ACT_SMASH_VANISH_2, BtlAct_SmashVanishHandler) \
    X(0x05D, ACT_SMASH_VANISH_3, BtlAct_SmashVanishHandler) \
    X(0x05E, ACT_RUSH_FINISH_0, BtlAct_RushFinishHandler) \
    X(0x05F, ACT_RUSH_FINISH_1, BtlAct_RushFinishHandler) \
    X(0x060, ACT_RUSH_FINISH_2, BtlAct_RushFinishHandler) \
    X(0x061, ACT_RUSH_FINISH_3, BtlAct_RushFinishHandler) \
    X(0x062, ACT_RUSH_FINISH_4, BtlAct_RushFinishHandler) \
    X(0x063, ACT_63, BtlAct_Action63) \
    X(0x064, ACT_RUSH_FINISH_5, BtlAct_RushFinishHandler) \
    X(0x065, ACT_RUSH_FINISH_6, BtlAct_RushFinishHandler) \
    X(0x066, ACT_RUSH_FINISH_7, BtlAct_RushFinishHandler) \
    X(0x067, ACT_67, BtlAct_Action67to69) \
    X(0x068, ACT_68, BtlAct_Action67to69) \
    X(0x069, ACT_69, BtlAct_Action67to69) \
    X(0x06A, ACT_6A, BtlAct_Action6A) \
    X(0x06B, ACT_6B, BtlAct_Action6Bto6F) \
    X(0x06C, ACT_6C, BtlAct_Action6Bto6F) \
    X(0x06D, ACT_6D, BtlAct_Action6Bto6F) \
    X(0x06E, ACT_6E, BtlAct_Action6Bto6F) \
    X(0x06F, ACT_6F, BtlAct_Action6Bto6F) \
    X(0x070, ACT_ATTACK_70, BtlAct_AttackHandler) \
    X(0x071, ACT_ATTACK_71, BtlAct_AttackHandler) \
    X(0x072, ACT_ATTACK_72, BtlAct_AttackHandler) \
    X(0x073, ACT_ATTACK_73, BtlAct_AttackHandler) \
    X(0x074, ACT_ATTACK_74, BtlAct_AttackHandler) \
    X(0x075, ACT_ATTACK_75, BtlAct_AttackHandler) \
    X(0x076, ACT_ATTACK_76, BtlAct_AttackHandler) \
    X(0x077, ACT_ATTACK_77, BtlAct_AttackHandler) \
    X(0x078, ACT_ATTACK_78, BtlAct_AttackHandler) \
    X(0x079, ACT_ATTACK_79, BtlAct_AttackHandler) \
    X(0x07A, ACT_ATTACK_7A, BtlAct_AttackHandler) \
    X(0x07B, ACT_ATTACK_7B, BtlAct_AttackHandler) \
    X(0x07C, ACT_ATTACK_7C, BtlAct_AttackHandler) \
    X(0x07D, ACT_ATTACK_7D, BtlAct_AttackHandler) \
    X(0x07E, ACT_ATTACK_7E, BtlAct_AttackHandler) \
    X(0x07F, ACT_ATTACK_7F, BtlAct_AttackHandler) \
    X(0x080, ACT_ATTACK_80, BtlAct_AttackHandler) \
    X(0x081, ACT_ATTACK_81, BtlAct_AttackHandler) \
    X(0x082, ACT_ATTACK_82, BtlAct_AttackHandler) \
    X(0x083, ACT_ATTACK_83, BtlAct_AttackHandler) \
    X(0x084, ACT_ATTACK_84, BtlAct_AttackHandler) \
    X(0x085, ACT_ATTACK_85, BtlAct_AttackHandler) \
    X(0x086, ACT_ATTACK_86, BtlAct_AttackHandler) \
    X(0x087, ACT_ATTACK_87, BtlAct_AttackHandler) \
    X(0x088, ACT_ATTACK_88, BtlAct_AttackHandler) \
    X(0x089, ACT_ATTACK_89, BtlAct_AttackHandler) \
    X(0x08A, ACT_ATTACK_8A, BtlAct_AttackHandler) \
    X(0x08B, ACT_ATTACK_8B, BtlAct_AttackHandler) \
    X(0x08C, ACT_ATTACK_8C, BtlAct_AttackHandler) \
    X(0x08D, ACT_ATTACK_8D, BtlAct_AttackHandler) \
    X(0x08E, ACT_ATTACK_8E, BtlAct_AttackHandler) \
    X(0x08F, ACT_ATTACK_8F, BtlAct_AttackHandler) \
    X(0x090, ACT_ATTACK_90, BtlAct_AttackHandler) \
    X(0x091, ACT_ATTACK_91, BtlAct_AttackHandler) \
    X(0x092, ACT_ATTACK_DASH_0, BtlAct_AttackDashHandler) \
    X(0x093, ACT_ATTACK_93, BtlAct_AttackHandler) \
    X(0x094, ACT_ATTACK_94, BtlAct_AttackHandler) \
    X(0x095, ACT_KI_VOLLEY, BtlAct_KiVolley95) \
    X(0x096, ACT_ATTACK_96, BtlAct_AttackHandler) \
    X(0x097, ACT_ATTACK_97, BtlAct_AttackHandler) \
    X(0x098, ACT_ATTACK_98, BtlAct_AttackHandler) \
    X(0x099, ACT_ATTACK_VOLLEY_DASH, BtlAct_AttackVolleyDashHandler) \
    X(0x09A, ACT_ATTACK_9A, BtlAct_AttackHandler) \
    X(0x09B, ACT_ATTACK_DASH_1, BtlAct_AttackDashHandler) \
    X(0x09C, ACT_ATTACK_9C, BtlAct_AttackHandler) \
    X(0x09D, ACT_ATTACK_9D, BtlAct_AttackHandler) \
    X(0x09E, ACT_ATTACK_9E, BtlAct_AttackHandler) \
    X(0x09F, ACT_ATTACK_9F, BtlAct_AttackHandler) \
    X(0x0A0, ACT_ATTACK_A0, BtlAct_AttackHandler) \
    X(0x0A1, ACT_ATTACK_A1, BtlAct_AttackHandler) \
    X(0x0A2, ACT_ATTACK_A2, BtlAct_AttackHandler) \
    X(0x0A3, ACT_ATTACK_A3, BtlAct_AttackHandler) \
    X(0x0A4, ACT_ATTACK_A4, BtlAct_AttackHandler) \
    X(0x0A5, ACT_ATTACK_A5, BtlAct_AttackHandler) \
    X(0x0A6, ACT_ATTACK_A6, BtlAct_AttackHandler) \
    X(0x0A7, ACT_ATTACK_A7, BtlAct_AttackHandler) \
    X(0x0A8, ACT_ATTACK_A8, BtlAct_AttackHandler) \
    X(0x0A9, ACT_ATTACK_A9, BtlAct_AttackHandler) \
    X(0x0AA, ACT_ATTACK_AA, BtlAct_AttackHandler) \
    X(0x0AB, ACT_ATTACK_DASH_2, BtlAct_AttackDashHandler) \
    X(0x0AC, ACT_ATTACK_AC, BtlAct_AttackHandler) \
    X(0x0AD, ACT_ATTACK_AD, BtlAct_AttackHandler) \
    X(0x0AE, ACT_KI_BLAST, BtlAct_KiBlastHandler) \
    X(0x0AF, ACT_CHARGED_KI_BLAST, BtlAct_ChargedKiBlastHandler) \
    X(0x0B0, ACT_DASH_KI_BLAST, BtlAct_DashKiBlastHandler) \
    X(0x0B1, ACT_DASH_CHARGED_KI_BLAST, BtlAct_DashChargedKiBlastHandler) \
    X(0x0B2, ACT_KI_BLAST_B2, BtlAct_KiBlastB2) \
    X(0x0B3, ACT_KI_BLAST_CHARGE_B3, BtlAct_KiBlastChargeB3) \
    X(0x0B4, ACT_GRAB_DASH_0, BtlAct_GrabDash) \
    X(0x0B5, ACT_GRAB_DASH_1, BtlAct_GrabDash) \
    X(0x0B6, ACT_GRAB_DASH_2, BtlAct_GrabDash) \
    X(0x0B7, ACT_THROW_0, BtlAct_Throw) \
    X(0x0B8, ACT_THROWN_0, BtlAct_Thrown) \
    X(0x0B9, ACT_THROW_1, BtlAct_Throw) \
    X(0x0BA, ACT_THROWN_1, BtlAct_Thrown) \
    X(0x0BB, ACT_SLAM_THROW, BtlAct_SlamThrow) \
    X(0x0BC, ACT_SLAM_THROWN, BtlAct_SlamThrown) \
    X(0x0BD, ACT_HIT_STAGGER_0, BtlAct_HitStaggerHandler) \
    X(0x0BE, ACT_DRAG_DOWN, BtlAct_DragDown) \
    X(0x0BF, ACT_DRAGGED_DOWN, BtlAct_DraggedDown) \
    X(0x0C0, ACT_HIT_STAGGER_1, BtlAct_HitStaggerHandler) \
    X(0x0C1, ACT_HIT_STAGGER_2, BtlAct_HitStaggerHandler) \
    X(0x0C2, ACT_HIT_STAGGER_3, BtlAct_HitStaggerHandler) \
    X(0x0C3, ACT_HIT_STAGGER_4, BtlAct_HitStaggerHandler) \
    X(0x0C4, ACT_HIT_STAGGER_5, BtlAct_HitStaggerHandler) \
    X(0x0C5, ACT_HIT_STAGGER_6, BtlAct_HitStaggerHandler) \
    X(0x0C6, ACT_HIT_STAGGER_7, BtlAct_HitStaggerHandler) \
    X(0x0C7, ACT_HIT_STAGGER_8, BtlAct_HitStaggerHandler) \
    X(0x0C8, ACT_HIT_STAGGER_9, BtlAct_HitStaggerHandler) \
    X(0x0C9, ACT_HIT_STAGGER_10, BtlAct_HitStaggerHandler) \
    X(0x0CA, ACT_HIT_STAGGER_11, BtlAct_HitStaggerHandler) \
    X(0x0CB, ACT_CB, BtlAct_ActionCBtoCC) \
    X(0x0CC, ACT_CC, BtlAct_ActionCBtoCC) \
    X(0x0CD, ACT_GROUND_BOUNCE, BtlAct_GroundBounceHandler) \
    X(0x0CE, ACT_LAUNCHED, BtlAct_LaunchedHandler) \
    X(0x0CF, ACT_CF, BtlAct_ActionCFtoD1) \
    X(0x0D0, ACT_D0, BtlAct_ActionCFtoD1) \
    X(0x0D1, ACT_D1, BtlAct_ActionCFtoD1) \
    X(0x0D2, ACT_D2, BtlAct_ActionD2) \
    X(0x0D3, ACT_STUN, BtlAct_StunHandler) \
    X(0x0D4, ACT_KNOCK_BACK, BtlAct_KnockBackHandler) \
    X(0x0D5, ACT_BLOW_AWAY_0, BtlAct_BlowAwayHandler) \
    X(0x0D6, ACT_BLOW_AWAY_1, BtlAct_BlowAwayHandler) \
    X(0x0D7, ACT_BLOW_RECOVER, BtlAct_BlowRecoverHandler) \
    X(0x0D8, ACT_LIE_DOWN, BtlAct_LieDownHandler) \
    X(0x0D9, ACT_FALL, BtlAct_FallHandler) \
    X(0x0DA, ACT_DOWN_0, BtlAct_DownHandler) \
    X(0x0DB, ACT_DOWN_1, BtlAct_DownHandler) \
    X(0x0DC, ACT_DOWN_2, BtlAct_DownHandler) \
    X(0x0DD, ACT_DOWN_3, BtlAct_DownHandler) \
    X(0x0DE, ACT_DOWN_4, BtlAct_DownHandler) \
    X(0x0DF, ACT_BLOW_AWAY_2, BtlAct_BlowAwayHandler) \
    X(0x0E0, ACT_AIR_STUN, BtlAct_AirStunHandler) \
    X(0x0E1, ACT_GET_UP_0, BtlAct_GetUpHandler) \
    X(0x0E2, ACT_GET_UP_1, BtlAct_GetUpHandler) \
    X(0x0E3, ACT_GET_UP_2, BtlAct_GetUpHandler) \
    X(0x0E4, ACT_GET_UP_3, BtlAct_GetUpHandler) \
    X(0x0E5, ACT_GET_UP_4, BtlAct_GetUpHandler) \
    X(0x0E6, ACT_E6, BtlAct_ActionE6) \
    X(0x0E7, ACT_E7, BtlAct_ActionE7) \
    X(0x0E8, ACT_E8, BtlAct_ActionE8E9) \
    X(0x0E9, ACT_E9, BtlAct_ActionE8E9) \
    X(0x0EA, ACT_EA, BtlAct_ActionEA) \
    X(0x0EB, ACT_EB, BtlAct_ActionEB) \
    X(0x0EC, ACT_TRANSFORM_A, BtlAct_TransformA) \
    X(0x0ED, ACT_TRANSFORM_B, BtlAct_TransformB) \
    X(0x0EE, ACT_TRANSFORM_C, BtlAct_TransformC) \
    X(0x0EF, ACT_TRANSFORM_D, BtlAct_TransformD) \
    X(0x0F0, ACT_TRANSFORM_E, BtlAct_TransformE) \
    X(0x0F1, ACT_FUSION_0, BtlAct_Fusion) \
    X(0x0F2, ACT_FUSION_1, BtlAct_Fusion) \
    X(0x0F3, ACT_SWITCH_LEAVE, BtlAct_SwitchLeave) \
    X(0x0F4, ACT_SWITCH_ARRIVE_WAIT, BtlAct_SwitchArriveWait) \
    X(0x0F5, ACT_SWITCH_ARRIVE_LAND, BtlAct_SwitchArriveLand) \
    X(0x0F6, ACT_KO_SWITCH_LOAD, BtlAct_KoSwitchLoad) \
    X(0x0F7, ACT_KO_SWITCH_ENTER_WAIT, BtlAct_KoSwitchEnterWait) \
    X(0x0F8, ACT_KO_SWITCH_FLY_IN, BtlAct_KoSwitchFlyIn) \
    X(0x0F9, ACT_ROUND_RESET, BtlAct_RoundReset) \
    X(0x0FA, ACT_CLASH_BLOWS, BtlAct_ClashBlowsHandler) \
    X(0x0FB, ACT_CLASH_VANISH, BtlAct_ClashVanishHandler) \
    X(0x0FC, ACT_CLASH_EXCHANGE, BtlAct_ClashExchangeHandler) \
    X(0x0FD, ACT_SKILL_BASIC_0, BtlAct_SkillBasic) \
    X(0x0FE, ACT_SKILL_BASIC_1, BtlAct_SkillBasic) \
    X(0x0FF, ACT_SKILL_TELEPORT_0, BtlAct_SkillTeleport) \
    X(0x100, ACT_SKILL_TELEPORT_1, BtlAct_SkillTeleport) \
    X(0x101, ACT_SKILL_INSTANT_0, BtlAct_SkillInstant) \
    X(0x102, ACT_SKILL_INSTANT_1, BtlAct_SkillInstant) \
    X(0x103, ACT_CHANGE_RANDOM_CHARA, BtlAct_ChangeRandomCharaHandler) \
    X(0x104, ACT_CLASH_LOST, BtlAct_ClashLostHandler) \
    X(0x105, ACT_ULTIMATE_START, BtlAct_UltimateStartHandler) \
    X(0x106, ACT_SUPER_BEAM_0, BtlAct_SuperBeamHandler) \
    X(0x107, ACT_SUPER_BEAM_1, BtlAct_SuperBeamHandler) \
    X(0x108, ACT_SUPER_BEAM_2, BtlAct_SuperBeamHandler) \
    X(0x109, ACT_SUPER_WARP_BEAM_0, BtlAct_SuperWarpBeamHandler) \
    X(0x10A, ACT_SUPER_WARP_BEAM_1, BtlAct_SuperWarpBeamHandler) \
    X(0x10B, ACT_SUPER_WARP_BEAM_2, BtlAct_SuperWarpBeamHandler) \
    X(0x10C, ACT_SUPER_LONG_BEAM_0, BtlAct_SuperLongBeamHandler) \
    X(0x10D, ACT_SUPER_LONG_BEAM_1, BtlAct_SuperLongBeamHandler) \
    X(0x10E, ACT_SUPER_LONG_BEAM_2, BtlAct_SuperLongBeamHandler) \
    X(0x10F, ACT_SUPER_CHARGE_0, BtlAct_SuperChargeHandler) \
    X(0x110, ACT_SUPER_CHARGE_1, BtlAct_SuperChargeHandler) \
    X(0x111, ACT_SUPER_CHARGE_2, BtlAct_SuperChargeHandler) \
    X(0x112, ACT_SUPER_REPEAT_0, BtlAct_SuperRepeatHandler) \
    X(0x113, ACT_SUPER_REPEAT_1, BtlAct_SuperRepeatHandler) \
    X(0x114, ACT_SUPER_REPEAT_2, BtlAct_SuperRepeatHandler) \
    X(0x115, ACT_SUPER_QUICK_BEAM_0, BtlAct_SuperQuickBeamHandler) \
    X(0x116, ACT_SUPER_QUICK_BEAM_1, BtlAct_SuperQuickBeamHandler) \
    X(0x117, ACT_SUPER_QUICK_BEAM_2, BtlAct_SuperQuickBeamHandler) \
    X(0x118, ACT_SUPER_QUICK_LONG_BEAM_0, BtlAct_SuperQuickLongBeamHandler) \
    X(0x119, ACT_SUPER_QUICK_LONG_BEAM_1, BtlAct_SuperQuickLongBeamHandler) \
    X(0x11A, ACT_SUPER_QUICK_LONG_BEAM_2, BtlAct_SuperQuickLongBeamHandler) \
    X(0x11B, ACT_SUPER_RUSH_DASH_0, BtlAct_SuperRushDashHandler) \
    X(0x11C, ACT_SUPER_RUSH_DASH_1, BtlAct_SuperRushDashHandler) \
    X(0x11D, ACT_SUPER_RUSH_DASH_2, BtlAct_SuperRushDashHandler) \
    X(0x11E, ACT_SUPER_RUSH_DASH_3, BtlAct_SuperRushDashHandler) \
    X(0x11F, ACT_SUPER_RUSH_DASH_4, BtlAct_SuperRushDashHandler) \
    X(0x120, ACT_SUPER_RUSH_DASH_5, BtlAct_SuperRushDashHandler) \
    X(0x121, ACT_SUPER_RUSH_STRIKE_0, BtlAct_SuperRushStrikeHandler) \
    X(0x122, ACT_SUPER_RUSH_STRIKE_1, BtlAct_SuperRushStrikeHandler) \
    X(0x123, ACT_SUPER_RUSH_STRIKE_2, BtlAct_SuperRushStrikeHandler) \
    X(0x124, ACT_SUPER_RUSH_FLY_0, BtlAct_SuperRushFlyHandler) \
    X(0x125, ACT_SUPER_RUSH_FLY_1, BtlAct_SuperRushFlyHandler) \
    X(0x126, ACT_SUPER_RUSH_FLY_2, BtlAct_SuperRushFlyHandler) \
    X(0x127, ACT_SUPER_RUSH_FOLLOW_0, BtlAct_SuperRushFollowHandler) \
    X(0x128, ACT_SUPER_RUSH_FOLLOW_1, BtlAct_SuperRushFollowHandler) \
    X(0x129, ACT_SUPER_RUSH_FOLLOW_2, BtlAct_SuperRushFollowHandler) \
    X(0x12A, ACT_SUPER_RUSH_FINISH_0, BtlAct_SuperRushFinishHandler) \
    X(0x12B, ACT_SUPER_RUSH_FINISH_1, BtlAct_SuperRushFinishHandler) \
    X(0x12C, ACT_SUPER_RUSH_FINISH_2, BtlAct_SuperRushFinishHandler) \
    X(0x12D, ACT_SUPER_RUSH_SEQUENCE_0, BtlAct_SuperRushSequenceHandler) \
    X(0x12E, ACT_SUPER_RUSH_SEQUENCE_1, BtlAct_SuperRushSequenceHandler) \
    X(0x12F, ACT_SUPER_RUSH_SEQUENCE_2, BtlAct_SuperRushSequenceHandler) \
    X(0x130, ACT_CLASH_STRUGGLE_0, BtlAct_ClashStruggleHandler) \
    X(0x131, ACT_CLASH_STRUGGLE_1, BtlAct_ClashStruggleHandler) \
    X(0x132, ACT_CLASH_STRUGGLE_2, BtlAct_ClashStruggleHandler) \
    X(0x133, ACT_SUPER_RUSH_CAUGHT_0, BtlAct_SuperRushCaughtHandler) \
    X(0x134, ACT_SUPER_RUSH_CAUGHT_1, BtlAct_SuperRushCaughtHandler) \
    X(0x135, ACT_SUPER_RUSH_CAUGHT_2, BtlAct_SuperRushCaughtHandler) \
    X(0x136, ACT_SUPER_LAUNCHED_UP_0, BtlAct_SuperLaunchedUpHandler) \
    X(0x137, ACT_SUPER_LAUNCHED_UP_1, BtlAct_SuperLaunchedUpHandler) \
    X(0x138, ACT_SUPER_LAUNCHED_UP_2, BtlAct_SuperLaunchedUpHandler) \
    X(0x139, ACT_SUPER_RUSH_SEQUENCE_3, BtlAct_SuperRushSequenceHandler) \
    X(0x13A, ACT_SUPER_RUSH_SEQUENCE_4, BtlAct_SuperRushSequenceHandler) \
    X(0x13B, ACT_SUPER_RUSH_SEQUENCE_5, BtlAct_SuperRushSequenceHandler)
// clang-format on

enum BtlActId : int {
// Each row becomes `name = id,`, so X(0x00B, ACT_NEUTRAL, ...) yields `ACT_NEUTRAL = 0x00B,`. The
// handler argument is dropped, which is why the enum can stand above the handler declarations and
// why the word `none` needs no meaning here. Values are explicit, so moving a row does not
// renumber anything, but two rows with the same id would still compile as two names for one value.
#define BTL_ACT_ENUM(id, name, fn) name = id,
    // The fixed `int` base matters beyond this list: kActQueueEnd casts -1, and BtlAct_Id casts
    // any int, to a type whose named values run from 0 to 0x13B. With `int` underneath, such
    // values are well defined even though no enumerator matches them.
    BTL_ACT_LIST(BTL_ACT_ENUM)
#undef BTL_ACT_ENUM
};

// Ends a queue list short of its three entries.
constexpr BtlActId kActQueueEnd = static_cast<BtlActId>(-1);
// An id computed at run time (a table entry, another module's answer).
constexpr BtlActId BtlAct_Id(int id) { return static_cast<BtlActId>(id); }
// Id i of a numbered run of ids: `first` plus i.
constexpr BtlActId BtlAct_Nth(BtlActId first, int i) { return static_cast<BtlActId>(static_cast<int>(first) + i); }

// Equals 0x13B + 1, because the ids start at 0 and have no gaps. The number is written out and not
// derived from BTL_ACT_LIST, so a row added at the end must raise both this and kBtlActLast. It
// sizes gBtlActHandlers and is an exclusive bound: 315 is a usable index, 316 is not.
constexpr int kBtlActCount = 316;
// Inclusive bound, the id of ACT_SUPER_RUSH_SEQUENCE_5 and always kBtlActCount - 1 (0x13B is 315).
// Compare with `<=` here and with `<` against the count; mixing them up loses the last id or reads
// one entry past the table.
constexpr int kBtlActLast = 0x13B;

// Phases of a handler call: enter, run (every frame), decide (every frame, before the forced rules)
// and exit.
enum : int { kActEnter = 0, kActRun = 1, kActDecide = 2, kActExit = 3 };

using BtlActHandler = void (*)(BtlChar *chr, int phase);

// Fixed data: entry 0 (ACT_NONE) is null.
extern const BtlActHandler gBtlActHandlers[kBtlActCount];
// The id's name, or null for an id outside 0..0x13B.
const char *BtlAct_GetName(int id);
// The id's handler; null for ACT_NONE and for ids outside 0..0x13B (they never index the table).
BtlActHandler BtlAct_GetHandler(int id);

// The handlers, one per run of ids; a handler tells its ids apart itself.
void BtlAct_Action01(BtlChar *chr, int phase);
// Like the others below, this must keep the exact BtlActHandler signature, since its address has
// to fit a table of that type. The return type is void, so a caller learns nothing from the call
// itself; any outcome has to be left in the fighter or in other state.
void BtlAct_Action02(BtlChar *chr, int phase);
void BtlAct_Action03(BtlChar *chr, int phase);
void BtlAct_Action04(BtlChar *chr, int phase);
// Shared by 0x005 and 0x006, so the digits in the name match just the first of its two ids. The
// four script handlers before it have one id each.
void BtlAct_Action05(BtlChar *chr, int phase);
// Four ids in a row, 0x007 to 0x00A, so BtlAct_Nth(ACT_WAIT_0, i) is valid for i from 0 to 3.
// Nothing checks i: 4 gives 0x00B, which is ACT_NEUTRAL and runs a different handler.
void BtlAct_WaitHandler(BtlChar *chr, int phase);
void BtlAct_NeutralHandler(BtlChar *chr, int phase);
void BtlAct_IdleOnceHandler(BtlChar *chr, int phase);
void BtlAct_MoveHandler(BtlChar *chr, int phase);
void BtlAct_CloseMoveHandler(BtlChar *chr, int phase);
void BtlAct_DashMoveHandler(BtlChar *chr, int phase);
// Takes 0x010 and 0x012, not two neighbouring ids. The jump ids alternate start, air, start, air,
// so the B variant is two above the first and BtlAct_Nth(ACT_JUMP_START, 1) would land on
// ACT_JUMP_AIR.
void BtlAct_JumpStartHandler(BtlChar *chr, int phase);
// Takes 0x011 and 0x013. Each air id is its start id plus one (0x010 to 0x011, 0x012 to 0x013),
// which keeps the variant when going from one to the other.
void BtlAct_JumpAirHandler(BtlChar *chr, int phase);
void BtlAct_AscendHandler(BtlChar *chr, int phase);
void BtlAct_DescendHandler(BtlChar *chr, int phase);
void BtlAct_HopHandler(BtlChar *chr, int phase);
void BtlAct_FastAscendHandler(BtlChar *chr, int phase);
void BtlAct_FastDescendHandler(BtlChar *chr, int phase);
void BtlAct_HomingDashHandler(BtlChar *chr, int phase);
void BtlAct_SorvelDashHandler(BtlChar *chr, int phase);
// Ids 0x01B to 0x01D, three variants. The step-in ids follow directly at 0x01E, so an index of 3
// from ACT_STEP_0 crosses into BtlAct_StepInHandler.
void BtlAct_StepHandler(BtlChar *chr, int phase);
// Two ids, 0x01E and 0x01F, one fewer than the plain steps. An index of 2 carried over from those
// would give 0x020, ACT_VANISH_STEP_0.
void BtlAct_StepInHandler(BtlChar *chr, int phase);
// Four ids, 0x020 to 0x023. The id after them, 0x024, is ACT_VANISH_BEHIND and has a handler of
// its own, so a range test for this group has to stop at 0x023.
void BtlAct_VanishStepHandler(BtlChar *chr, int phase);
void BtlAct_VanishBehindHandler(BtlChar *chr, int phase);
// Six consecutive ids, 0x025 to 0x02A; the variant number is the id minus 0x025, so 0x028 is
// variant 3.
void BtlAct_RecoverHandler(BtlChar *chr, int phase);
void BtlAct_VanishAttackHandler(BtlChar *chr, int phase);
void BtlAct_VanishAttackQuickHandler(BtlChar *chr, int phase);
void BtlAct_WarpBehindAttackHandler(BtlChar *chr, int phase);
void BtlAct_WarpAheadAttackHandler(BtlChar *chr, int phase);
// Both 0x02F and 0x030 come here. The hex carry hides that they are neighbours:
// ACT_SLIDE_TO_ATTACK_0 plus one is ACT_SLIDE_TO_ATTACK_1.
void BtlAct_SlideToAttackHandler(BtlChar *chr, int phase);
void BtlAct_RushToAttackHandler(BtlChar *chr, int phase);
void BtlAct_HopBackAttackHandler(BtlChar *chr, int phase);
void BtlAct_CircleDashHandler(BtlChar *chr, int phase);
void BtlAct_RushDashHandler(BtlChar *chr, int phase);
void BtlAct_VanishDashHandler(BtlChar *chr, int phase);
void BtlAct_SearchHandler(BtlChar *chr, int phase);
void BtlAct_ChargeHandler(BtlChar *chr, int phase);
void BtlAct_GuardHandler(BtlChar *chr, int phase);
// From here to BtlAct_Action43 the suffix is the id in hex, and the eleven ids 0x039 to 0x043 have
// one handler each. The sequence runs 39, 3A ... 3F, 40, so Action40 is the eighth of them, not
// the second.
void BtlAct_Action39(BtlChar *chr, int phase);
void BtlAct_Action3A(BtlChar *chr, int phase);
void BtlAct_Action3B(BtlChar *chr, int phase);
void BtlAct_Action3C(BtlChar *chr, int phase);
void BtlAct_Action3D(BtlChar *chr, int phase);
void BtlAct_Action3E(BtlChar *chr, int phase);
void BtlAct_Action3F(BtlChar *chr, int phase);
void BtlAct_Action40(BtlChar *chr, int phase);
void BtlAct_Action41(BtlChar *chr, int phase);
void BtlAct_Action42(BtlChar *chr, int phase);
void BtlAct_Action43(BtlChar *chr, int phase);
// The three rush ids 0x044, 0x045 and 0x046 go to three separate handlers, unlike the numbered
// groups after them, so a change to one of these does not reach the other two through the table.
void BtlAct_RushHandler(BtlChar *chr, int phase);
void BtlAct_RushAutoHandler(BtlChar *chr, int phase);
void BtlAct_RushRapidHandler(BtlChar *chr, int phase);
// Six ids, 0x047 to 0x04C. The full-smash ids repeat the same six variants directly after, so
// adding 6 keeps the variant number: 0x049 (variant 2) plus 6 is 0x04F, ACT_SMASH_FULL_2.
void BtlAct_SmashChargeHandler(BtlChar *chr, int phase);
// Six ids, 0x04D to 0x052, each 6 above the charge id with the same number. Inserting an id in
// either group would break that fixed distance.
void BtlAct_SmashFullHandler(BtlChar *chr, int phase);
// Five ids, 0x053 to 0x057, while the charge and full groups have six. Variant 5 of those has no
// counterpart here: 0x053 + 5 is 0x058, ACT_FLYING_KICK.
void BtlAct_DashSmashHandler(BtlChar *chr, int phase);
void BtlAct_FlyingKickHandler(BtlChar *chr, int phase);
void BtlAct_LiftStrikeHandler(BtlChar *chr, int phase);
// Ids 0x05A to 0x05D, four variants, ending right before the rush finishes at 0x05E.
void BtlAct_SmashVanishHandler(BtlChar *chr, int phase);
// Eight ids with a hole: 0x05E to 0x062, then 0x064 to 0x066. ACT_63 sits between and has its own
// handler, so the number in the name is the id minus 0x05E just for 0 to 4, and minus 0x05F for 5
// to 7. BtlAct_Nth(ACT_RUSH_FINISH_0, 5) gives ACT_63, not ACT_RUSH_FINISH_5.
void BtlAct_RushFinishHandler(BtlChar *chr, int phase);
// Handles the single id that splits the rush finishes. A range test from 0x05E to 0x066 for those
// would wrongly take in this one.
void BtlAct_Action63(BtlChar *chr, int phase);
// Covers both ends of the range in its name, 0x067, 0x068 and 0x069, directly after the last rush
// finish at 0x066.
void BtlAct_Action67to69(BtlChar *chr, int phase);
void BtlAct_Action6A(BtlChar *chr, int phase);
// Five ids, 0x06B to 0x06F, both ends included. 0x06A just below has a separate handler, and 0x070
// just above starts the attacks.
void BtlAct_Action6Bto6F(BtlChar *chr, int phase);
// Widest group in the list: ids between 0x070 and 0x0AD except 0x092, 0x095, 0x099, 0x09B and
// 0x0AB, which leaves 57 of 62. Those five go to the next three handlers, so a plain range test is
// not the same as asking whether an id has this handler; comparing the result of BtlAct_GetHandler
// is. The names carry the hex id, not a counter.
void BtlAct_AttackHandler(BtlChar *chr, int phase);
// Three scattered ids inside the attack range: 0x092, 0x09B and 0x0AB. Their names count 0, 1, 2
// but the gaps are 9 and 16, so BtlAct_Nth cannot step between them; ACT_ATTACK_DASH_0 plus one is
// ACT_ATTACK_93.
void BtlAct_AttackDashHandler(BtlChar *chr, int phase);
// Only 0x095 maps here, and the name ends in that id. Its neighbours 0x094 and 0x096 are ordinary
// attacks.
void BtlAct_KiVolley95(BtlChar *chr, int phase);
// Takes the single id 0x099, apart from the three dash ids of BtlAct_AttackDashHandler although it
// lies between two of them.
void BtlAct_AttackVolleyDashHandler(BtlChar *chr, int phase);
// First of six ids, 0x0AE to 0x0B3, that have a handler each. They follow straight after the last
// attack id, 0x0AD, and so fall outside that range.
void BtlAct_KiBlastHandler(BtlChar *chr, int phase);
void BtlAct_ChargedKiBlastHandler(BtlChar *chr, int phase);
void BtlAct_DashKiBlastHandler(BtlChar *chr, int phase);
void BtlAct_DashChargedKiBlastHandler(BtlChar *chr, int phase);
void BtlAct_KiBlastB2(BtlChar *chr, int phase);
void BtlAct_KiBlastChargeB3(BtlChar *chr, int phase);
// Ids 0x0B4 to 0x0B6. The three dashes do not pair one to one with throws: just two ids belong to
// BtlAct_Throw, starting at 0x0B7.
void BtlAct_GrabDash(BtlChar *chr, int phase);
// Serves 0x0B7 and 0x0B9. Throw and thrown ids alternate, so the second throw is two above the
// first and each throw's matching thrown id is one above it.
void BtlAct_Throw(BtlChar *chr, int phase);
// Serves 0x0B8 and 0x0BA, each its throw id plus one: ACT_THROW_1 at 0x0B9 goes with ACT_THROWN_1
// at 0x0BA.
void BtlAct_Thrown(BtlChar *chr, int phase);
// The same pairing holds for the slam, with 0x0BB here and 0x0BC for BtlAct_SlamThrown, but
// through separate single-id handlers.
void BtlAct_SlamThrow(BtlChar *chr, int phase);
void BtlAct_SlamThrown(BtlChar *chr, int phase);
// Twelve ids in two pieces: 0x0BD alone, then 0x0C0 to 0x0CA. The drag-down pair takes 0x0BE and
// 0x0BF in between, so numbers 1 to 11 are the id minus 0x0BF (0x0C4 is number 5) while number 0
// does not fit that formula. BtlAct_Nth(ACT_HIT_STAGGER_0, 1) gives ACT_DRAG_DOWN.
void BtlAct_HitStaggerHandler(BtlChar *chr, int phase);
// Id 0x0BE, with its partner ACT_DRAGGED_DOWN at 0x0BF. Both lie inside the span of the stagger
// ids without being staggers, which matters to any test written as 0x0BD to 0x0CA.
void BtlAct_DragDown(BtlChar *chr, int phase);
void BtlAct_DraggedDown(BtlChar *chr, int phase);
// Two ids, 0x0CB and 0x0CC, right behind the last stagger id 0x0CA.
void BtlAct_ActionCBtoCC(BtlChar *chr, int phase);
void BtlAct_GroundBounceHandler(BtlChar *chr, int phase);
void BtlAct_LaunchedHandler(BtlChar *chr, int phase);
// Three ids, 0x0CF, 0x0D0 and 0x0D1; 0x0D2 already belongs to BtlAct_ActionD2.
void BtlAct_ActionCFtoD1(BtlChar *chr, int phase);
void BtlAct_ActionD2(BtlChar *chr, int phase);
void BtlAct_StunHandler(BtlChar *chr, int phase);
void BtlAct_KnockBackHandler(BtlChar *chr, int phase);
// Serves 0x0D5, 0x0D6 and, well apart from them, 0x0DF. Index 2 from ACT_BLOW_AWAY_0 gives 0x0D7,
// ACT_BLOW_RECOVER, so the third variant has to be named directly. A check for this group needs
// all three ids or a comparison of handlers.
void BtlAct_BlowAwayHandler(BtlChar *chr, int phase);
void BtlAct_BlowRecoverHandler(BtlChar *chr, int phase);
void BtlAct_LieDownHandler(BtlChar *chr, int phase);
void BtlAct_FallHandler(BtlChar *chr, int phase);
// Five ids, 0x0DA to 0x0DE. ACT_BLOW_AWAY_2 comes next at 0x0DF, so running one past the end turns
// a down id into a blow-away id.
void BtlAct_DownHandler(BtlChar *chr, int phase);
void BtlAct_AirStunHandler(BtlChar *chr, int phase);
// Five ids, 0x0E1 to 0x0E5, numbered like the down ids and each 7 above its counterpart:
// ACT_DOWN_3 at 0x0DD plus 7 is ACT_GET_UP_3 at 0x0E4.
void BtlAct_GetUpHandler(BtlChar *chr, int phase);
void BtlAct_ActionE6(BtlChar *chr, int phase);
void BtlAct_ActionE7(BtlChar *chr, int phase);
// Shared by 0x0E8 and 0x0E9, while the ids on both sides, 0x0E7 and 0x0EA, have one handler each.
void BtlAct_ActionE8E9(BtlChar *chr, int phase);
void BtlAct_ActionEA(BtlChar *chr, int phase);
void BtlAct_ActionEB(BtlChar *chr, int phase);
// The letters A to E are five separate handlers for 0x0EC to 0x0F0, not variants of one, so each
// is reached through its own table entry.
void BtlAct_TransformA(BtlChar *chr, int phase);
void BtlAct_TransformB(BtlChar *chr, int phase);
void BtlAct_TransformC(BtlChar *chr, int phase);
void BtlAct_TransformD(BtlChar *chr, int phase);
void BtlAct_TransformE(BtlChar *chr, int phase);
// Both 0x0F1 and 0x0F2 lead here, directly after the last transform id.
void BtlAct_Fusion(BtlChar *chr, int phase);
// Starts seven ids, 0x0F3 to 0x0F9, with a handler each: three for the switch, three for the KO
// switch, then the round reset.
void BtlAct_SwitchLeave(BtlChar *chr, int phase);
void BtlAct_SwitchArriveWait(BtlChar *chr, int phase);
void BtlAct_SwitchArriveLand(BtlChar *chr, int phase);
void BtlAct_KoSwitchLoad(BtlChar *chr, int phase);
void BtlAct_KoSwitchEnterWait(BtlChar *chr, int phase);
void BtlAct_KoSwitchFlyIn(BtlChar *chr, int phase);
void BtlAct_RoundReset(BtlChar *chr, int phase);
void BtlAct_ClashBlowsHandler(BtlChar *chr, int phase);
void BtlAct_ClashVanishHandler(BtlChar *chr, int phase);
void BtlAct_ClashExchangeHandler(BtlChar *chr, int phase);
// Ids 0x0FD and 0x0FE. The three skill groups have two ids each, so adding 2 moves to the next
// group with the same number: 0x0FE to 0x100 is ACT_SKILL_TELEPORT_1.
void BtlAct_SkillBasic(BtlChar *chr, int phase);
// Its two ids are 0x0FF and 0x100, where the id space outgrows one byte. Stored in 8 bits,
// ACT_SKILL_TELEPORT_1 would turn into 0, which is ACT_NONE and has no handler.
void BtlAct_SkillTeleport(BtlChar *chr, int phase);
void BtlAct_SkillInstant(BtlChar *chr, int phase);
void BtlAct_ChangeRandomCharaHandler(BtlChar *chr, int phase);
void BtlAct_ClashLostHandler(BtlChar *chr, int phase);
void BtlAct_UltimateStartHandler(BtlChar *chr, int phase);
// From 0x106 to 0x11A, seven handlers have three consecutive ids each, so (id - 0x106) % 3 is the
// number in the name and (id - 0x106) / 3 the group. For 0x10D that is 7: group 2, number 1,
// ACT_SUPER_LONG_BEAM_1.
void BtlAct_SuperBeamHandler(BtlChar *chr, int phase);
void BtlAct_SuperWarpBeamHandler(BtlChar *chr, int phase);
void BtlAct_SuperLongBeamHandler(BtlChar *chr, int phase);
void BtlAct_SuperChargeHandler(BtlChar *chr, int phase);
void BtlAct_SuperRepeatHandler(BtlChar *chr, int phase);
void BtlAct_SuperQuickBeamHandler(BtlChar *chr, int phase);
void BtlAct_SuperQuickLongBeamHandler(BtlChar *chr, int phase);
// Six ids, 0x11B to 0x120, twice the width of the groups around it. Dividing by three therefore no
// longer gives one group per handler from here on, though the following groups still start at
// multiples of three from 0x106.
void BtlAct_SuperRushDashHandler(BtlChar *chr, int phase);
// Back to three ids, 0x121 to 0x123. The fly, follow and finish groups come after at steps of 3,
// so 0x122 plus 3 is 0x125, ACT_SUPER_RUSH_FLY_1.
void BtlAct_SuperRushStrikeHandler(BtlChar *chr, int phase);
void BtlAct_SuperRushFlyHandler(BtlChar *chr, int phase);
void BtlAct_SuperRushFollowHandler(BtlChar *chr, int phase);
void BtlAct_SuperRushFinishHandler(BtlChar *chr, int phase);
// Six ids in two halves, 0x12D to 0x12F and 0x139 to 0x13B, with nine ids of other handlers
// between. Numbers 0 to 2 are the id minus 0x12D and 3 to 5 the id minus 0x136.
// BtlAct_Nth(ACT_SUPER_RUSH_SEQUENCE_0, 3) gives ACT_CLASH_STRUGGLE_0.
void BtlAct_SuperRushSequenceHandler(BtlChar *chr, int phase);
// Ids 0x130 to 0x132, which sit between the two halves of the rush sequences and so must be
// excluded from any range that spans them.
void BtlAct_ClashStruggleHandler(BtlChar *chr, int phase);
void BtlAct_SuperRushCaughtHandler(BtlChar *chr, int phase);
// Ids 0x136 to 0x138. They are not the end of the id space even though this is the last
// declaration: the second half of the rush sequences follows at 0x139 and runs to kBtlActLast.
void BtlAct_SuperLaunchedUpHandler(BtlChar *chr, int phase);
