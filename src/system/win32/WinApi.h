#pragma once

// The one way Windows-only .cpp files reach the Windows API. Include it after
// every header of ours: windows.h and winsock.h define macros named like our
// identifiers (IDOK, IDCANCEL, IDYES, IDNO, HELP_CONTEXT, HELP_QUIT,
// HELP_FINDER, FD_READ, ...). Those have the values ours have, so code after
// this header may use either, unqualified: write FD_READ, never
// AsyncSocket::FD_READ, which the macro would break. The A/W function macros that name members of
// ours are taken away again; call the API's ANSI functions by their full
// names (MessageBoxA, LoadStringA, ...).
//
// Sockets are Windows Sockets 1.1: winsock.h with wsock32, never winsock2.h
// or ws2_32 (the two mixed compile and then misbehave).

#ifndef _WIN32
#error "Windows-only header"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

// clang-format off
#include <windows.h>
#include <winsock.h>
// clang-format on

#undef MessageBox
#undef LoadString
#undef SetDlgItemText
#undef GetDlgItemText
#undef WinHelp
#undef GetObject
