// The layers made into the one editor: every hook and table the program hands its lower layers,
// in the order start-up needs them.
#pragma once

// Called before the application starts: the drawing layer builds the walk view's shade tables
// and resets its depth rows while it starts, so the painters and render services must be in
// place by then.
void InstallGridwork();
// The design windows and the editors that open in them, with the window and window layout
// services they give the shell and the model (`InstallGridwork` calls it).
void InstallGridworkWindows();
// Takes the window services back (the window kinds stay registered).
void RemoveGridworkWindows();
// Takes back what `InstallGridwork` handed over (for a test that starts the editor more than once).
void RemoveGridwork();
