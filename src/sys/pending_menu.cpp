// Menu framework services the save code calls, until the menu framework is in.
// Weak: the menu framework's own definitions win.

// No progress record exists yet, so there is no session to clear.
__attribute__((weak)) void Progress_ClearSession() {}
