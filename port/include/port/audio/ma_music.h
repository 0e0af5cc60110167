// Replacement and lossless music through miniaudio: MP3, WAV and FLAC files played on
// miniaudio's own engine (custom songs, substituted music paths), and 16-bit reading of a
// lossless copy that the music player decodes in place of its ADX data.
#pragma once
#include <vector>

struct PortMaSound;
struct PortPcm;

// 1 when the file is MP3, WAV or FLAC by its name's extension or its first bytes.
int PortMa_Format(const char *path);
// Starts a file on the engine (starting the engine first); null on failure.
PortMaSound *PortMa_Start(const char *path, int loop);
void PortMa_Stop(PortMaSound *sound);
void PortMa_SetVolume(PortMaSound *sound, float gain);
// Channel pans -15..15, -128 unset.
void PortMa_SetPan(PortMaSound *sound, int pan0, int pan1);
// The pan the two channel pans give (-1..1).
float PortMa_PanOf(int pan0, int pan1);
void PortMa_Pause(PortMaSound *sound, int on);
int PortMa_AtEnd(PortMaSound *sound);
// Moves a sound to a frame of its file.
void PortMa_Seek(PortMaSound *sound, unsigned long long frame);
// The file's sample rate (0 without a sound).
unsigned PortMa_Rate(PortMaSound *sound);
void PortMa_SetMono(int on);
// The file's length in vertical blanks; 0 when the engine or the file is unavailable.
int PortMa_Blanks(const char *path);
// The gain applied to every sound (QOR_MA_GAIN when 0 < value <= 16, else 1.5).
float PortMa_Lift();

// A file opened for 16-bit reading only when its channels, rate and length match exactly.
PortPcm *PortPcm_Open(const char *path, int channels, unsigned rate, unsigned long long frames);
int PortPcm_Read(PortPcm *pcm, short *out, int frames);
int PortPcm_Seek(PortPcm *pcm, unsigned long long frame);
void PortPcm_Close(PortPcm *pcm);

// Decodes a file to mono 16-bit at 32,000 Hz, at most 60 s; 0 when it cannot be read.
int PortMa_DecodeEmote(const char *path, std::vector<short> *pcm);

// A random battle track from `ids` (the default list when count <= 0), never the previous one
// when the list has more than one.
int PortSongs_SelectorTrack(const int *ids, int count);

// Stops the engine and forgets the switches; `nullDevice` makes the next engine play on
// miniaudio's null device (tests only).
void PortMa_ResetForTest(int nullDevice);
