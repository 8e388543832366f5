#pragma once
extern void (*PaintHook)();
// A table of hooks by its name.
struct ProgressHooks {
    void (*open)(const char* text) = nullptr;
    void (*close)() = nullptr;
};
extern ProgressHooks Progress;
// A table of another name that the layer above sets.
struct ViewCalls {
    void (*draw)();
    void (*erase)();
};
extern ViewCalls ViewTable;
// Fixed: never set, so no hook.
extern const ViewCalls kFixedCalls;
// Not all pointers: no table.
struct Mixed {
    int count;
    void (*run)();
};
extern Mixed MixedTable;
// A service the layer above installs.
class DrawServices {
public:
    virtual ~DrawServices() = default;
    virtual void Draw() {}
};
DrawServices& Drawing();
DrawServices* InstallDrawServices(DrawServices* services);
void Paint();
void Draw();
