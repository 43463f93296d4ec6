/*
 * The one shared screen instance; static storage starts its cells at zero.
 */
#include "platform/video_memory.h"

VideoMemory videoMemory;
