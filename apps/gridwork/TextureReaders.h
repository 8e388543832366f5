// Gridwork's texture services: the readers behind the file-based texture sources of the model
// (BMP, PNG and WAD2 pictures, the list of a WAD2 file's textures), the Textures windoid's choice,
// the texture dialogs, the shell's conflict box and its progress window, which also follows the
// readers' rows.
#pragma once
#include "model/TextureServices.h"

class GridworkTextures : public TextureServices {
public:
    int ReadPicture(int32_t kind, const char* path, const uint8_t* lump, int32_t lumpSize,
        K_Offscreen** out) override;
    int ListWadTextures(const char* path, std::vector<WadLumpChoice>* out) override;
    int SelectTextures(
        const std::vector<WadLumpChoice>& lumps, std::vector<int32_t>* picked) override;
    int ChooseTextureFiles(std::vector<std::string>* paths) override;
    int AskTextureConflict(const char* message, int buttons) override;
    void TextureAnnounced(void* owner, TextureEntry* entry) override;
    TextureEntry* CurrentTexture(DesignDocument* document) override;
    bool ChosenTexture(DesignDocument* document, TextureEntry** texture) override;
    void OpenProgress(const char* message, int32_t total) override;
    void ProgressLine(const char* text) override;
    void ProgressValue(int32_t value) override;
    void ProgressStep() override;
    void CloseProgress() override;
};

// Installs Gridwork's texture services and the picture readers' progress.
void InstallGridworkTextures();
void RemoveGridworkTextures();
