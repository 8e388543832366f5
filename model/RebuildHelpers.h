// Members of a list being read have their shapes built on helper threads while the reader
// parses the next ones: building is a third of an open, and a member stands alone until it
// joins its list.
#pragma once

#include <vector>

class ModelObject;

namespace rebuildhelpers {

// Hands an object just read to a helper, which builds its shape; false when it must be built on
// the reading thread (no helpers, or the object reaches beyond itself when built). The reader
// leaves a queued object alone until Wait returns.
bool Queue(ModelObject* object);

// Returns once every object this thread queued is built, and every Each done.
void Wait();

// Does work(object, context) for each object, on the helpers and the calling thread, and
// returns when all is done; the work on one object must touch nothing another's does.
using Work = void (*)(ModelObject* object, void* context);
void Each(const std::vector<ModelObject*>& objects, Work work, void* context);

} // namespace rebuildhelpers
