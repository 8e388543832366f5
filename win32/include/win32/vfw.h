// Video for Windows, as far as the programs write movies: AVIFile writing one video stream into
// a standard RIFF AVI file (uncompressed DIB frames), and the compressor manager's queries.
// The one compressor installed is "DIB ", the full-frame coder: nothing else is offered that
// the stand-in could not really encode.
#pragma once
#include "win32/types.h"

typedef LONG HRESULT;
typedef uint16_t VFW_WCHAR;
typedef DWORD FOURCC;

#define mmioFOURCC(a, b, c, d)                                                                     \
    ((DWORD)(uint8_t)(a) | ((DWORD)(uint8_t)(b) << 8) | ((DWORD)(uint8_t)(c) << 16)                \
        | ((DWORD)(uint8_t)(d) << 24))
#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')

#define AVIERR_OK 0
#define KELBOR_AVIERR(n) ((HRESULT)(0x80044000u + (n)))
#define AVIERR_UNSUPPORTED KELBOR_AVIERR(101)
#define AVIERR_BADFORMAT KELBOR_AVIERR(102)
#define AVIERR_MEMORY KELBOR_AVIERR(103)
#define AVIERR_INTERNAL KELBOR_AVIERR(104)
#define AVIERR_BADPARAM KELBOR_AVIERR(106)
#define AVIERR_BADSIZE KELBOR_AVIERR(107)
#define AVIERR_BADHANDLE KELBOR_AVIERR(108)
#define AVIERR_FILEWRITE KELBOR_AVIERR(110)
#define AVIERR_FILEOPEN KELBOR_AVIERR(111)
#define AVIERR_NOCOMPRESSOR KELBOR_AVIERR(113)
#define AVIERR_READONLY KELBOR_AVIERR(114)

#ifndef OF_WRITE
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_CREATE 0x1000
#endif

#define AVIIF_KEYFRAME 0x00000010L
#define AVICOMPRESSF_KEYFRAMES 0x00000004

struct AviFileObject;
struct AviStreamObject;
typedef AviFileObject* PAVIFILE;
typedef AviStreamObject* PAVISTREAM;

typedef struct {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
} AVISTREAMINFOA;

typedef struct {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwKeyFrameEvery;
    DWORD dwQuality;
    DWORD dwBytesPerSecond;
    DWORD dwFlags;
    void* lpFormat;
    DWORD cbFormat;
    void* lpParms;
    DWORD cbParms;
    DWORD dwInterleaveEvery;
} AVICOMPRESSOPTIONS;

void AVIFileInit();
void AVIFileExit();
// OF_WRITE | OF_CREATE creates (or empties) the file; reading is not supported.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, void* handler);
// The references left; the last release writes the index and the headers' totals and answers
// 0 when every byte reached the disk, else AVIERR_FILEWRITE. Each stream holds a reference.
ULONG AVIFileRelease(PAVIFILE file);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, AVISTREAMINFOA* info);
HRESULT AVIMakeCompressedStream(
    PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void* clsid);
// The format is a BITMAPINFOHEADER (with its colour table at 8 bits or less).
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, void* format, LONG size);
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG samples, void* buffer, LONG size,
    DWORD flags, LONG* samplesWritten, LONG* bytesWritten);
ULONG AVIStreamRelease(PAVISTREAM stream);

// The compressor manager.
struct IcObject;
typedef IcObject* HIC;

typedef struct {
    DWORD dwSize;
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwVersion;
    DWORD dwVersionICM;
    VFW_WCHAR szName[16];
    VFW_WCHAR szDescription[128];
    VFW_WCHAR szDriver[128];
} ICINFO;

#define ICMODE_COMPRESS 1
#define ICMODE_QUERY 4
#define VIDCF_QUALITY 0x0001
#define ICERR_OK 0L
#define ICERR_UNSUPPORTED (-1L)
#define ICERR_BADFORMAT (-2L)
#define ICM_USER 0x4000
#define ICM_RESERVED 0x5000
#define ICM_COMPRESS_QUERY (ICM_USER + 6)
#define ICM_GETDEFAULTQUALITY (ICM_RESERVED + 30)

BOOL ICInfo(DWORD type, DWORD handler, ICINFO* info);
HIC ICOpen(DWORD type, DWORD handler, UINT mode);
LRESULT ICClose(HIC ic);
LRESULT ICGetInfo(HIC ic, ICINFO* info, DWORD size);
LRESULT ICSendMessage(HIC ic, UINT message, DWORD_PTR p1, DWORD_PTR p2);
