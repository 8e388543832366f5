// PNG files into offscreens and offscreens into PNG files.
#pragma once
#include "codecs/ImageImporter.h"

class PngCodec;
class RowTransfer;

class PngImporter : public ImageImporter {
public:
    ~PngImporter() override;
    int Import(int depth) override;

private:
    PngCodec* codec_ = nullptr;
    RowTransfer* transfer_ = nullptr;
};

class PngExporter : public ImageExporter {
public:
    ~PngExporter() override;
    // depth -1: the offscreen's own; 8 or 16 write a palette PNG, 24 an RGB one.
    int Export(int depth, int grey, int compress) override;

private:
    PngCodec* codec_ = nullptr;
    RowTransfer* transfer_ = nullptr;
};
