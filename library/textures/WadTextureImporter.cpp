/*
 * Turns one texture of a WAD2 file into an offscreen. Init stores the path and SetTexture the
 * reference, and both must come before Import, which opens the reader, finds the texture and
 * passes its rows through a gamma transfer. A successful Import leaves the reader open for the
 * next one, and Close drops it. The finished offscreen belongs to the importer until TakeOffscreen
 * hands it over.
 */
#include "library/textures/WadTextureImporter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/K_Offscreen.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"

WadTextureImporter::~WadTextureImporter() { Close(); }

int WadTextureImporter::Init(const std::string& path)
{
    path_ = path;
    return 0;
}

int WadTextureImporter::SetTexture(const TextureReference& reference)
{
    reference_ = reference.Clone();
    return 0;
}

// Value 64 gives 256 x 0.25 ^ (2/3), about 101.6, and is cut to 101. Value 255 gives about 255.3,
// which the cap brings down to 255.
uint8_t WadTextureImporter::Brighten(uint8_t value)
{
    // The nudge keeps results that are whole numbers in exact arithmetic (value 4 gives 16)
    // from falling to the integer below.
    const double v = 256.0 * std::pow(value / 256.0, 1.0 / 1.5) + 1e-9;
    return uint8_t(std::min(255.0, v));
}

int WadTextureImporter::Import(int depth)
{
    if (!reference_ || path_.empty())
        return -1;
    std::string alert;
    if (!reader_) {
        reader_ = std::make_unique<Wad2Reader>();
        if (reader_->Open(path_, &alert) != 0) {
            if (!alert.empty())
                AlertBox(alert.c_str());
            // With the reader dropped, the next Import opens the file afresh.
            reader_.reset();
            return -1;
        }
    }
    if (reader_->FindTexture(*reference_, &alert) != 0) {
        if (!alert.empty())
            AlertBox(alert.c_str());
        reader_.reset();
        return -1;
    }
    const int width = int(reader_->Width()), height = int(reader_->Height());
    // The size is checked before an offscreen is made: 4096 by 4096 passes, while 4097 either way
    // answers -1 without an alert.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        reader_.reset();
        return -1;
    }
    if (offscreen_)
        offscreen_->Dispose();
    offscreen_ = new K_Offscreen;
    const RECT rect = {0, 0, width, height};
    // A depth of -1 means the screen's depth but at most 8, so a 32-bit screen gives 8.
    if (offscreen_->Init(&rect, depth == -1 ? std::min(GetScreenDepth(), 8) : depth, nullptr, 0, 0)
        != 0) {
        AlertBox("There is not enough memory allocated to complete this operation.");
        offscreen_->Dispose();
        offscreen_ = nullptr;
        reader_.reset();
        return -1;
    }
    // The game palette's indices go through the row transfer, which brightens each channel by
    // the gamma on the way in.
    RowTransfer transfer;
    transfer.SetGamma(1.5);
    if (transfer.OpenForWrite(
            offscreen_, nullptr, 8, &reader_->Palette(), kTransferTopFirst | kTransferGamma)
        != 0) {
        offscreen_->Dispose();
        offscreen_ = nullptr;
        reader_.reset();
        return -1;
    }
    std::vector<uint8_t> row(static_cast<size_t>(width), 0);
    int r = 0;
    for (int y = 0; y < height && r == 0; ++y) {
        r = reader_->ReadRow(row.data(), row.size());
        // One row is handed over at a time, so an answer other than 1 is a failure and ends the
        // loop.
        if (r == 0 && transfer.WriteRows(row.data(), 1, y, width) != 1)
            r = -1;
    }
    // The transfer was opened on the offscreen, so it is closed before a failure disposes that
    // offscreen.
    transfer.Close();
    if (r != 0) {
        offscreen_->Dispose();
        offscreen_ = nullptr;
        return -1;
    }
    return 0;
}

// The caller must dispose what it gets. A second call answers null until another Import succeeds.
K_Offscreen* WadTextureImporter::TakeOffscreen()
{
    K_Offscreen* o = offscreen_;
    offscreen_ = nullptr;
    return o;
}

void WadTextureImporter::Close()
{
    if (offscreen_)
        offscreen_->Dispose();
    offscreen_ = nullptr;
    reader_.reset();
    reference_.reset();
}
