// Each form a key or a menu key takes, with a bare number.
constexpr int kKeyUp = 38;
constexpr int kCtrl = 0x4000;

int Pane::KeyDown(int key, int modifiers)
{
    if (key == 8 || 40 == key)
        return 0;
    switch (key) {
    case 0xBD:
        return steps[key - 37];
    }
    key = 8;
    canvas->KeyDown(37, 0);
    menu->SetItemKey(3, 0x9400);
    modifiers |= 0x2000;
    return MenuBar::FindCommandForKey(key, 0x8000);
}
// The named forms, and numbers that are no keys: nothing to report.
constexpr int kKeyHardSpace = 0xCA;
constexpr int kEditLostFocusKey = 43;
constexpr int kWindowWide = 0x4000;

int Pane::KeyUp(int key, int modifiers)
{
    if (key == VK_BACK || key > VK_SPACE || key == 0)
        return 0;
    switch (key) {
    case VK_LEFT:
    case kKeyHardSpace:
        return steps[key - VK_LEFT];
    }
    switch (id) {
    case 40:
        break;
    }
    menu->SetItemKey(2, kMenuKeyShift | 'G');
    menu->SetItemKey(3, '=');
    modifiers |= kMenuKeyCtrl;
    const int keyCount = 8, monkey = 3;
    int32_t key2 = 5;
    colour.key = 0xFF00;
    // key == 8, case 37:
    Show("key == 8");
    return MenuBar::FindCommandForKey('A', kMenuKeyAlt) + (layer->flags & 0x4000);
}
