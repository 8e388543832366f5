// The constants a resource script may name without including a header: window, dialog and
// control styles, dialog answers, virtual keys and the class library's command ids.
#include <cstring>
#include "symbols.h"

namespace rc {

namespace {
// Turns a name from a resource script into its number, and tells which headers already have their
// constants built in. A fixed table of name and value pairs serves LookupSymbol, which walks it
// from the top and reports success apart from the value. IsKnownSystemHeader keeps a separate list
// and compares without regard to ASCII case. The two functions share no data, so adding a constant
// and adding a header are independent steps. Nothing here changes after it is set up, so calls may
// come in any order.
struct Symbol { const char* name; long value; };
// Values may repeat, since nothing looks up a name from a number: WS_GROUP and WS_MINIMIZEBOX are
// both 0x00020000. Combined styles are stored already summed, so changing a part does not reach
// them: LBS_STANDARD, 0xA00003, is LBS_NOTIFY 1, LBS_SORT 2, WS_VSCROLL 0x200000 and WS_BORDER
// 0x800000 together. The low button values are numbered kinds, not bits, so BS_AUTOCHECKBOX, 3, is
// not BS_DEFPUSHBUTTON joined with BS_CHECKBOX.
const Symbol kSymbols[] = {
    // Window styles
    {"WS_OVERLAPPED", 0x00000000L}, {"WS_POPUP", 0x80000000L}, {"WS_CHILD", 0x40000000L},
    {"WS_MINIMIZE", 0x20000000L}, {"WS_VISIBLE", 0x10000000L}, {"WS_DISABLED", 0x08000000L},
    {"WS_CLIPSIBLINGS", 0x04000000L}, {"WS_CLIPCHILDREN", 0x02000000L}, {"WS_MAXIMIZE", 0x01000000L},
    {"WS_CAPTION", 0x00C00000L}, {"WS_BORDER", 0x00800000L}, {"WS_DLGFRAME", 0x00400000L},
    {"WS_VSCROLL", 0x00200000L}, {"WS_HSCROLL", 0x00100000L}, {"WS_SYSMENU", 0x00080000L},
    {"WS_THICKFRAME", 0x00040000L}, {"WS_GROUP", 0x00020000L}, {"WS_TABSTOP", 0x00010000L},
    {"WS_MINIMIZEBOX", 0x00020000L}, {"WS_MAXIMIZEBOX", 0x00010000L}, {"WS_SIZEBOX", 0x00040000L},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000L}, {"WS_POPUPWINDOW", 0x80880000L},
    {"WS_EX_DLGMODALFRAME", 0x00000001L}, {"WS_EX_NOPARENTNOTIFY", 0x00000004L}, {"WS_EX_TOPMOST", 0x00000008L},
    {"WS_EX_ACCEPTFILES", 0x00000010L}, {"WS_EX_TRANSPARENT", 0x00000020L}, {"WS_EX_TOOLWINDOW", 0x00000080L},
    {"WS_EX_WINDOWEDGE", 0x00000100L}, {"WS_EX_CLIENTEDGE", 0x00000200L}, {"WS_EX_CONTEXTHELP", 0x00000400L},
    {"WS_EX_RIGHT", 0x00001000L}, {"WS_EX_STATICEDGE", 0x00020000L}, {"WS_EX_APPWINDOW", 0x00040000L},
    // Dialog styles
    {"DS_ABSALIGN", 0x01L}, {"DS_SYSMODAL", 0x02L}, {"DS_LOCALEDIT", 0x20L}, {"DS_SETFONT", 0x40L},
    {"DS_MODALFRAME", 0x80L}, {"DS_NOIDLEMSG", 0x100L}, {"DS_SETFOREGROUND", 0x200L}, {"DS_3DLOOK", 0x0004L},
    {"DS_FIXEDSYS", 0x0008L}, {"DS_NOFAILCREATE", 0x0010L}, {"DS_CONTROL", 0x0400L}, {"DS_CENTER", 0x0800L},
    {"DS_CENTERMOUSE", 0x1000L}, {"DS_CONTEXTHELP", 0x2000L}, {"DS_SHELLFONT", 0x0048L},
    // Buttons
    {"BS_PUSHBUTTON", 0x0L}, {"BS_DEFPUSHBUTTON", 0x1L}, {"BS_CHECKBOX", 0x2L}, {"BS_AUTOCHECKBOX", 0x3L},
    {"BS_RADIOBUTTON", 0x4L}, {"BS_3STATE", 0x5L}, {"BS_AUTO3STATE", 0x6L}, {"BS_GROUPBOX", 0x7L},
    {"BS_USERBUTTON", 0x8L}, {"BS_AUTORADIOBUTTON", 0x9L}, {"BS_PUSHBOX", 0xAL}, {"BS_OWNERDRAW", 0xBL},
    {"BS_LEFTTEXT", 0x20L}, {"BS_TEXT", 0x0L}, {"BS_ICON", 0x40L}, {"BS_BITMAP", 0x80L}, {"BS_LEFT", 0x100L},
    {"BS_RIGHT", 0x200L}, {"BS_CENTER", 0x300L}, {"BS_TOP", 0x400L}, {"BS_BOTTOM", 0x800L}, {"BS_VCENTER", 0xC00L},
    {"BS_PUSHLIKE", 0x1000L}, {"BS_MULTILINE", 0x2000L}, {"BS_NOTIFY", 0x4000L}, {"BS_FLAT", 0x8000L},
    // Edits
    {"ES_LEFT", 0x0L}, {"ES_CENTER", 0x1L}, {"ES_RIGHT", 0x2L}, {"ES_MULTILINE", 0x4L}, {"ES_UPPERCASE", 0x8L},
    {"ES_LOWERCASE", 0x10L}, {"ES_PASSWORD", 0x20L}, {"ES_AUTOVSCROLL", 0x40L}, {"ES_AUTOHSCROLL", 0x80L},
    {"ES_NOHIDESEL", 0x100L}, {"ES_OEMCONVERT", 0x400L}, {"ES_READONLY", 0x800L}, {"ES_WANTRETURN", 0x1000L},
    {"ES_NUMBER", 0x2000L},
    // Statics
    {"SS_LEFT", 0x0L}, {"SS_CENTER", 0x1L}, {"SS_RIGHT", 0x2L}, {"SS_ICON", 0x3L}, {"SS_BLACKRECT", 0x4L},
    {"SS_GRAYRECT", 0x5L}, {"SS_WHITERECT", 0x6L}, {"SS_BLACKFRAME", 0x7L}, {"SS_GRAYFRAME", 0x8L},
    {"SS_WHITEFRAME", 0x9L}, {"SS_USERITEM", 0xAL}, {"SS_SIMPLE", 0xBL}, {"SS_LEFTNOWORDWRAP", 0xCL},
    {"SS_OWNERDRAW", 0xDL}, {"SS_BITMAP", 0xEL}, {"SS_ENHMETAFILE", 0xFL}, {"SS_ETCHEDHORZ", 0x10L},
    {"SS_ETCHEDVERT", 0x11L}, {"SS_ETCHEDFRAME", 0x12L}, {"SS_NOPREFIX", 0x80L}, {"SS_NOTIFY", 0x100L},
    {"SS_CENTERIMAGE", 0x200L}, {"SS_RIGHTJUST", 0x400L}, {"SS_REALSIZEIMAGE", 0x800L}, {"SS_SUNKEN", 0x1000L},
    // List boxes
    {"LBS_NOTIFY", 0x1L}, {"LBS_SORT", 0x2L}, {"LBS_NOREDRAW", 0x4L}, {"LBS_MULTIPLESEL", 0x8L},
    {"LBS_OWNERDRAWFIXED", 0x10L}, {"LBS_OWNERDRAWVARIABLE", 0x20L}, {"LBS_HASSTRINGS", 0x40L},
    {"LBS_USETABSTOPS", 0x80L}, {"LBS_NOINTEGRALHEIGHT", 0x100L}, {"LBS_MULTICOLUMN", 0x200L},
    {"LBS_WANTKEYBOARDINPUT", 0x400L}, {"LBS_EXTENDEDSEL", 0x800L}, {"LBS_DISABLENOSCROLL", 0x1000L},
    {"LBS_NODATA", 0x2000L}, {"LBS_NOSEL", 0x4000L}, {"LBS_STANDARD", 0xA00003L},
    // Combo boxes
    {"CBS_SIMPLE", 0x1L}, {"CBS_DROPDOWN", 0x2L}, {"CBS_DROPDOWNLIST", 0x3L}, {"CBS_OWNERDRAWFIXED", 0x10L},
    {"CBS_OWNERDRAWVARIABLE", 0x20L}, {"CBS_AUTOHSCROLL", 0x40L}, {"CBS_OEMCONVERT", 0x80L}, {"CBS_SORT", 0x100L},
    {"CBS_HASSTRINGS", 0x200L}, {"CBS_NOINTEGRALHEIGHT", 0x400L}, {"CBS_DISABLENOSCROLL", 0x800L},
    {"CBS_UPPERCASE", 0x2000L}, {"CBS_LOWERCASE", 0x4000L},
    // Scroll bars
    {"SBS_HORZ", 0x0L}, {"SBS_VERT", 0x1L}, {"SBS_TOPALIGN", 0x2L}, {"SBS_LEFTALIGN", 0x2L},
    {"SBS_BOTTOMALIGN", 0x4L}, {"SBS_RIGHTALIGN", 0x4L}, {"SBS_SIZEBOX", 0x8L}, {"SBS_SIZEGRIP", 0x10L},
    // Common controls
    {"TBS_AUTOTICKS", 0x1L}, {"TBS_VERT", 0x2L}, {"TBS_HORZ", 0x0L}, {"TBS_TOP", 0x4L}, {"TBS_BOTTOM", 0x0L},
    {"TBS_LEFT", 0x4L}, {"TBS_RIGHT", 0x0L}, {"TBS_BOTH", 0x8L}, {"TBS_NOTICKS", 0x10L},
    {"TBS_ENABLESELRANGE", 0x20L}, {"TBS_FIXEDLENGTH", 0x40L}, {"TBS_NOTHUMB", 0x80L},
    {"UDS_WRAP", 0x1L}, {"UDS_SETBUDDYINT", 0x2L}, {"UDS_ALIGNRIGHT", 0x4L}, {"UDS_ALIGNLEFT", 0x8L},
    {"UDS_AUTOBUDDY", 0x10L}, {"UDS_ARROWKEYS", 0x20L}, {"UDS_HORZ", 0x40L}, {"UDS_NOTHOUSANDS", 0x80L},
    {"PBS_SMOOTH", 0x1L}, {"PBS_VERTICAL", 0x4L},
    {"TCS_TABS", 0x0L}, {"TCS_MULTILINE", 0x200L}, {"TCS_BUTTONS", 0x100L}, {"TCS_FIXEDWIDTH", 0x400L},
    {"TCS_FOCUSNEVER", 0x8000L}, {"TCS_TOOLTIPS", 0x4000L},
    {"TVS_HASBUTTONS", 0x1L}, {"TVS_HASLINES", 0x2L}, {"TVS_LINESATROOT", 0x4L}, {"TVS_EDITLABELS", 0x8L},
    {"TVS_DISABLEDRAGDROP", 0x10L}, {"TVS_SHOWSELALWAYS", 0x20L},
    {"LVS_ICON", 0x0L}, {"LVS_REPORT", 0x1L}, {"LVS_SMALLICON", 0x2L}, {"LVS_LIST", 0x3L},
    {"LVS_SINGLESEL", 0x4L}, {"LVS_SHOWSELALWAYS", 0x8L}, {"LVS_SORTASCENDING", 0x10L},
    {"LVS_SORTDESCENDING", 0x20L}, {"LVS_SHAREIMAGELISTS", 0x40L}, {"LVS_NOLABELWRAP", 0x80L},
    {"LVS_AUTOARRANGE", 0x100L}, {"LVS_EDITLABELS", 0x200L}, {"LVS_NOSCROLL", 0x2000L},
    {"LVS_ALIGNLEFT", 0x800L}, {"LVS_NOCOLUMNHEADER", 0x4000L}, {"LVS_NOSORTHEADER", 0x8000L},
    // Dialog answers and static id
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
    {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", -1},
    // Languages
    {"LANG_NEUTRAL", 0x00}, {"LANG_ENGLISH", 0x09}, {"LANG_GERMAN", 0x07}, {"LANG_FRENCH", 0x0C},
    {"SUBLANG_NEUTRAL", 0x00}, {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_SYS_DEFAULT", 0x02},
    {"SUBLANG_ENGLISH_US", 0x01}, {"SUBLANG_ENGLISH_UK", 0x02},
    // Virtual keys
    {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10}, {"VK_CONTROL", 0x11},
    {"VK_MENU", 0x12}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22},
    {"VK_END", 0x23}, {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27},
    {"VK_DOWN", 0x28}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_F1", 0x70}, {"VK_F2", 0x71},
    {"VK_F3", 0x72}, {"VK_F4", 0x73}, {"VK_F5", 0x74}, {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77},
    {"VK_F9", 0x78}, {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B},
    // The class library's command and string ids
    {"ID_SEPARATOR", 0}, {"ID_APP_ABOUT", 57664}, {"ID_APP_EXIT", 57665}, {"ID_EDIT_COPY", 57634},
    {"ID_EDIT_CUT", 57635}, {"ID_EDIT_PASTE", 57637}, {"ID_VIEW_TOOLBAR", 59392}, {"ID_VIEW_STATUS_BAR", 59393},
    {"ID_NEXT_PANE", 57680}, {"ID_PREV_PANE", 57681}, {"AFX_IDS_APP_TITLE", 57344}, {"AFX_IDS_IDLEMESSAGE", 57345},
    {"ID_INDICATOR_CAPS", 59137}, {"ID_INDICATOR_NUM", 59138}, {"ID_INDICATOR_SCRL", 59139},
};
} // namespace

// The result must be tested before the value is used, because 0 and -1 are real answers here:
// WS_OVERLAPPED gives 0 and IDC_STATIC gives -1. The match is exact and minds case, so "idok" is
// not found although "IDOK" gives 1. On a match the pointer is written without a null check, so
// the caller has to pass a real long.
bool LookupSymbol(const std::string& name, long* value)
{
    // A plain walk in table order, so the entries need no sorting and a new one can go under
    // whichever heading suits it. If a name were entered twice, the upper entry would win.
    for (const Symbol& s : kSymbols)
        if (name == s.name) {
            *value = s.value;
            return true;
        }
    // An unknown name, the empty string included, leaves *value as the caller had it.
    return false;
}

// Compares the whole name as written and strips no folder: "Windows.H" is known, while
// "sdk/windows.h" is not. The file is not looked for on disk; only the spelling counts.
bool IsKnownSystemHeader(const std::string& name)
{
    // Entries must be in lower case, because only the caller's name is folded before the
    // comparison; one with a capital could never match. Since folders are not stripped,
    // win32/windows.h needs an entry of its own beside windows.h.
    static const char* headers[] = {"windows.h", "winres.h", "winresrc.h", "afxres.h", "commctrl.h",
        "winuser.h", "richedit.h", "dlgs.h", "prsht.h", "win32/windows.h", "afxres.rc"};
    std::string lower;
    // Folds A to Z by arithmetic, so the result does not depend on the locale: 'W' is 87, and 87 -
    // 65 + 97 is 119, 'w'. Digits, dots, slashes and bytes beyond ASCII pass through unchanged.
    for (char c : name)
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The left side is a std::string, so this compares the characters and not the pointers.
    for (const char* h : headers)
        if (lower == h)
            return true;
    return false;
}

} // namespace rc
