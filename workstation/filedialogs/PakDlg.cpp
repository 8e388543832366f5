/*
 * Lists a pack file as a tree and extracts one file, one folder or everything, with a question
 * before replacing, a progress window and a report of what was left out. The directory's flat
 * names go into a PakOutline, which is sorted and copied into the tree control. An extraction gets
 * a fresh ListSink that carries its questions and progress to the user, and its result goes to
 * Finish. The progress window disables its owner and handles messages inside Step, because the
 * copying call does not return to the message loop meanwhile. CreatePakWithProgress uses the same
 * window while a pack is built.
 */
#include "workstation/filedialogs/PakDlg.h"

#include "formats/Pak.h"
#include "mfc/CWinApp.h"
#include "workstation/app/Messages.h"
#include "workstation/filedialogs/EditorSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Extraction tells the list about what it made, as the other editors do, and asks before it
// writes over a file as the shell's copy does.
class ListSink : public PakExtractSink {
public:
    explicit ListSink(CWnd* owner) : m_owner(owner) {}
    void CheckForDirectory(const std::string& path) override { EditorCheckForDirectory(path); }
    void CheckForFile(const std::string& path) override { EditorCheckForFile(path); }
    // The progress window shows once there is more than one block to copy.
    bool Progress(uint64_t done, uint64_t total) override
    {
        // Made at the first call that needs it and then kept; a total of one block or less never
        // opens it.
        if (!m_progress && total > kPakCopyBlock)
            m_progress = std::make_unique<CExtractProgressDlg>(m_owner);
        // False once the user has cancelled; without a window there is nothing to cancel.
        return !m_progress || m_progress->Step(done, total);
    }
    PakReplace MayReplace(const std::string& path) override
    {
        // The answer lasts as long as this sink, so the next extraction asks again.
        if (m_all)
            return PakReplace::Yes;
        // Asks with the bare file name: "out/a.txt" becomes "a.txt". Without a slash, npos + 1
        // wraps to 0 and the whole path is used.
        CReplaceDlg ask(path.substr(path.find_last_of('/') + 1), m_owner);
        switch (ask.DoModal()) {
        case CReplaceDlg::kYesToAll:
            m_all = true;
            return PakReplace::Yes;
        case IDYES:
            return PakReplace::Yes;
        case IDNO:
            return PakReplace::No;
        // Closing the question in some other way, Esc included, counts as cancelling, not as a no.
        default:
            return PakReplace::Cancel;
        }
    }

private:
    CWnd* m_owner;
    bool m_all = false; // Yes to All was chosen
    // Its destructor gives the owner its input back, which happens when the sink goes.
    std::unique_ptr<CExtractProgressDlg> m_progress;
};

std::string Megabytes(uint64_t bytes)
{
    // Rounds up to whole units of 2^20 bytes, so 1 byte gives "1" and only 0 gives "0".
    std::string digits = std::to_string((bytes + (1u << 20) - 1) >> 20);
    // Commas go in from the right: "1234567" becomes "1234,567" at 7 and "1,234,567" at 4, and the
    // loop stops at 1.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

} // namespace

BEGIN_MESSAGE_MAP(CReplaceDlg, CDialog)
ON_BN_CLICKED(IDYES, OnYes)
ON_BN_CLICKED(CReplaceDlg::kYesToAll, OnYesToAll)
ON_BN_CLICKED(IDNO, OnNo)
END_MESSAGE_MAP()

CReplaceDlg::CReplaceDlg(const std::string& name, CWnd* parent) : CDialog(170, parent), m_Name(name)
{}

BOOL CReplaceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, 1200,
        ("This folder already contains a file named \"" + m_Name
            + "\".\n\nDo you want to replace the existing file?")
            .c_str());
    return TRUE;
}

// Orders by the kind stored with an item, 0 for a folder and 1 for a file, so folders come first.
// The signature is the one a tree control's sort callback needs; PakOutline calls it directly.
int CALLBACK CompareItemKind(LPARAM first, LPARAM second, LPARAM)
{
    long a = long(first), b = long(second);
    return a == b ? 0 : (a > b ? 1 : -1);
}

