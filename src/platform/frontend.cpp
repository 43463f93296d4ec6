/*
 * Defines the shared frontend pointer, null until start-up or a test sets it.
 */
#include "platform/frontend.h"

Frontend* frontend = nullptr;
