// A file editor over the pictures of one file (a model's skins, a sprite's frames), shown one at
// a time: the arrows step through them; the one shown is exported, replaced, deleted or edited
// outside as a PCX picture named after the file and its number, and a picture is added after it.
// Each change is written to the file at once.
#pragma once
#include "workstation/filedialogs/PreviewDlg.h"

#include <functional>
#include <string>

struct FileMessage;

class CPictureSeriesDlg : public CPreviewDlg {
public:
    // What the file's class does with picture n (1-based) of the file at `path`.
    struct FileCalls {
        using Transfer = std::function<int(const std::string& path, int n,
            const std::string& pcxPath, const uint8_t* palette, FileMessage* msg)>;
        Transfer exportTo, replaceFrom, addFrom; // add: after picture n
        std::function<int(const std::string& path, int n, FileMessage* msg)> remove;
    };
    // The calls made through the members of a file class constructed from the path.
    template <class File, class Transfer, class Remove>
    static FileCalls CallsOf(
        Transfer exportTo, Transfer replaceFrom, Transfer addFrom, Remove remove)
    {
        auto transfer = [](Transfer member) -> FileCalls::Transfer {
            return [member](const std::string& path, int n, const std::string& pcxPath,
                       const uint8_t* palette, FileMessage* msg) {
                const File file(path);
                return (file.*member)(n, pcxPath, palette, msg);
            };
        };
        return {transfer(exportTo), transfer(replaceFrom), transfer(addFrom),
            [remove](const std::string& path, int n, FileMessage* msg) {
                return (File(path).*remove)(n, msg);
            }};
    }

    CPictureSeriesDlg(UINT templateId, const EditorInputs& inputs, const RECT& pane,
        FileCalls calls, const char* deleteCaption, CWnd* parent);

    int m_Count = 0;
    int m_Current = 0; // 1-based; 0 while there are none

    // The name Export and Edit offer for picture n: torch_2.pcx for torch.spr at 2.
    std::string PictureName(int n) const;

protected:
    // Shows picture m_Current (none at 0); false when it could not be read.
    virtual bool LoadPicture() = 0;
    // Before another picture is shown; false keeps this one.
    virtual bool LeavePicture() { return true; }

    void OnNext();
    void OnPrevious();
    void OnExport();
    void OnReplace();
    void OnAdd();
    void OnDelete();
    void OnEdit();
    LRESULT OnEditDone(WPARAM, LPARAM) override;
    DECLARE_MESSAGE_MAP()

    // The open-file dialog for the picture Replace or Add reads, offering the name of picture n.
    std::string PickPicture(int n);

    // A Replace that failed (but for the file itself) shows the picture again all the same.
    bool m_ReloadsFailedReplace = false;
    // Add shows the last picture instead of the new one.
    bool m_AddShowsLast = false;
    std::string m_TempFile;

private:
    FileCalls m_Calls;
    const char* m_DeleteCaption;
};
