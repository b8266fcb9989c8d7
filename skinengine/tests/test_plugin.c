/* A plug-in module for the tests. Built three times: registering itself and
   answering 1, registering and refusing with 0, and (TEST_PLUGIN_NO_EXPORT)
   without the registration export, which is then no plug-in. */
#include <windows.h>

#include "skinengine/tesk_plugin.h"

#ifdef TEST_PLUGIN_NO_EXPORT
__declspec(dllexport) int __cdecl TestPluginAnswer(void) {
    return 1;
}
#else
__declspec(dllexport) int __cdecl TeskRegisterModule(TeskPluginManager* manager) {
    if (manager && manager->size >= sizeof(TeskPluginManager)) manager->registerModule(manager, L"Test plug-in", L"1.0");
    return TEST_PLUGIN_ANSWER;
}
#endif
