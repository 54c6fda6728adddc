#pragma once
#include "../TamblinApi.h"
#include <windows.h>

// Every message box of the system goes through ShowMessageBox, so that tests and unattended runs
// never block on a dialog:
// - a handler installed with SetMessageBoxHandler receives the box and returns the answer;
// - else, when the environment variable QUORVANE_MESSAGE_LOG names a file, the box is appended
//   to it as one line "caption<TAB>type in hex<TAB>text" (line breaks in the text as "\n") and
//   the answer is QUORVANE_MESSAGE_ANSWER (a button identifier, default the box's first button);
// - else the real MessageBoxA is shown.
typedef int (*MESSAGE_BOX_HANDLER)(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, void* lpContext);

TAMBLIN_API int ShowMessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
// Null restores the default behaviour. Returns the previous handler.
TAMBLIN_API MESSAGE_BOX_HANDLER SetMessageBoxHandler(MESSAGE_BOX_HANDLER handler, void* lpContext);
