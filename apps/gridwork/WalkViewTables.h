// Hands the walk view's module tables to the editor's start-up and shut-down lists, which sit in
// a layer below the walk view, and makes the walk view's path observer the one every document
// gets.
#pragma once

void InstallWalkViewTables();
