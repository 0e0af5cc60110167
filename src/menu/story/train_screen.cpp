// The lesson menu: top menu (free training or lessons), classes, the class's lessons, the tutor's
// introduction, the pages, the clear screen, and the hand-over to a lesson battle.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/story/training.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Runs the lesson menu as one blocking frame loop: Train_Run builds the state behind gTrain, loops
// until the fade-out has ended, then frees everything and returns a result code. The level field
// is a state machine that Train_Input steps from top menu to classes, lesson list, tutor's
// introduction, pages and clear screen, with cancel leading back from the menus and pages. Nearly
// every function reads gTrain through T(), so Train_Init must have succeeded first. Hand-over
// words outside that block keep the cursors and the reason for leaving, and the first Train_Update
// of the next opening uses them to pick its starting level.
GamePtr<Train> gTrain;

namespace {

constexpr int kTrainArchive = 6;
constexpr int kMenuPage = 18;
constexpr int kFadeFrames = 20;
constexpr s32 kVoiceBase[2] = {34749, 33400};  // tutor 0 (top menu), tutor 1 (everything else)
constexpr s32 kMenusPaused = 0x100;            // progress flag: menus only draw

// Resource entries of the lesson menu's section.
enum : int {
    kResClip = 1,
    kResBg = 2,
    kResClipTex = 3,
    kResIconTex = 4,
    kResMsgWin = 5,
    kResIconWin = 6,
    kResMsgTop = 7,
    kResMsgLessons = 8,
    kResSubtitlesA = 9,
    kResSubtitlesB = 10,
    kResText = 11,
    kResPageText = 12,
    kResLessons = 13,
};

// Pad bits of the game mapping.
constexpr u32 kDown = 0x4, kUp = 0x8, kConfirm = 0x200, kCancel = 0x400;
enum : int { kSeCursor = 0, kSeConfirm = 1, kSeCancel = 2 };

// Lines of the tutors.
constexpr s32 kLineWelcome = 0, kLineWelcome2 = 1, kLineTopDescr = 2, kLineIdle = 4, kLineChooseLesson = 9,
              kLineLessonIntro = 53;
constexpr s32 kTopEntries = 2, kLessonEntry = 1;

// The first size limits the picture file as read into imageFile; the second is the block that file
// is unpacked into.
constexpr int kPictureFileBytes = 0xE000, kPictureBytes = 67584;
// From zero a page picture needs about twenty frames to reach full alpha.
constexpr f32 kPictureStep = F32(0x3D4CCCCC);  // 0.05 a frame
constexpr f32 kFullAlpha = F32(0x3F800000);
constexpr f32 kCloudStep = F32(0x3D422680);  // 0.0474 a frame
constexpr s32 kPageX = 0, kPageY = 79;
constexpr int kScissorTop = 79, kScissorBottom = 303, kScreenW = 512, kScreenH = 448;

void RealSe(int bank, int id) { Snd_PlaySe(bank, id); }
void RealVoice(GAddr subtitles, int base, int line) { Voice_PlayWithSubtitle(subtitles, base, line); }
int RealVoiceStat() { return Voice_GetStat(0); }
int RealFileIdle() { return File_UpdateRequests(); }
const TrainNeighbours kReal = {Clip_Goto, Clip_GotoLabel, RealSe, RealVoice, RealVoiceStat, Rand_Range, File_Request,
                               RealFileIdle};
// Input, voice, sound and file requests go through this table, so a test can swap them without
// touching the menu logic.
TrainNeighbours sN = kReal;

Train *T() { return gTrain.get(); }
// An out-of-range class counts as class 0, which keeps the per-class arrays below from being
// indexed outside their bounds.
s32 Cls(const Train *t) { return t->sel[1] < 0 || t->sel[1] >= kTrainClasses ? 0 : t->sel[1]; }
// Index into the whole lesson list, not the visible window: with top 2 and row 1 the lesson is 3.
s32 Row(const Train *t) { return t->cur.top + t->cur.row; }
SaveData *Save() { return gSaveData.get(); }
// The line number has to match as well, so the end of some other line does not trigger a
// follow-up.
bool LineEnded(const Train *t, s32 line) { return t->voiceLine == line && sN.voiceStat() == kTrainVoiceEnded; }

// Gives -1 for an empty list or a row outside it; Train_Say accepts that and starts no voice.
s32 RowVoice(const Train *t) {
    const s32 c = Cls(t), r = Row(t);
    return r >= 0 && r < t->lists.count[c] ? t->lists.voiceTbl[c][r] : -1;
}
bool RowCleared(const Train *t) {
    const SaveData *s = Save();
    return s && Train_IsCleared(s, Cls(t), Row(t));
}

void DataFault(int section) {
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: the lesson menu's data (training archive, section %d) is missing or damaged; back to the main "
             "menu\n",
             section);
}

