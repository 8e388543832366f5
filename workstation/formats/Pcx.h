// The PCX picture codec: 8 bits per pixel in one plane, run-length encoded, with a 256-colour
// palette in the last 768 bytes. Pictures are width x height palette indices, top row first.
#pragma once
#include "formats/ByteIO.h"

#include <string>

struct FileMessage;

constexpr size_t kPcxHeaderSize = 128;

enum PcxResult {
    kPcxOk = 0,
    kPcxCannotOpen = -1,
    kPcxNotSupported = -2, // not run-length encoded 8-bit
    kPcxBadHeader = -3, // empty or inverted size, bytes per line 0 or below the width
    kPcxTruncated = -4, // too short for its palette or its pixels
};

bool IsValidPcx(const std::string& path);
int GetPcxSize(const std::string& path, int* width, int* height);
// Decodes a whole file held in memory; the pixels are brought into `refPalette` (768 bytes)
// when the file's palette differs from it (null: left as stored).
int DecodePcx(const uint8_t* data, size_t size, int* width, int* height, const uint8_t* refPalette,
    Bytes& pixels);
int ReadPcx(
    const std::string& path, int* width, int* height, const uint8_t* refPalette, Bytes& pixels);
// The complete file for the picture; empty when the picture has no rows or no columns, or its
// size cannot be stored in a PCX header.
Bytes WritePcx(const uint8_t* pixels, int width, int height, const uint8_t* palette);
// Writes the picture as a PCX file in place of any old one; on failure reports "Operation failed!
// Data size zero." (an empty picture: nothing is written) or `writeFailure` with the path, and
// returns 0.
int SavePcxFile(const std::string& pcxPath, const uint8_t* pixels, int width, int height,
    const uint8_t* palette, FileMessage* msg,
    const char* writeFailure = "Couldn't create the pcx file!");
// Reads a whole picture brought into `refPalette`; reports "Not a valid pcx file!" and returns 0
// when it cannot.
int LoadPcxFile(const std::string& pcxPath, const uint8_t* refPalette, Bytes& pixels, int* width,
    int* height, FileMessage* msg);
void PutPcxRun(int count, uint8_t value, Bytes& out);
void RemapToPalette(
    uint8_t* pixels, size_t count, const uint8_t* sourcePalette, const uint8_t* targetPalette);
