/* Maps key names to virtual-key codes, usable as case labels. */
#define VK_BACK 0x08
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_DOWN 0x28
#define VK_OEM_MINUS 0xBD