BEGIN_MESSAGE_MAP(CPakDlg, CDialog)
ON_BN_CLICKED(1004, OnExit)
ON_BN_CLICKED(1095, OnUnpack)
ON_BN_CLICKED(1089, OnExtract)
ON_NOTIFY(TVN_SELCHANGED, 1093, OnSelchangedTree)
END_MESSAGE_MAP()

CPakDlg::CPakDlg(const EditorInputs& inputs, CWnd* parent)
    : CDialog(150, parent), m_PakPath(inputs.path), m_FileName(inputs.name.c_str())
{}

void CPakDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, 1093, m_Tree);
    DDX_Text(dx, 1053, m_FileName);
}

// Button 1089 stays disabled until OnSelchangedTree reports a selection. If the directory cannot
// be loaded, the dialog stays open with an empty tree.
BOOL CPakDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Sort.lpfnCompare = CompareItemKind;
    m_Sort.lParam = 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, 1089), FALSE);
    LoadDirectory();
    return TRUE;
}

void CPakDlg::LoadDirectory()
{
    WaitCursor wait;
    PakDirectory dir;
    if (dir.Load(m_PakPath) != kPakOk) {
        ShowMessage("Couldn't open the file!", m_PakPath);
        return;
    }
    // The outline is built whole and then shown, each folder's items sorted once: sorting the
    // control's items after every entry took time in the square of a folder's size.
    m_Outline = PakOutline();
    for (const PakDirEntry& e : dir.Entries())
        InsertPath(e.name);
    Show(m_Outline.Root(), TVI_ROOT);
    // The tree control keeps its own copies of the texts, so the nodes can be freed at once.
    m_Outline = PakOutline();
}

void CPakDlg::InsertPath(std::string name) { m_Outline.Add(name); }

void CPakDlg::Show(const PakOutline::Node* node, HTREEITEM item)
{
    // The root node itself is not shown; its children become the top items. TVI_LAST keeps the
    // order Ordered() gives, and the children of an item follow by recursion.
    for (const PakOutline::Node* child : node->Ordered()) {
        HTREEITEM c = m_Tree.InsertItem(TVIF_TEXT | TVIF_PARAM, child->text.c_str(), 0, 0, 0, 0,
            LPARAM(child->kind), item, TVI_LAST);
        Show(child, c);
    }
}

// The outline.

PakOutline::PakOutline() : m_root(std::make_unique<Node>()) {}

// Splits a name at its slashes: "maps/e1/a.bsp" makes or finds folder "maps", then "e1" in it, and
// adds file "a.bsp" there. A name without a slash goes directly under the root.
void PakOutline::Add(const std::string& name)
{
    Node* parent = m_root.get();
    size_t at = 0;
    for (size_t slash; (slash = name.find('/', at)) != std::string::npos; at = slash + 1) {
        std::string part = name.substr(at, slash - at);
        // Any item of that text counts, a file too; the first one shown of that text, which
        // is the first made.
        auto found = parent->byText.find(part);
        parent = found != parent->byText.end() ? found->second : parent->Make(part, 0);
    }
    // The last part is not looked up first, so a name that occurs twice gives two items.
    parent->Make(name.substr(at), 1);
}

PakOutline::Node* PakOutline::Node::Make(const std::string& name, long itemKind)
{
    children.push_back(std::make_unique<Node>());
    // The node is held by unique_ptr, so this pointer stays good when the vector grows.
    Node* n = children.back().get();
    n->text = name;
    n->kind = itemKind;
    // emplace leaves an existing entry alone, so a text keeps leading to the first node made with
    // it.
    byText.emplace(name, n);
    return n;
}

// Returns pointers into children, valid only while this node lives and is not changed. Folders
// "maps" and "gfx" with file "a.txt" come out as gfx, maps, a.txt.
std::vector<const PakOutline::Node*> PakOutline::Node::Ordered() const
{
    std::vector<const Node*> order;
    order.reserve(children.size());
    for (const auto& c : children)
        order.push_back(c.get());
    // Folders before files (the dialog's comparison), each group in the control's alphabetical
    // order, items of equal text in the order they came.
    std::stable_sort(order.begin(), order.end(), [](const Node* a, const Node* b) {
        int kindOrder = CompareItemKind(LPARAM(a->kind), LPARAM(b->kind), 0);
        if (kindOrder != 0)
            return kindOrder < 0;
        return lstrcmpiA(a->text.c_str(), b->text.c_str()) < 0;
    });
    return order;
}