// Plate names count from 1 while the cursors count from 0, which is why callers pass the cursor
// plus one.
void PlateGoto(const char *fmt, int plate, bool on) {
    char name[32];
    std::snprintf(name, sizeof name, fmt, plate);
    sN.clipGoto(T()->flash, name, on ? "fl_on_start" : "fl_off_start");
}
void MenuPlate(int plate, bool on) { PlateGoto("mc_menu_plate_%d", plate, on); }
void RowPlate(int plate, bool on) { PlateGoto("mc_menu_plate_2_%d", plate, on); }

void SetMessages(Train *t, int table) { MsgWin_SetText(t->msgText[table]); }

// The five cursor words of the hand-over: sel[0], sel[1], saved[0..2].
void SaveCursors(const Train *t) {
    // Callers that leave for a lesson must store the current row in saved[] first, because only
    // saved[] is copied here, not the live cursor.
    s32 *h = Train_HandCursor();
    h[0] = t->sel[0];
    h[1] = t->sel[1];
    for (int c = 0; c < kTrainClasses; c++) h[2 + c] = t->saved[c];
}
// The words are checked against the current lists, so Train_BuildLists must have run. Each value
// out of range falls back to 0 by itself, leaving the others as they were.
void RestoreCursors(Train *t) {
    const s32 *h = Train_HandCursor();
    t->sel[0] = h[0] >= 0 && h[0] < kTopEntries ? h[0] : 0;
    t->sel[1] = h[1] >= 0 && h[1] < kTrainClasses ? h[1] : 0;
    for (int c = 0; c < kTrainClasses; c++) {
        const s32 n = t->lists.count[c];
        t->saved[c] = h[2 + c] >= 0 && h[2 + c] < n ? h[2 + c] : 0;
    }
}
// Splits the saved absolute row back into scroll position and visible row. It works on the
// selected class, so sel[1] must be set before the call.
void RestoreScroll(Train *t) {
    const s32 c = Cls(t);
    Train_RestoreScroll(t->lists.count[c], t->saved[c], &t->cur.top, &t->cur.row);
}

// Only records the wish to leave: the flag shuts off input, and Train_CheckLeave carries out the
// fade. Result 0 is the way back, 1 a lesson battle and 45 free training.
void StartLeaving(Train *t, s32 result) {
    t->result = result;
    t->flags |= kTrainMenuLeaving;
}

// Levels 0 and 1: the highlighted entry moves with wrapping and is described.
void MoveCursor(Train *t, int dir) {
    const int lv = t->level == kTrainLevelTop ? 0 : 1;
    const s32 n = lv == 0 ? kTopEntries : kTrainClasses;
    MenuPlate(t->sel[lv] + 1, false);
    // Adding n keeps the left side of the remainder from going negative: on the top menu, moving
    // up from 0 gives (0 - 1 + 2) % 2 = 1.
    t->sel[lv] = (t->sel[lv] + dir + n) % n;
    MenuPlate(t->sel[lv] + 1, true);
    sN.playSe(1, kSeCursor);
    Train_Say(lv == 0 ? t->sel[0] + kLineTopDescr : t->sel[1] + 1);
}

void MoveRow(Train *t, int dir) {
    // The move is tried on a copy, so the old row is still known when its plate is switched off,
    // and a refused move changes nothing.
    TrainCursor c = t->cur;
    int scroll = 0;
    if (!Train_MoveRow(&c, t->lists.count[Cls(t)], dir, &scroll)) return;
    RowPlate(t->cur.row + 1, false);
    t->cur = c;
    if (scroll < 0) sN.gotoLabel(t->flash, "fl_class_menu_down");
    else if (scroll > 0) sN.gotoLabel(t->flash, "fl_class_menu_up");
    RowPlate(t->cur.row + 1, true);
    sN.playSe(1, kSeCursor);
    Train_Say(RowVoice(t));
}

// Switches a plate on but none off: when a lesson was picked in this session, InputList had
// already put out its plate on confirm.
void NextRow(Train *t) {
    Train_NextRow(&t->cur, t->lists.count[Cls(t)]);
    RowPlate(t->cur.row + 1, true);
}

bool NoPicture(const Train *t, s32 page) {
    for (s32 k = 0; k < t->tbl.noImageNum; k++)
        if (t->tbl.noImage[k] == page) return true;
    return false;
}

