/*
 * Gives the model answers to work with while no upper layer has installed its own: reads fail with
 * -1, the choosers report a cancel, the queries find nothing and the progress calls do nothing.
 * Callers reach whichever object is in the slot through Textures.
 */
#include "model/TextureServices.h"

int TextureServices::ReadPicture(int32_t, const char*, const uint8_t*, int32_t, K_Offscreen**)
{
    return -1;
}

int TextureServices::ListWadTextures(const char*, std::vector<WadLumpChoice>*) { return -1; }

int TextureServices::SelectTextures(const std::vector<WadLumpChoice>&, std::vector<int32_t>*)
{
    return 1;
}

int TextureServices::ChooseTextureFiles(std::vector<std::string>*) { return 1; }

// 0 counts as a closed box, so AddOne adds nothing and still reports success.
int TextureServices::AskTextureConflict(const char*, int) { return 0; }

void TextureServices::TextureAnnounced(void*, TextureEntry*) {}

TextureEntry* TextureServices::CurrentTexture(DesignDocument*) { return nullptr; }

bool TextureServices::ChosenTexture(DesignDocument*, TextureEntry**) { return false; }

void TextureServices::OpenProgress(const char*, int32_t) {}

void TextureServices::ProgressLine(const char*) {}

void TextureServices::ProgressValue(int32_t) {}

void TextureServices::ProgressStep() {}

void TextureServices::CloseProgress() {}

TextureServices& Textures() { return SlotOf<TextureServices>().Get(); }

TextureServices* InstallTextureServices(TextureServices* services)
{
    return SlotOf<TextureServices>().Install(services);
}