// The folder the list shows comes first, then the pack's own: "C:/games/pak0.pak" gives
// "C:/games/" with its slash, and a bare "pak0.pak" gives ".".
std::string CPakDlg::DestinationFolder() const
{
    std::string listed = EditorListedDirectory();
    if (!listed.empty())
        return listed;
    size_t slash = m_PakPath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : m_PakPath.substr(0, slash + 1);
}

void CPakDlg::OnSelchangedTree(NMHDR*, LRESULT* result)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, 1089), TRUE);
    *result = 0;
}

void CPakDlg::OnExtract()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!item)
        return;
    std::string path = (const char*)m_Tree.GetItemText(item);
    // Climbs to the top item, putting each parent's text in front: "a.bsp", then "e1/a.bsp", then
    // "maps/e1/a.bsp".
    for (HTREEITEM up = m_Tree.GetParentItem(item); up; up = m_Tree.GetParentItem(up))
        path = std::string((const char*)m_Tree.GetItemText(up)) + "/" + path;
    WaitCursor wait;
    ListSink sink(this);
    FileMessage msg;
    PakExtractStats stats;
    // Having children decides what is a folder, not the stored kind, because Add can hang items
    // under a file of the same text.
    int result = m_Tree.GetChildItem(item)
        ? PakExtractFolder(m_PakPath, path + "/", DestinationFolder(), &sink, &msg, &stats)
        : PakExtractFile(m_PakPath, path, DestinationFolder(), &sink, &msg, &stats);
    Finish(result, msg, stats);
}

void CPakDlg::OnUnpack()
{
    WaitCursor wait;
    ListSink sink(this);
    FileMessage msg;
    PakExtractStats stats;
    // msg and stats are passed by reference, so Finish sees what PakUnpack put there whatever the
    // order in which the arguments are evaluated.
    Finish(PakUnpack(m_PakPath, DestinationFolder(), &sink, &msg, &stats), msg, stats);
}

// A zero result shows the message and closes the dialog; otherwise it stays open for further
// extractions, after a report if entries were skipped.
void CPakDlg::Finish(int result, const FileMessage& msg, const PakExtractStats& stats)
{
    if (!result) {
        ShowFileMessage(msg);
        EndDialog(IDOK);
        return;
    }
    // Files kept at the user's word are no failure; entries passed over are told, never taken
    // for a whole extraction.
    int skipped = stats.unsafeNames + stats.badEntries + stats.writeFailures + stats.clashes;
    if (skipped) {
        CNotExtractedDlg report(skipped == 1
                ? std::string("1 entry could not be extracted.")
                : std::to_string(skipped) + " entries could not be extracted.",
            stats.notExtracted, this);
        report.DoModal();
    }
}

// Null unless set. Step calls it after updating the bar and text but before handling messages, so
// a message the hook posts to the window is handled in that same step.
void (*ExtractProgressHook)(HWND progress, uint64_t done, uint64_t total) = nullptr;

CExtractProgressDlg::CExtractProgressDlg(CWnd* owner, const char* caption)
    : CDialog(171, owner), m_owner(owner)
{
    // Created modeless, so the constructor returns and the copying can go on. Disabling the owner
    // below gives the effect of a modal dialog.
    Create(171, owner);
    if (caption)
        SetWindowText(caption);
    if (m_owner && m_owner->m_hWnd)
        ::EnableWindow(m_owner->m_hWnd, FALSE);
    ::SendDlgItemMessageA(m_hWnd, 1211, PBM_SETRANGE32, 0, 1000);
    ShowWindow(SW_SHOW);
    // Paints now, without waiting for the message loop.
    UpdateWindow();
}

CExtractProgressDlg::~CExtractProgressDlg()
{
    // The owner takes input again before this window goes, so the activation returns to it.
    if (m_owner && m_owner->m_hWnd)
        ::EnableWindow(m_owner->m_hWnd, TRUE);
    if (m_hWnd)
        DestroyWindow();
}