void InputTop(Train *t, u32 pressed, u32 repeat) {
    if (LineEnded(t, kLineWelcome)) Train_Say(kLineWelcome2);
    else if (LineEnded(t, kLineWelcome2)) Train_Say(t->sel[0] + kLineTopDescr);
    // Moving uses the repeating bits, so a held direction keeps going, while confirm and cancel
    // need a fresh press. A direction wins over a button in the same frame, and up wins over down.
    if (repeat & (kUp | kDown)) {
        MoveCursor(t, repeat & kUp ? -1 : 1);
    } else if (pressed & kConfirm) {
        if (t->sel[0] == kLessonEntry) {
            // Must come before Train_Say, which picks the tutor from the level; the welcome line
            // here then belongs to the second tutor.
            t->level = kTrainLevelClass;
            sN.gotoLabel(t->flash, "fl_class_in");
            Train_Say(kLineWelcome);
            SetMessages(t, 1);
        } else {
            StartLeaving(t, 45);
            SaveCursors(t);
            sN.gotoLabel(t->flash, "fl_cancel_1");
            // On the next opening Train_Update reads this flag and describes the entry at once
            // instead of playing the welcome.
            Train_HandFlags() = kTrainFlagFree;
        }
        sN.playSe(1, kSeConfirm);
    } else if (pressed & kCancel) {
        sN.gotoLabel(t->flash, "fl_cancel_1");
        StartLeaving(t, 0);
        sN.playSe(1, kSeCancel);
        Train_Say(kTrainLineFarewell);
    }
}

void InputClass(Train *t, u32 pressed, u32 repeat) {
    if (LineEnded(t, kLineWelcome)) Train_Say(t->sel[1] + 1);
    if (repeat & (kUp | kDown)) {
        MoveCursor(t, repeat & kUp ? -1 : 1);
    } else if (pressed & kConfirm) {
        // Has to precede RowPlate, which lights the plate of the row restored here.
        RestoreScroll(t);
        t->level = kTrainLevelList;
        sN.gotoLabel(t->flash, "fl_class_menu_in");
        IconWin_Close();
        RowPlate(t->cur.row + 1, true);
        Train_Say(kLineChooseLesson);
        sN.playSe(1, kSeConfirm);
    } else if (pressed & kCancel) {
        t->level = kTrainLevelTop;
        sN.gotoLabel(t->flash, "fl_class_cancel");
        Train_Say(t->sel[0] + kLineTopDescr);
        SetMessages(t, 0);
        sN.playSe(1, kSeCancel);
    }
}

void InputList(Train *t, u32 pressed, u32 repeat) {
    if (LineEnded(t, kLineChooseLesson)) Train_Say(RowVoice(t));
    // Not exclusive with the confirm below: with both in one frame the cursor moves first and the
    // new row is the one picked.
    if (repeat & (kUp | kDown)) MoveRow(t, repeat & kUp ? -1 : 1);
    // An empty class cannot be confirmed, as the introduction goes on to read the page table of
    // the chosen row.
    if ((pressed & kConfirm) && t->lists.count[Cls(t)] > 0) {
        RowPlate(t->cur.row + 1, false);
        t->level = kTrainLevelIntro;
        sN.gotoLabel(t->flash, "fl_class_menu_2");
        sN.playSe(1, kSeConfirm);
        Train_Say(static_cast<s32>(sN.rand(4)) + kLineLessonIntro);
        t->pose[1] = 1;
        // Plate 5 shows this row's name while the lesson is open, independently of the scrolling
        // list plates.
        t->extra2 = Row(t);
        return;
    }
    if (pressed & kCancel) {
        RowPlate(t->cur.row + 1, false);
        t->level = kTrainLevelClass;
        sN.gotoLabel(t->flash, "fl_class_menu_out");
        // Kept per class, so entering this class again returns to the same row.
        t->saved[Cls(t)] = Row(t);
        IconWin_Open();
        sN.playSe(1, kSeCancel);
        Train_Say(t->sel[1] + 1);
    }
}

// Moves on when the introduction has been spoken or confirm cuts it short; with another line
// current it does nothing.
void InputIntro(Train *t, u32 pressed) {
    if (t->voiceLine < kLineLessonIntro || t->voiceLine > kLineLessonIntro + 3) return;
    const bool confirm = (pressed & kConfirm) != 0;
    if (sN.voiceStat() != kTrainVoiceEnded && !confirm) return;
    if (confirm) sN.playSe(1, kSeConfirm);
    const s32 c = Cls(t), r = Row(t);
    t->level = kTrainLevelPages;
    sN.gotoLabel(t->flash, "fl_ss_view_in");
    t->page = 0;
    MsgWin_SetBoxParam(0, 5);
    MsgWin_SetText(t->pageText);
    // Set directly instead of through Train_Say, so no voice starts. During the pages this number
    // selects the text drawn by the message window and the picture file.
    t->voiceLine = t->lists.pages[c][r][0];
    t->pageNum = t->lists.pageCount[c][r];
    t->flags |= kTrainMenuLoadImage;
}

