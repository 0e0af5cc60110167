// The tag-team room of this machine's online session (the coordinator or peer room it joined), as
// the room interface (tag_team_net.h) asks it whenever no offline room is open. Each answer is the
// room interface's call of the same name for that room; while there is no session every answer
// is that of no room (phase 0, no seats, nothing sent). Test programs stand in for this layer with
// a room of their own.
#pragma once

int TagSession_Phase();
int TagSession_Count();
int TagSession_Capacity();
int TagSession_Seat();
int TagSession_Host();
int TagSession_Humans();
int TagSession_Team(int seat);
int TagSession_TeamIndex(int seat);
int TagSession_TeamCount(int team);
int TagSession_CPU(int seat);
int TagSession_Difficulty(int seat);
int TagSession_PlayerCostume(int seat);
int TagSession_Confirmed(int seat);
int TagSession_PlayerChara(int seat);
const char *TagSession_PlayerName(int seat);
int TagSession_Stage();
int TagSession_Bgm();
unsigned TagSession_Seed();
int TagSession_Time();
unsigned TagSession_BattleRules();
int TagSession_ResultChoice();
int TagSession_FreeForAll();
int TagSession_RulesV2();
int TagSession_Network();
int TagSession_LocalBattle();
int TagSession_AllLoaded();
int TagSession_AllArmed();
int TagSession_AllEnded();
int TagSession_CanStart();
int TagSession_DraftSeat();
int TagSession_DraftPending();
int TagSession_Ping();
const char *TagSession_Code();
const char *TagSession_Error();
int TagSession_OfflineMode();
int TagSession_OfflineTraining();
int TagSession_OfflineCustom();
int TagSession_OfflineHerbs();
int TagSession_Option(const char *key, int fallback);
unsigned TagSession_ActorCombat(int seat);
int TagSession_ActorHealth(int seat, int rule[5]);
int TagSession_PlayerItems(int seat, unsigned short ids[8]);

void TagSession_Command(int command, int a, int b);
void TagSession_Arena(int stage, int music, int publish);
void TagSession_ChoiceItems(int chara, int costume, const unsigned short *items);
int TagSession_WithdrawSeat(int seat);
int TagSession_CancelSelect();
int TagSession_Reselect();
void TagSession_Close();
