// An offscreen held by one owner, ended with Dispose when the owner lets it go, on every path.
#pragma once
#include <memory>

class K_Offscreen;

struct OffscreenDisposer {
    void operator()(K_Offscreen* offscreen) const;
};

template <class T = K_Offscreen>
using OwnedOffscreen = std::unique_ptr<T, OffscreenDisposer>;