void InputPages(Train *t, u32 pressed) {
    const s32 c = Cls(t), r = Row(t);
    if (pressed & kConfirm) {
        t->page++;
        t->pose[1] = 0;
        if (t->page < t->pageNum) {
            t->voiceLine = t->lists.pages[c][r][t->page];
            // A page listed as having no picture requests no load, so the picture of the page
            // before stays up.
            if (!NoPicture(t, t->voiceLine)) {
                t->flags |= kTrainMenuLoadImage;
                sN.gotoLabel(t->flash, "fl_ss_view");
            }
            sN.playSe(2, kTrainSePage);
            return;
        }
        sN.playSe(1, kSeConfirm);
        const TrainLesson *rec = Train_FindLesson(&t->tbl, &t->lists, c, r);
        // Lessons with either flag end in a battle and take two more steps. With three pages, the
        // third confirm makes page 3 and shows the question; the fourth also lands past the end,
        // finds the question current and leaves.
        if (rec && (rec->flags & (kLessonHandsIndex | kLessonOwnBattle))) {
            if (t->voiceLine == kTrainLineQuestion) {
                t->saved[c] = r;
                SaveCursors(t);
                StartLeaving(t, 1);
                // The flag decides how the menu reopens: a new lesson on the clear screen, where
                // it is then marked, an already cleared one in the list on the following row.
                Train_HandFlags() |= RowCleared(t) ? kTrainFlagClearedLesson : kTrainFlagNewLesson;
            } else {
                // The question before the battle; the next confirm starts it.
                t->voiceLine = kTrainLineQuestion;
                MsgWin_SetText(t->text);
            }
            return;
        }
        t->voiceLine = -1;
        MsgWin_SetBoxParam(0, 0);
        SetMessages(t, 1);
        // A lesson without a battle is finished by reading it. Only its first completion goes
        // through the clear screen.
        if (RowCleared(t)) {
            t->level = kTrainLevelList;
            sN.gotoLabel(t->flash, "fl_ss_view_out");
            NextRow(t);
            Train_Say(RowVoice(t));
        } else {
            t->level = kTrainLevelClear;
            sN.gotoLabel(t->flash, "fl_clear_in_1");
            Train_Say(kTrainLineCleared);
        }
    } else if (pressed & kCancel) {
        t->pose[1] = 0;
        t->level = kTrainLevelList;
        sN.gotoLabel(t->flash, "fl_ss_view_out");
        // The cursor was not moved while the pages were open, so this relights the plate that
        // InputList switched off.
        RowPlate(t->cur.row + 1, true);
        sN.playSe(1, kSeCancel);
        MsgWin_SetBoxParam(0, 0);
        SetMessages(t, 1);
        Train_Say(RowVoice(t));
    }
}

void InputClear(Train *t, u32 pressed) {
    const s32 c = Cls(t);
    // This level lasts for many frames, so the flag limits the marking to the first. It is dropped
    // on the way out, ready for the next lesson.
    if (!(t->flags & kTrainMenuMarked)) {
        if (SaveData *s = Save()) Train_SetCleared(s, c, Row(t));
        t->flags |= kTrainMenuMarked;
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TrainingLessonCleared, static_cast<int>(c), static_cast<int>(Row(t)));
    }
    const bool confirm = (pressed & kConfirm) != 0;
    if (!confirm && sN.voiceStat() != kTrainVoiceEnded) return;
    if (confirm) sN.playSe(1, kSeConfirm);
    const SaveData *s = Save();
    // The lesson is already marked by now, so the search for a further line sees it as cleared. A
    // negative result, also used when there is no save data, ends the chain.
    const s32 next = s ? Train_ClearNextLine(s, &t->lists, c, t->voiceLine) : -1;
    if (next >= 0) {
        Train_Say(next);
        return;
    }
    t->level = kTrainLevelList;
    sN.gotoLabel(t->flash, "fl_clear_out");
    t->flags &= ~kTrainMenuMarked;
    NextRow(t);
    Train_Say(RowVoice(t));
}

