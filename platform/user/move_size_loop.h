// The modal loops of SC_MOVE and SC_SIZE (the mouse drags the window or an edge, or the arrow
// keys move it, Enter ends and Escape cancels) and of a press on a caption button.
#pragma once

#include "user/window.h"

namespace w16::user {

enum class MoveSize { Move, Size };

// `hit` is the part that was pressed (HTCAPTION, HTLEFT..HTBOTTOMRIGHT) or 0 from the keyboard.
// `start` is the screen point the button went down at (a mouse drag).
void run_move_size_loop(Window& window, MoveSize mode, int hit, Point start);
// Holds the capture until the button goes up; true when it went up over the same button.
bool track_caption_button(Window& window, int hit);

} // namespace w16::user
