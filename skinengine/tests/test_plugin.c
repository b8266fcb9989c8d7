/* A plug-in module for the tests: its registration counts the calls in the
   manager it is given and answers TEST_PLUGIN_ANSWER. */
#include <windows.h>

__declspec(dllexport) int __cdecl TeskRegisterModule(void* manager) {
    if (manager) ++*(int*)manager;
    return TEST_PLUGIN_ANSWER;
}
