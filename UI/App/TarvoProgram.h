#pragma once
// The program's entry: one instance per data folder (the current folder), the splash screen
// with the start-up behind it, then the main form and the application's event loop; the
// teardown on the way out. Answers the process's exit status: 0 for a clean run, a second
// instance, or the translation walk; 1 when the start-up failed (nothing was shown).

int TarvoMain(int argc, char** argv);

// Asks logind to power the PC off (the polkit rule of the installation grants it to the
// operator's user; the program never runs as root). Answers whether the request was made.
bool RequestPowerOff();
