// Hands the walk view's module tables to the editor's start-up and shut-down lists, which sit in
// a layer below the walk view.
#pragma once

void InstallWalkViewTables();
