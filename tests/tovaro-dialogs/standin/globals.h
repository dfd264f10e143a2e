#pragma once
// Test stand-in for the main program's globals that the dialogs use.

class Profile;
extern Profile* g_pProfile;
extern void* g_defultObj;
