// The program main block, split so that the tests can run it without the message loop
// (core/Boot.cpp).
#pragma once

// Initialises the application ("Zumbel", its icon) and creates the six windows in order.
// Creating the main window adds the tray icon; an error there ends start-up.
void CreateProgram();