// A minute without input: a tutor speaks up.
void Idle(Train *t, u32 pressed, u32 repeat) {
    // Either kind of input restarts the count. When it runs out it also restarts, so the tutor can
    // speak again after another full wait.
    if (pressed || repeat) {
        t->idle = 0;
    } else if (t->idle < kTrainIdleFrames) {
        t->idle++;
    } else {
        t->idle = 0;
        t->flags |= kTrainMenuIdleSaid;
        const s32 line = static_cast<s32>(sN.rand(2)) + kLineIdle;
        if (t->level == kTrainLevelTop) {
            Train_Say(line);
            // Swaps the first tutor between poses 0 and 1; DrawTutor shows the clip of the current
            // pose and hides the other.
            t->pose[0] ^= 1;
        } else if (t->level == kTrainLevelClass || t->level == kTrainLevelList) {
            Train_Say(line);
        }
    }
    // Once the idle line has ended, a new number is drawn each frame until it matches that line,
    // so the sound follows after a varying delay.
    if ((t->flags & kTrainMenuIdleSaid) && t->level == kTrainLevelTop && sN.voiceStat() == kTrainVoiceEnded &&
        static_cast<s32>(sN.rand(2)) + kLineIdle == t->voiceLine) {
        sN.playSe(2, kTrainSeIdle);
        t->flags &= ~kTrainMenuIdleSaid;
    }
}

// Returns a zeroed block, or 0 when the heap has no room.
GAddr AllocBlock(u32 size) {
    const GAddr a = Heap_Alloc(size, 64, 0, kHeapAny);
    if (a) std::memset(Port_Ptr<u8>(a), 0, size);
    return a;
}

// Each tutor has one clip per pose, such as mc_tutor_1_0 for tutor 0 in pose 0, with eyes and
// mouth named after it. Only the visible pose is animated.
void DrawTutor(Train *t, int tutor) {
    for (int pose = 0; pose < 2; pose++) {
        char parent[32], eye[40], mouth[40];
        std::snprintf(parent, sizeof parent, "mc_tutor_%d_%d", tutor + 1, pose);
        const bool shown = t->pose[tutor] == pose;
        Clip_Show(parent, shown);
        if (!shown) continue;
        std::snprintf(eye, sizeof eye, "%s_eye", parent);
        std::snprintf(mouth, sizeof mouth, "%s_mouth", parent);
        const FlashRef e = Clip_Ref(parent, eye), m = Clip_Ref(parent, mouth);
        FlashAnim_Blink(t->flash, &e, &t->blink[tutor], 0);
        // The mouth talks only for the tutor who has the current line; the other one's mouth takes
        // the second path even while a voice plays.
        if (t->talker == tutor && Voice_GetStat(0) == 3) FlashAnim_Talk(t->flash, &m, &t->talk[tutor], 0);
        else FlashAnim_ShowNext2(t->flash, &m, 0);
    }
}

// A row outside the list, as in a class with fewer lessons than plates, gets no name and has its
// clear icon hidden.
void DrawRowName(Train *t, int plate, s32 row, int box) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_menu_plate_2_%d", plate);
    const s32 c = Cls(t);
    const bool listed = row >= 0 && row < t->lists.count[c];
    const FlashRef text = Clip_Ref(name, "mc_dammy_text");
    if (listed && t->text) TextBox_AttachLine(t->flash, &text, 0, 0, t->lists.nameLine[c][row], &t->box[box]);
    const SaveData *s = Save();
    Clip_Show(Clip_Ref(name, "mc_icon_training_clear"), listed && s && Train_IsCleared(s, c, row));
}

}  // namespace

// Null puts the real functions back.
void Train_SetNeighboursForTest(const TrainNeighbours *n) { sN = n ? *n : kReal; }

// Set the level before calling, since it decides who speaks. A negative line is recorded as the
// current one but starts no voice and stops none.
void Train_Say(int line) {
    Train *t = T();
    const int tutor = t->level == kTrainLevelTop ? 0 : 1;
    t->voiceLine = line;
    t->talker = tutor;
    if (line >= 0) sN.voice(t->subtitles[tutor], kVoiceBase[tutor], line);
}

