// The stand-in's voice back end: texts are spoken through espeak-ng, which keeps one voice per
// process. With PRISM_STANDIN_WAV set its samples go to that WAV file (mono, 16-bit, at the voice's
// rate), taken at the pace a sound device would take them, instead of a sound device.
#pragma once

// Starts the voice once per load of the library; false when espeak-ng does not start. `name` (the
// back end's) labels the calls log's lines: "cancel <name>", "done <name> <samples of the text>".
bool StandInVoice_Start(const char *name);
// Speaks `text` (UTF-8). An interrupting text first cancels what is spoken and what waits. 0 when
// it was taken.
int StandInVoice_Say(const char *text, bool interrupt);
// Cancels what is spoken and what waits.
void StandInVoice_Cancel();
