#pragma once
// <windows.h> for our sources. Its CLR_INVALID macro would rewrite
// colour::CLR_INVALID, which has the same value (0xFFFFFFFF).
#include <windows.h>
#undef CLR_INVALID