// Returns 1 when the menu is ready and 0 on failure. The block is zeroed and published in gTrain
// before anything is loaded, so that Train_Term can undo a half-finished start.
int Train_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(Train), 32, 0, kHeapAny);
    if (!a) return 0;
    std::memset(Port_Ptr<Train>(a), 0, sizeof(Train));
    gTrain = GamePtr<Train>{a};
    Train *t = T();
    t->voiceLine = -1;
    t->pack = MenuPack_Entry(MenuArc_Handle(kTrainArchive), section);
    t->res = t->pack ? Sprite_Unpack(t->pack, 0, 0, nullptr) : 0;
    const GAddr lessons = MenuPack_Entry(t->res, kResLessons);
    const u32 lessonBytes = lessons ? MenuPack_BytesFrom(lessons) : 0;
    const GAddr clip = MenuPack_Entry(t->res, kResClip);
    t->msgText[0] = MenuPack_Entry(t->res, kResMsgTop);
    t->msgText[1] = MenuPack_Entry(t->res, kResMsgLessons);
    // The lesson table, clip and both message tables are required; everything after this point
    // counts on them.
    if (!lessons || !Train_ReadTable(Port_Ptr<const u8>(lessons), lessonBytes, &t->tbl) || !clip || !t->msgText[0] ||
        !t->msgText[1]) {
        DataFault(section);
        Train_Term();
        return 0;
    }
    const GAddr texFile = MenuPack_TexFile(t->res, kResClipTex);
    for (int k = 0; k < kTrainTexSlots; k++)
        if (k != kTrainPageTexSlot) t->tex[k] = MenuPack_TexEntry(texFile, k);
    t->bg = MenuPack_TexFile(t->res, kResBg);
    Flash_Create(t->flash, clip, Port_Addr(t->tex));
    if (!t->flash->root) {
        DataFault(section);
        Train_Term();
        return 0;
    }
    Flash_Play(t->flash, 1);
    IconWin_Init(MenuPack_Entry(t->res, kResIconWin), MenuPack_TexFile(t->res, kResIconTex));
    MsgWin_Init(MenuPack_Entry(t->res, kResMsgWin), t->msgText[0], 0);
    t->subtitles[0] = MenuPack_Entry(t->res, kResSubtitlesA);
    t->subtitles[1] = MenuPack_Entry(t->res, kResSubtitlesB);
    t->text = MenuPack_Entry(t->res, kResText);
    t->pageText = MenuPack_Entry(t->res, kResPageText);
    for (TextBox &b : t->box) {
        TextBox_Init(&b, t->text, 0);
        TextBox_SetLineOffsets(&b, 0, 0, 0, 0, 0);
        TextBox_SetMaxSize(&b, 256, 64);
        TextBox_SetUnkC(&b, 10, 4);
    }
    t->imageFile = AllocBlock(kPictureFileBytes);
    t->imageRes = AllocBlock(kPictureBytes);
    t->spare = AllocBlock(kPictureBytes);
    // Separate random starts keep the two tutors from blinking in step.
    for (s32 &b : t->blink) b = static_cast<s32>(sN.rand(32));
    Train_BuildLists(&t->tbl, &t->lists);
    return 1;
}

// Also cleans up after a failed Train_Init, and a second call finds gTrain empty and returns.
void Train_Term() {
    Train *t = T();
    if (!t) return;
    // The windows are set up only after the clip has a root, so the root also tells whether they
    // need closing. The clip goes before the resource block that holds its data.
    if (t->flash->root) {
        MsgWin_Term();
        IconWin_Term();
        Flash_Destroy(t->flash);
    }
    for (GAddr b : {t->imageFile, t->imageRes, t->spare, t->res})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(t));
    gTrain = GamePtr<Train>();
}

// Works in two stages. The first call picks the opening level from the hand-over flags; later
// calls wait until the animation accepts input, then speak the first line once.
void Train_Update() {
    Train *t = T();
    Flash_Advance(t->flash);
    const s32 hand = Train_HandFlags();
    if (!(t->flags & kTrainMenuStarted)) {
        t->flags |= kTrainMenuStarted;
        RowPlate(5, true);
        if (hand & kTrainFlagNewLesson) {
            RestoreCursors(t);
            RestoreScroll(t);
            SetMessages(t, 1);
            sN.gotoLabel(t->flash, "fl_clear_in");
            t->level = kTrainLevelClear;
            t->extra2 = Row(t);
            MsgWin_Open();
        } else if (!(hand & kTrainFlagClearedLesson)) {
            MsgWin_Open();
            IconWin_Open();
            sN.gotoLabel(t->flash, "fl_in_1");
            SetMessages(t, 0);
            t->level = kTrainLevelTop;
        } else {
            RestoreCursors(t);
            RestoreScroll(t);
            SetMessages(t, 1);
            sN.gotoLabel(t->flash, "fl_clear_in_2");
            t->level = kTrainLevelList;
            // Moves past the lesson just repeated, so the line spoken once the list is in belongs
            // to the next one.
            NextRow(t);
            MsgWin_Open();
        }
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TrainingMenuOpened, static_cast<int>(t->level));
        return;
    }
    // Train_Input waits for the same clip flag and runs later in the frame, so the opening line is
    // set before the first button is handled.
    if ((t->flags & kTrainMenuOpened) || !(t->flash->flags & kFlashInput)) return;
    t->flags |= kTrainMenuOpened;
    if (hand & kTrainFlagFree) {
        Train_Say(t->sel[0] + kLineTopDescr);
        MenuPlate(t->sel[0] + 1, true);
    } else if (hand & kTrainFlagClearedLesson) {
        Train_Say(RowVoice(t));
    } else if (hand & kTrainFlagNewLesson) {
        Train_Say(kTrainLineCleared);
    } else {
        Train_Say(kLineWelcome);
        MenuPlate(t->sel[0] + 1, true);
    }
    // Kept until now because both stages read the flags. Clearing them also lets InputPages OR its
    // flag into an empty word later.
    Train_HandFlags() = 0;
}

