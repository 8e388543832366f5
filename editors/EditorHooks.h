// The services the editor's views give the model, installed once at the program's start-up:
// design outlines for every object in every design view, and their refresh when an object or a
// surface feature changes.
#pragma once

void InstallEditorHooks();
void RemoveEditorHooks();
