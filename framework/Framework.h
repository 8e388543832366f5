// The editor's shell: application state, command routing, frames, windows, windoids, panes and
// menus. Everything here lives on the one UI thread. Each part has a header of its own; this
// one brings them all.
#pragma once
#include "framework/DocumentFrame.h"
#include "framework/FileMenu.h"
#include "framework/FrameWindow.h"
#include "framework/Menu.h"
#include "framework/Pane.h"
#include "framework/Routing.h"
#include "framework/ShellBasics.h"
#include "framework/Shell.h"
#include "framework/Window.h"
