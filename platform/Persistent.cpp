/*
 * Lets a class without data of its own stream successfully by moving nothing.
 */
#include "platform/Persistent.h"

int Persistent::Transfer(ChunkStream*) { return 0; }