void Train_Input() {
    Train *t = T();
    if (!(t->flash->flags & kFlashInput) || (t->flags & kTrainMenuLeaving) || (Progress_Flags() & kMenusPaused))
        return;
    const u32 pressed = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
    const s32 level = t->level;
    // One level handles the pad per frame, so a single press cannot run through two levels.
    switch (t->level) {
    case kTrainLevelTop: InputTop(t, pressed, repeat); break;
    case kTrainLevelClass: InputClass(t, pressed, repeat); break;
    case kTrainLevelList: InputList(t, pressed, repeat); break;
    case kTrainLevelIntro: InputIntro(t, pressed); break;
    case kTrainLevelPages: InputPages(t, pressed); break;
    case kTrainLevelClear: InputClear(t, pressed); break;
    default: break;
    }
    // Skipped while leaving, so an idle line cannot replace the farewell that Train_CheckLeave is
    // waiting for.
    if (!(t->flags & kTrainMenuLeaving)) Idle(t, pressed, repeat);
    if (t->level != level && Port_EnvOn(Sw::RenderTest)) TEST_LINE(TrainingMenuLevel, static_cast<int>(t->level));
}

// Called once a frame and returns 1 only when the screen has faded out; before that it waits for
// the farewell, starts the fade, then steps it.
int Train_CheckLeave() {
    Train *t = T();
    if (!(t->flags & kTrainMenuLeaving)) return 0;
    if (!(t->flags & kTrainMenuFading)) {
        if (t->voiceLine == kTrainLineFarewell) {
            const u32 pressed = gPad[0].gamePressed;
            if (pressed & kConfirm) sN.playSe(1, kSeConfirm);
            else if (pressed & kCancel) sN.playSe(1, kSeCancel);
            else if (sN.voiceStat() != kTrainVoiceEnded) return 0;
        }
        ColorFade_StartOut(0, 0, 0, kFadeFrames);
        t->flags |= kTrainMenuFading;
        return 0;
    }
    if (ColorFade_IsFadingOut()) {
        Voice_FadeOutStep(0);
        // Music fades only on the way back; free training and lesson battles leave it playing.
        if (t->result == 0) Bgm_FadeOutStep();
        return 0;
    }
    return 1;
}

// One step per call: request the file, wait for it and unpack it, then raise the alpha. A new page
// restarts this at any point.
void Train_UpdateImage() {
    Train *t = T();
    if (t->flags & kTrainMenuLoadImage) {
        t->imageAlpha = F32(0);
        t->flags = (t->flags & ~kTrainMenuLoadImage) | kTrainMenuLoading;
        // Pages can be turned faster than files load; without this an earlier request could still
        // deliver into imageFile.
        File_CancelRequests();
        // Emptying the slot makes Train_Draw skip the picture while imageRes is being refilled.
        t->tex[kTrainPageTexSlot] = 0;
        // A page without a picture file keeps the page area empty.
        const int file = Train_PictureFile(t->voiceLine);
        // A refused request is handled like a page without a file: the wait is dropped and the
        // slot stays empty.
        if (file < 0 || !sN.requestFile(file, t->imageFile, kPictureFileBytes))
            t->flags &= ~kTrainMenuLoading;
    } else if (t->flags & kTrainMenuLoading) {
        if (!sN.fileIdle()) return;
        t->flags &= ~kTrainMenuLoading;
        // If unpacking or the check fails, the slot stays 0 and the page is shown without a
        // picture.
        if (!Sprite_Unpack(t->imageFile, t->imageRes, kPictureBytes, nullptr) ||
            !MenuPack_TexFileOk(t->imageRes, kPictureBytes))
            return;
        GAddr out;
        // Turns the offsets inside the block into usable addresses in place, so it runs once per
        // unpacked copy and only after the check.
        Res_RelocateOffsets(&out, t->imageRes, Port_Ptr<TexFile>(t->imageRes));
        t->tex[kTrainPageTexSlot] = MenuPack_TexEntry(t->imageRes, 0);
    } else if (t->imageAlpha < kFullAlpha) {
        t->imageAlpha += kPictureStep;
        if (t->imageAlpha > kFullAlpha) t->imageAlpha = kFullAlpha;
    }
}

