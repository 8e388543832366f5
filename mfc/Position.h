// The opaque position the class library's iterations hand back and take again.
#pragma once

struct __POSITION {};
typedef __POSITION* POSITION;
