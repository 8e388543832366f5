// AVI movies through the AVIFile stand-in: the output file object, the movie driver that hands
// it 24-bit frames from an offscreen, and the compressor queries the movie options offer from.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/MovieOutput.h"
#include "platform/File.h"
#include "win32/vfw.h"
#include "win32/windows.h"

class K_Offscreen;

// The movie is written beside the file's path and takes its place only when the whole movie
// was written and released without a failure.
class AviFile : public File {
public:
    AviFile(int32_t kind, int32_t type, int32_t creator, const char* filter, const char* title);
    ~AviFile() override;

    // mode 1 writes; the result: 0, or -1 after an alert.
    int Open(int32_t mode);
    int Close();
    // A failed or stopped movie: Close then leaves the old file in place.
    void SetFailed(int32_t result);
    PAVIFILE GetHandle() const { return handle_; }
    int32_t GetResult() const { return result_; }
    int IsAviOpen() const { return aviOpen_; }

private:
    int32_t result_ = 0;
    PAVIFILE handle_ = nullptr;
    int aviOpen_ = 0;
    std::string target_;
    std::string temporary_;
};

class AviDriver {
public:
    AviDriver() = default;
    ~AviDriver();
    AviDriver(const AviDriver&) = delete;
    AviDriver& operator=(const AviDriver&) = delete;

    int Attach(const MovieSettings* settings, AviFile* file);
    void Destroy();
    // The depth is not used: frames are always 24-bit.
    int Begin(const RECT* rect, int depth, int32_t frames);
    int Run(const MovieFrameSource& source);
    int WriteFrame();
    int Finish();

    K_Offscreen* GetPort() const { return port_; }
    int32_t GetStatus() const { return status_; }
    int32_t GetQuality() const { return quality_; }
    uint32_t GetCompressor() const { return compressor_; }

    static constexpr int32_t kKeyFrameEvery = 7;
    // The alert for an AVIFile failure; null for none.
    static const char* ErrorText(HRESULT code, int withCompressor);

private:
    int SetUpStreams();
    void ReleaseStreams();
    void ReportError(HRESULT code);
    void FreeFrame();

    RECT rect_{};
    int32_t frames_ = 0;
    int32_t frameRate_ = 0;
    int32_t depth_ = 24;
    int32_t status_ = 0;
    K_Offscreen* port_ = nullptr;
    uint8_t* block_ = nullptr;
    int32_t frameIndex_ = 0;
    uint32_t compressor_ = 0;
    int32_t quality_ = 5000;
    int32_t keyFrameEvery_ = kKeyFrameEvery;
    AviFile* file_ = nullptr;
    PAVISTREAM plain_ = nullptr;
    PAVISTREAM compressed_ = nullptr;
    PAVISTREAM stream_ = nullptr;
    int32_t imageSize_ = 0;
};

struct CompressorRecord {
    ICINFO info;
    int32_t usable;
};

// The installed compressors of the type; the count.
int ListVideoCompressors(std::vector<CompressorRecord>* list, DWORD type);
// Marks each record usable when it can compress frames of the rectangle at the depth: 1 when a
// flag changed, 0 when none did, -1 when the query could not be made.
int QueryVideoCompressors(std::vector<CompressorRecord>* list, const RECT* rect, int depth);
// The compressor's default quality, or -1 when it has none.
int GetCompressorDefaultQuality(const CompressorRecord* record);
// The description as UTF-8 (the ANSI code page); 0, or -1.
int WideToAnsi(const CompressorRecord* record, char* buffer, int size);
