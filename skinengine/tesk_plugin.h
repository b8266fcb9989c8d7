#pragma once
/* What a plug-in module of the program's plug-in folder ("SpindleDll") sees of
   the program: the plug-in manager handed to its export "TeskRegisterModule".
   Plain C, so that a plug-in may be written in C or C++. */
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TeskPluginManager TeskPluginManager;

struct TeskPluginManager {
    unsigned size;    /* sizeof(TeskPluginManager) as the program knows it */
    unsigned version; /* TESK_PLUGIN_MANAGER_VERSION */
    /* Registers the module being loaded under a name and a version (both
       copied; the version may be null). Non-zero when the manager took it;
       0 outside the module's "TeskRegisterModule", for a second call, or for
       an empty name. */
    int(__cdecl* registerModule)(TeskPluginManager* manager, const wchar_t* name, const wchar_t* version);
    void* context; /* the program's own */
};

#define TESK_PLUGIN_MANAGER_VERSION 1u

/* The export "TeskRegisterModule" every plug-in has: it registers the module
   through the manager and returns non-zero, or returns 0 to refuse to be
   loaded. A module without it is not a plug-in and is not loaded. */
typedef int(__cdecl* TeskRegisterModuleProc)(TeskPluginManager* manager);

#ifdef __cplusplus
}
#endif
