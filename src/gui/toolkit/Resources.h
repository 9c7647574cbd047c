#pragma once

// Registers the pictures of the main window and the splash screen. The resources live in a
// static library, so they must be pulled in by name; calling this more than once is harmless.
void initVantrelicImages();