// Draws back to front: background, page picture, the clip with plates and tutors, then the icon
// and message windows. The clip changes made in between take effect in Flash_Draw.
void Train_Draw() {
    Train *t = T();
    Clip_Use(t->flash);
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (t->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(t->bg), 0, 0, 128);
    Port_MenuFill(0);
    const s32 c = Cls(t), count = t->lists.count[c];
    // Plates 1..6: name rows of the sheet (the class names on the class menu).
    const int sheet = t->level == kTrainLevelClass ? 2 : 0;
    for (int n = 1; n <= 6; n++) {
        char name[32];
        std::snprintf(name, sizeof name, "mc_menu_plate_%d", n);
        // Each name is a strip 32 high and the class names start 256 lower: plate 3 reads 64 to 96
        // on the other levels and 320 to 352 on the class menu.
        const s32 v = 32 * (n - 1) + 256 * (sheet / 2);
        Clip_Uv(Clip_Ref(name, "mc_menu_text_off"), 0, v, 512, v + 32);
        Clip_Uv(Clip_Ref(name, "mc_menu_text_on"), 0, v, 512, v + 32);
        Clip_Show(Clip_Ref(name, "mc_icon_wii_style"), false);
    }
    Clip_Show("mc_yajirusi_up", t->cur.top != 0);
    // Three rows are visible, so with 5 lessons the down arrow goes out at top 2, where 2 + 3
    // reaches the count.
    Clip_Show("mc_yajirusi_down", t->cur.top == 0 || t->cur.top + 3 != count);
    // Shown while another page follows: with two pages, on page 0 but not on page 1.
    Clip_Show("mc_ss_next_2", t->level == kTrainLevelPages && t->page + 1 < t->pageNum);
    Clip_Show("mc_ss_next", false);
    for (int k = 0; k < 3; k++) DrawRowName(t, k + 1, t->cur.top + k, k);
    DrawRowName(t, 4, t->cur.extra, 3);
    DrawRowName(t, 5, t->extra2, 4);
    const bool onList = t->level == kTrainLevelList || t->level == kTrainLevelClear;
    Clip_Show("mc_icon_training_clear_in", onList);
    const SaveData *s = Save();
    // Overrides the icon DrawRowName has just set on plate 5, so it has to come after that call.
    Clip_Show(Clip_Ref("mc_menu_plate_2_5", "mc_icon_training_clear"),
              !onList && s && Train_IsCleared(s, c, t->extra2));
    for (int tutor = 0; tutor < 2; tutor++) DrawTutor(t, tutor);
    // One strip 64 high per class: class 1 reads 64 to 128.
    Clip_Uv("mc_title_class", 0, 64 * c, 256, 64 * c + 64);
    const FlashRef cloud = Clip_Ref(nullptr, "mc_bg_cloud");
    const FlashUv band = {0, 0, 512, 64, 0};
    FlashAnim_Scroll(t->flash, &cloud, &band, &t->cloud, nullptr, kCloudStep, F32(0));
    const FlashRef page = Clip_Ref(nullptr, "mc_ss_speace");
    Flash_ClipSetAlpha(t->flash, &page, t->imageAlpha);
    // The page picture shows inside the page area only.
    if (!(t->flags & kTrainMenuLeaving) && t->tex[kTrainPageTexSlot] && t->level == kTrainLevelPages) {
        Sprite_SetScissor(0, kScreenW, kScissorTop, kScissorBottom);
        Sprite_DrawPicture(Port_Ptr<TexFile>(t->imageRes), kPageX, kPageY, 128);
        // Back to the full screen, or the clip and windows drawn next would be cut to the page
        // area.
        Sprite_SetScissor(0, kScreenW, 0, kScreenH);
    }
    Flash_Draw(t->flash);
    IconWin_Draw();
    MsgWin_Draw(0, 0, t->voiceLine);
    Port_MenuPage(0);
}

int Train_Run(int section) {
    if (!Train_Init(section)) return 0;
    ColorFade_StartIn(0, 0, 0, kFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        Train_Update();
        Train_Draw();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        // Checked before Train_Input on purpose: the press that begins leaving is replaced by the
        // next Pad_Update before this looks at the pad, so it cannot cut the farewell short
        // itself.
        if (Train_CheckLeave()) break;
        Train_Input();
        // After the input, so a page opened in this frame has its picture requested in the same
        // frame.
        Train_UpdateImage();
    }
    Train *t = T();
    // The battle is set up from the lesson tables and cursor, so this must run before Train_Term
    // frees them.
    if (t->result == 1 && !Train_Leave(&t->tbl, &t->lists, Cls(t), Row(t))) {
        // A row the searches cannot find sets up no battle: back to the main menu.
        t->result = 0;
        // Without this the next opening would act as if a lesson battle had just been fought.
        Train_HandFlags() = 0;
    }
    if (t->result == 1 && Port_EnvOn(Sw::RenderTest))
        TEST_LINE(TrainingLessonBattle, static_cast<int>(t->lists.nameLine[Cls(t)][Row(t)]));
    // Copied out because the state is freed on the next line.
    const int r = t->result;
    Train_Term();
    Dma_ResetBuffers();
    return r;
}