bool CExtractProgressDlg::Step(uint64_t done, uint64_t total)
{
    if (!m_hWnd)
        return !m_cancelled;
    // Matches the 0 to 1000 range set on the bar: 512 of 2048 bytes gives 250. A total of 0 shows
    // as full, which also avoids a division by zero.
    int permille = total ? int(done * 1000 / total) : 1000;
    ::SendDlgItemMessageA(m_hWnd, 1211, PBM_SETPOS, (WPARAM)permille, 0);
    std::string line = Megabytes(done) + " of " + Megabytes(total) + " MB";
    ::SetDlgItemTextA(m_hWnd, 1210, line.c_str());
    if (ExtractProgressHook)
        ExtractProgressHook(m_hWnd, done, total);
    MSG msg;
    // The null window takes messages for the whole thread, so the other windows keep painting. The
    // flag is tested first, so after a cancel the remaining messages stay queued.
    while (!m_cancelled && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessage has removed the quit message, so it is posted again with its exit code for
        // the outer loop, and the copying is stopped.
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(int(msg.wParam));
            m_cancelled = true;
            break;
        }
        // Gives this modeless window its dialog keys, such as Tab and Esc; other messages go the
        // usual way.
        if (!::IsDialogMessageA(m_hWnd, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return !m_cancelled;
}

BEGIN_MESSAGE_MAP(CNotExtractedDlg, CDialog)
ON_BN_CLICKED(1222, OnCopy)
END_MESSAGE_MAP()

CNotExtractedDlg::CNotExtractedDlg(
    std::string summary, const std::vector<std::string>& lines, CWnd* parent)
    : CDialog(172, parent), m_Summary(std::move(summary))
{
    // A multi-line edit control needs CR LF between lines; the separator goes before each line but
    // the first, so none trails.
    for (const std::string& line : lines)
        m_List += (m_List.empty() ? "" : "\r\n") + line;
}

BOOL CNotExtractedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetDlgItemTextA(m_hWnd, 1220, m_Summary.c_str());
    ::SetDlgItemTextA(m_hWnd, 1221, m_List.c_str());
    return TRUE;
}

void CNotExtractedDlg::OnCopy()
{
    if (!::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    // CF_TEXT needs a terminating zero, hence the extra byte, and the clipboard needs a movable
    // block.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, m_List.size() + 1)) {
        if (void* at = ::GlobalLock(block)) {
            std::memcpy(at, m_List.c_str(), m_List.size() + 1);
            ::GlobalUnlock(block);
            // On success the system owns the block and it must not be freed here; clearing the
            // pointer skips the GlobalFree below, which is for the failure paths.
            if (::SetClipboardData(CF_TEXT, block))
                block = nullptr;
        }
        if (block)
            ::GlobalFree(block);
    }
    ::CloseClipboard();
}

// Returns what CreatePak gave, or an empty string after a failure or a cancel. A failure is shown
// with failText and any reason; a cancel is silent, since the user asked for it.
std::string CreatePakWithProgress(
    const std::string& directory, bool lowerCase, const std::string& failText)
{
    WaitCursor wait;
    std::unique_ptr<CExtractProgressDlg> window;
    bool stopped = false;
    FileMessage msg;
    std::string pack
        = CreatePak(directory, lowerCase, &msg, nullptr, [&](uint64_t done, uint64_t total) {
              if (!window && total > kPakCopyBlock)
                  window = std::make_unique<CExtractProgressDlg>(AfxGetMainWnd(), "Creating Pack");
              stopped = window && !window->Step(done, total);
              return !stopped;
          });
    // Closes the window before any message box, so the main window takes input again first.
    window.reset();
    if (stopped)
        return std::string();
    if (pack.empty())
        ShowMessage(failText + (msg.text.empty() ? "" : "\n" + msg.text));
    else if (!msg.text.empty())
        ShowMessage(msg.text, msg.caption, MB_OK | MB_ICONINFORMATION);
    return pack;
}

int ShowPakEditor(const EditorInputs& inputs)
{
    CPakDlg dlg(inputs, CWnd::FromHandle(::GetActiveWindow()));
    return (int)dlg.DoModal();
}
