// One texture of a WAD2 file into a new offscreen, its indices through the game palette
// brightened by a gamma of 1.5.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "library/textures/Wad2Textures.h"

class K_Offscreen;

class WadTextureImporter {
public:
    ~WadTextureImporter();

    int Init(const std::string& path);
    // Keeps a copy of the reference.
    int SetTexture(const TextureReference& reference);
    // 0 and an offscreen of the texture's size, or -1 after an alert.
    int Import(int depth);
    K_Offscreen* TakeOffscreen();
    void Close();

    // 256 x (value / 256) ^ (1 / 1.5), for one 8-bit channel.
    static uint8_t Brighten(uint8_t value);

private:
    std::string path_;
    std::unique_ptr<TextureReference> reference_;
    std::unique_ptr<Wad2Reader> reader_;
    K_Offscreen* offscreen_ = nullptr;
};
