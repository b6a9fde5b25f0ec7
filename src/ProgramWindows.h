#pragma once

#include <ChildForm.h>

// Every window the main window's menus open, made the way the program makes them.
WindowList programWindows();
