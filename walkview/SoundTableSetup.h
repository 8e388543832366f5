// The program's sound table in the editor: made when the shell starts and freed when it stops,
// with the sound attributes read from documents listed in it and the walk view playing through it.
#pragma once

// Hands the table's start-up and shut-down steps to the editor's shell.
void InstallSoundTable();
