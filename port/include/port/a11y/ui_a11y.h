// The overlay's widget reader: while an overlay frame is built between UiA11y_Frame and UiA11y_End,
// the UI library's item and text hooks tell it which widget has navigation focus, and it speaks
// the window, tab, widget name, value, state words and tooltip as they change.
#pragma once

// Start of an overlay frame (after the UI library's NewFrame): reads while `windowOpen` and speech
// is on; when it stops, says "Back to the game" if `sayClosed`.
void UiA11y_Frame(int windowOpen, int sayClosed);
// End of the overlay frame (before Render): announces what changed.
void UiA11y_End();
// Right after a radio-style widget: its selected state.
void UiA11y_Radio(int selected);
// Right after a text input: its name and text.
void UiA11y_Field(const char *name, const char *text);
// The next newly focused widget is queued instead of interrupting (a heading was just spoken).
void UiA11y_QueueNext();

// Test harnesses: every widget the UI library reports between UiA11y_Frame and UiA11y_End goes to
// `probe` with its label and its rectangle in window points (null: none).
typedef void (*UiA11yProbe)(const char *label, float x0, float y0, float x1, float y1, bool disabled);
void UiA11y_SetProbe(UiA11yProbe probe);
