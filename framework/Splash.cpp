// The spinning slab of the splash and the about box.
#include "framework/Splash.h"

#include "framework/InfoLine.h"
#include "platform/Fixed.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "raster/PainterTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Shows either a turning 28-point slab over a copy of the screen or a still picture, and pumps
// messages itself until a key, a click or the clock ends the wait. ShowAbout95 drives the slab: at
// each new 16 ms unit it copies the background into the frame image, lets DrawFrame paint shadow,
// sides and face there, shows the result through SplashPane and turns the pose for the next pass.
// g_origin is shared state: DrawFrame sets it before each group of polygons and PolygonOriginHook
// hands it out, so the hook must be in place before drawing. ShowAboutNT reuses the pane and the
// message step for one picture.
const char* const kMakerAddress = "www.kelbor.example";

namespace {

// The slab spans about 400 by 200 around (200, 100) and its shadow the same around (270, 140), so
// 200 + 270 and 100 + 140 give this size. Moving the shadow further out means enlarging both.
constexpr int kWidth = 470, kHeight = 240;
constexpr int kMinimumUnits = 360; // 16 ms units: 5.76 s
// The light stands to the upper left and in front of the slab (y up, z toward the viewer). It is
// about 253 long, so with normals of about 256 the dot product peaks near 64,800, the range the
// two shading functions expect.
constexpr int32_t kLight[3] = {-60, 110, 220};
constexpr int32_t kGreyBase = 0x4F00;

void (*g_frameObserver)(ModalDialog*, int, int32_t) = nullptr;
// ShowAbout95 writes this count and the textured one after its loop, and ShowAboutNT sets both to
// 0. A call that fails early leaves the values of the run before.
int g_lastFrames = 0;
int g_lastTexturedFrames = 0;
// The slab's centre in the frame image, with y down, while the outline has y up. It changes within
// a single frame, from the shadow's place to the slab's.
POINT g_origin{};

POINT Origin() { return g_origin; }

// Dividing before the cast keeps the value positive: the largest tick count, 4294967295, gives
// 268435455.
int32_t Units() { return int32_t(GetTickCount() / 16); }

// A key or button going down ends the wait; the release of the key or click that opened the
// box (it comes after the box is up) does not.
bool EndsTheWait(const MSG& m)
{
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    // A window class that asks for double clicks gets this in place of the second button-down, so
    // both kinds must count.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool IsInput(const MSG& m)
{
    // The mouse range stops at the middle button's double click. Wheel messages lie above it, so
    // they are dispatched like other messages.
    return (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
        || (m.message >= WM_MOUSEFIRST && m.message <= WM_MBUTTONDBLCLK);
}

// One message of a wait for a key or click: 1 when it ends the wait (a key or button going
// down, or the program quitting), 0 when another message was handled (mouse moves and the other
// input are dropped), -1 when none was waiting.
int TakeWaitMessage()
{
    MSG msg;
    // The null window takes messages for all windows of this thread, so the program's other
    // windows go on painting during the wait.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return -1;
    if (msg.message == WM_QUIT) {
        // Taking WM_QUIT removed it from the queue. It is posted again so that the program's main
        // loop still sees it.
        PostQuitMessage((int)msg.wParam);
        return 1;
    }
    if (EndsTheWait(msg))
        return 1;
    if (!IsInput(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

// The window of the slab: it shows the frame image.
class SplashPane : public ModalDialog {
public:
    // Borrowed, not owned: the functions that show the pane set this after InitWindow, clear it
    // before closing and dispose of the image themselves. Draw does nothing while it is null.
    K_Offscreen* frame = nullptr;
    void Draw(int, int, int) override
    {
        if (!hwnd_ || !frame)
            return;
        RECT b{};
        frame->GetBounds(&b);
        HDC dc = ::GetDC(hwnd_);
        if (HDC source = frame->AcquireDC(nullptr))
            BitBlt(dc, 0, 0, b.right - b.left, b.bottom - b.top, source, 0, 0, SRCCOPY);
        ::ReleaseDC(hwnd_, dc);
    }
};

RGB16 Grey(int32_t level)
{
    // SlabGrey answers -1 for a face turned from the light; clamping makes that black instead of
    // letting it wrap to near white.
    const auto v = (uint16_t)(level < 0 ? 0 : level);
    return RGB16{v, v, v};
}

} // namespace

void SetSplashFrameObserver(void (*observer)(ModalDialog*, int, int32_t))
{
    g_frameObserver = observer;
}
int LastSplashFrames() { return g_lastFrames; }
int LastSplashTexturedFrames() { return g_lastTexturedFrames; }

int (*SlabFaceHook)(const SlabFacePicture& face) = nullptr;

int32_t SlabLightLevel(const std::array<int32_t, 3>& n)
{
    // A face turned away gives 0 here and the darkest level, 223. The front at angle 0 has the
    // normal {0, 0, 255}: 255 * 220 = 56100, 56100 >> 8 = 219, level 231 - 219 = 12. Above 59391
    // the shifted value reaches 232 and the level would go negative, hence the 0.
    const int32_t x = std::max(0, n[0] * kLight[0] + n[1] * kLight[1] + n[2] * kLight[2]);
    return x > 59391 ? 0 : std::min(223, 231 - (x >> 8));
}

// The points run clockwise seen with y up, and Turn relies on that for outward normals. Points 0
// to 13 are the right half and 14 to 27 the left, which DrawFrame uses to pick the visible sides.
// Point 27 - i is the mirror of point i in x, which DrawPictureFace uses for the back.
const std::array<POINT, SlabPose::kPoints>& SlabOutline()
{
    static const std::array<POINT, SlabPose::kPoints> outline = {{{100, 100}, {180, 100},
        {188, 98}, {194, 94}, {198, 88}, {200, 80}, {200, 50}, {200, -50}, {200, -80},
        {198, -88}, {194, -94}, {188, -98}, {180, -100}, {100, -100}, {-100, -100}, {-180, -100},
        {-188, -98}, {-194, -94}, {-198, -88}, {-200, -80}, {-200, -50}, {-200, 50}, {-200, 80},
        {-198, 88}, {-194, 94}, {-188, 98}, {-180, 100}, {-100, 100}}};
    return outline;
}

int32_t SlabSine(int angle)
{
    // Built once, on the first call. The peak is 32767, the most an int16_t holds, so multiplying
    // by a full sine and shifting by 15 loses a little: 200 becomes 199.
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[(size_t)i] = (int16_t)std::lround(std::sin(i * 2 * M_PI / 256) * 32767);
        return t;
    }();
    // The mask wraps any angle into one turn: 320 reads entry 64 and -64 reads entry 192.
    return table[(size_t)(angle & 255)];
}

int32_t SlabGrey(const std::array<int32_t, 3>& n)
{
    const int32_t d = n[0] * kLight[0] + n[1] * kLight[1] + n[2] * kLight[2];
    if (d < 1)
        return -1;
    // Scales the dot product to a 16-bit channel that stays near kGreyBase even in full light. For
    // 56100 it gives 56228 * 20224 / 65535 = 17351.
    return int32_t((int64_t(d) + 128) * kGreyBase / 65535);
}

void SlabPose::Turn(int angle, int mode)
{
    // The cosine is the sine a quarter turn ahead, 64 of 256 steps.
    const int32_t c = SlabSine((angle + 64) & 255), s = SlabSine(angle);
    const auto& outline = SlabOutline();
    for (int i = 0; i < kPoints; ++i) {
        const POINT p = outline[(size_t)i];
        const POINT q = outline[(size_t)((i + 1) % kPoints)];
        for (int side = 0; side < 2; ++side) {
            const int32_t z = side == 0 ? 15 : -15;
            POINT t;
            // A flat projection: depth only shifts x and is then dropped. At angle 64 the cosine
            // is 0 and the sine 32767, so the front points land at x = -14 and the back points at
            // 15, and the slab is seen edge-on. The right shift rounds down, hence the uneven
            // pair.
            t.x = ((c * p.x) >> 15) - ((s * z) >> 15);
            // The tipping turn treats y just as x, so the slab narrows in height and width
            // together.
            t.y = mode == -1 ? ((c * p.y) >> 15) - ((s * z) >> 15) : p.y;
            (side == 0 ? front : back)[(size_t)i] = t;
        }
        const int32_t dx = q.x - p.x, dy = q.y - p.y;
        // The edge turned by a quarter, times the thickness of 30, points outward because the
        // outline runs clockwise. The top edge from (100, 100) to (180, 100) gives (0, 2400),
        // which is then scaled to (0, 256).
        int32_t nx = -dy * 30, ny = dx * 30;
        const int32_t length = IntSqrt(nx * nx + ny * ny);
        // Two equal neighbouring points would give length 0; the test keeps that from dividing by
        // zero.
        if (length > 0) {
            nx = nx * 256 / length;
            ny = ny * 256 / length;
        }
        auto& n = sideNormals[(size_t)i];
        n = {(c * nx) >> 15, ny, (s * nx) >> 15};
        if (mode == -1) {
            n[1] = (c * ny) >> 15;
            n[2] = (s * ny) >> 15;
        }
    }
    frontNormal = {-((s * 256) >> 15), 0, (c * 256) >> 15};
    if (mode == -1)
        frontNormal[1] = -((s * 256) >> 15);
}

namespace {

std::vector<IntPoint> Points(const std::array<POINT, SlabPose::kPoints>& list, bool reverse)
{
    std::vector<IntPoint> points;
    for (int i = 0; i < SlabPose::kPoints; ++i) {
        const POINT p = list[(size_t)(reverse ? SlabPose::kPoints - 1 - i : i)];
        points.push_back(IntPoint{p.x, p.y});
    }
    return points;
}

std::vector<IntPoint> SideQuad(const SlabPose& pose, int i)
{
    // The last edge joins point 27 back to point 0. Going along the front and returning along the
    // back keeps the quad from crossing itself.
    const int j = (i + 1) % SlabPose::kPoints;
    return {{pose.front[(size_t)i].x, pose.front[(size_t)i].y},
        {pose.front[(size_t)j].x, pose.front[(size_t)j].y},
        {pose.back[(size_t)j].x, pose.back[(size_t)j].y},
        {pose.back[(size_t)i].x, pose.back[(size_t)i].y}};
}

// The slab's pictures, and the picture point of each outline point (one list for both faces).
struct SlabPictures {
    // Both pictures are set or both are null, and ShowAbout95 disposes of them. Ready reads the
    // hook afresh for each frame, so the faces go over to plain shading if it is removed.
    K_Offscreen* front = nullptr;
    K_Offscreen* back = nullptr;
    std::vector<POINT> coords;
    bool Ready() const { return front && back && SlabFaceHook; }
};

bool DrawPictureFace(
    const SlabPictures& pictures, K_Offscreen* port, const SlabPose& pose, bool backFace, int mode,
    const std::array<int32_t, 3>& normal)
{
    if (!pictures.Ready() || !port)
        return false;
    // The back face is handed over in reverse order, its picture points kept in outline order,
    // so that its picture reads the right way round from behind (the tipping turn keeps both).
    const bool reverse = backFace && mode != -1;
    const auto& list = backFace ? pose.back : pose.front;
    std::vector<POINT> points;
    for (int i = 0; i < SlabPose::kPoints; ++i) {
        const POINT p = list[(size_t)(reverse ? SlabPose::kPoints - 1 - i : i)];
        // The hook takes device points, so the origin is added and y flipped here, unlike the
        // painter's polygons, which are handed over relative to the slab's centre.
        points.push_back(POINT{g_origin.x + p.x, g_origin.y - p.y});
    }
    // The structure points at local lists, valid only until the hook returns.
    const SlabFacePicture face{backFace ? pictures.back : pictures.front, port, &points,
        &pictures.coords, SlabLightLevel(normal)};
    return SlabFaceHook(face) == 0;
}

void DrawFrame(Polygon2D& painter, const SlabPose& pose, int angle, int mode,
    const SlabPictures& pictures, K_Offscreen* port, int* textured)
{
    const RGB16 black{0, 0, 0};
    // The shadow first, 70 right and 40 down (the tipping variant swings it in and out).
    if (mode == -1) {
        // At angle 0 this gives 10 and the shadow lies at (270, 140); at 32 it gives 5 and (235,
        // 120); at 64 it gives 0 and the shadow is right under the slab. The swing repeats each
        // half turn.
        const int s = std::abs(((angle % 128) - 64) * 10 / 64);
        g_origin = POINT{200 + 7 * s, 100 + 4 * s};
    } else {
        g_origin = POINT{270, 140};
    }
    // There is no depth test, so the order of painting decides what covers what: shadow, then
    // sides, then face. Sides and both faces together fill the shadow's whole silhouette.
    for (int i = 0; i < SlabPose::kPoints; ++i)
        painter.DrawPolygon(SideQuad(pose, i), kPaintFill, 0, 0, &black, &black, 1, nullptr);
    painter.DrawPolygon(Points(pose.back, false), kPaintFill, 0, 0, &black, &black, 1, nullptr);
    painter.DrawPolygon(Points(pose.front, false), kPaintFill, 0, 0, &black, &black, 1, nullptr);
    g_origin = POINT{200, 100};
    int first = 0, last = SlabPose::kPoints - 1;
    if (mode != -1) {
        // The right half's edges, 0 to 13, turn toward the viewer while the sine is not negative,
        // angles 0 to 127; the left half's do for the rest.
        first = angle > 127 ? 14 : 0;
        last = first + 13;
    }
    int32_t grey = -1;
    for (int i = first; i <= last; ++i) {
        grey = SlabGrey(pose.sideNormals[(size_t)i]);
        const RGB16 fill = Grey(grey);
        painter.DrawPolygon(
            SideQuad(pose, i), kPaintFill | kPaintStroke, 0, 0, &fill, &black, 1, nullptr);
    }
    // The face toward the viewer. Without its picture it takes its own shade: the last side
    // drawn faces away from the light for half the turn and would leave the face black.
    const bool backFace = angle >= 64 && angle <= 192;
    std::array<int32_t, 3> normal = pose.frontNormal;
    if (backFace)
        normal = {-normal[0], -normal[1], -normal[2]};
    if (DrawPictureFace(pictures, port, pose, backFace, mode, normal)) {
        ++*textured;
        return;
    }
    grey = SlabGrey(normal);
    const RGB16 fill = Grey(grey);
    painter.DrawPolygon(Points(backFace ? pose.back : pose.front, backFace && mode != -1),
        kPaintFill | kPaintStroke, 0, 0, &fill, &black, 1, nullptr);
}

} // namespace

int ShowAbout95(int mode)
{
    SetInfoLineText(kMakerAddress);
    if (GetFreeMemory() < 486000) {
        AlertBox("Not enough memory to perform this action.");
        return -1;
    }
    const RECT bounds{0, 0, kWidth, kHeight};
    auto* background = new K_Offscreen();
    if (background->Init(&bounds, -1, nullptr, 0, 0) != 0) {
        // An image whose Init failed is deleted directly; one that was set up goes through
        // Dispose.
        delete background;
        SysBeep(1);
        return -1;
    }
    auto* frame = new K_Offscreen();
    if (frame->Init(&bounds, GetScreenDepth(), nullptr, 0, 0) != 0) {
        delete frame;
        background->Dispose();
        SysBeep(1);
        return -1;
    }
    // The faces show their pictures only where the software painters can draw into the frame
    // image's own pixels.
    SlabPictures pictures;
    if (SlabFaceHook && frame->GetFastFlag() != 0) {
        const int frontId = mode == -1 ? kSlabOtherFront
            : GetScreenDepth() < 9     ? kSlabFront8
                                       : kSlabFrontDeep;
        const int backId = mode == -1 ? kSlabOtherBack : kSlabBack;
        pictures.front = new K_Offscreen();
        pictures.back = new K_Offscreen();
        // All or nothing: if either picture fails to load, both are given up and the slab is
        // shaded instead.
        if (pictures.front->LoadBitmapResource(frontId, GetScreenDepth(), AppInstance()) != 0
            || pictures.back->LoadBitmapResource(backId, GetScreenDepth(), AppInstance()) != 0) {
            pictures.front->Dispose();
            pictures.back->Dispose();
            pictures.front = pictures.back = nullptr;
        } else {
            RECT b{};
            pictures.front->GetBounds(&b);
            // Moves the outline from centred with y up to the picture's top left with y down. In a
            // picture of 400 by 200, (100, 100) becomes (300, 0). The front's size serves for
            // both, so the back picture needs the same size.
            for (const POINT& p : SlabOutline())
                pictures.coords.push_back(POINT{p.x + b.right / 2, b.bottom / 2 - p.y});
        }
        SetCursorKind(kCursorArrow);
    }
    RECT work;
    GetScreenWorkRect(&work);
    const int ww = work.right - work.left, wh = work.bottom - work.top;
    RECT r;
    // Centres the 400 by 200 slab rather than the window with its shadow, then rounds down to a
    // multiple of 4: 270 becomes 268.
    r.top = ((wh - 200) / 2) & ~3;
    r.left = ((ww - 400) / 2) & ~3;
    r.right = r.left + kWidth;
    r.bottom = r.top + kHeight;
    // What the screen shows there is the background the slab turns over.
    if (HDC into = background->AcquireDC(nullptr)) {
        // The copy has to be taken before the pane is shown, or it would contain the pane itself.
        HDC screen = ::GetDC(nullptr);
        BitBlt(into, 0, 0, kWidth, kHeight, screen, r.left, r.top, SRCCOPY);
        ::ReleaseDC(nullptr, screen);
    }
    auto* pane = new SplashPane();
    pane->SetTitle("Kelbor Gridwork");
    pane->InitWindow(&r, 0, 0, 0, 0, 0, 0, kWindowPopUp | kWindowNoFrame);
    if (!pane->GetWindow()) {
        delete pane;
        if (pictures.front) {
            pictures.front->Dispose();
            pictures.back->Dispose();
        }
        frame->Dispose();
        background->Dispose();
        return -1;
    }
    pane->frame = frame;
    // A message handled during the wait can close the pane. This flag outlives it, so it is tested
    // before the pointer is used again.
    std::shared_ptr<int> alive = pane->Alive();
    pane->SetBuilt(1);
    pane->Show();
    if (pane->GetHWND()) {
        SetFocus(pane->GetHWND());
        SetCapture(pane->GetHWND());
    }
    // What was typed or clicked before the box came up is not an answer to it.
    FlushInputEvents();
    ModalDialog::NotifyObserver(pane);

    // The hook is program-wide, so the old one is kept and put back after the loop. No path
    // between the two may return.
    POINT (*savedOrigin)() = PolygonOriginHook;
    PolygonOriginHook = Origin;
    Polygon2D painter;
    SlabPose pose;
    int angle = 0;
    pose.Turn(angle, mode);
    bool run = true;
    const int32_t start = Units();
    // One unit back, so that the first pass draws at once.
    int32_t lastFrame = start - 1;
    int frames = 0;
    int textured = 0;
    // In mode 0 the loop goes on until the turns are done and 5.76 s have passed. In the other
    // modes run stays true, so only input, quitting or a closed pane ends it.
    while (*alive && (run || Units() - start < kMinimumUnits)) {
        const int taken = TakeWaitMessage();
        if (taken > 0)
            break;
        // One frame per time unit while the turns last; waiting for the time after them.
        const int32_t now = Units();
        if (now == lastFrame || (!run && mode == 0)) {
            if (g_frameObserver)
                g_frameObserver(pane, frames, Units() - start);
            Sleep(2);
            continue;
        }
        lastFrame = now;
        if (HDC into = frame->AcquireDC(nullptr))
            if (HDC from = background->AcquireDC(nullptr))
                BitBlt(into, 0, 0, kWidth, kHeight, from, 0, 0, SRCCOPY);
        if (frame->BeginDraw() == 0) {
            DrawFrame(painter, pose, angle, mode, pictures, frame, &textured);
            frame->EndDraw();
        }
        pane->Draw(0, 0, 0);
        ++frames;
        if (g_frameObserver)
            g_frameObserver(pane, frames, Units() - start);
        // Since 3 and 256 share no factor, the angle first returns to 0 after 256 frames, which
        // are three full turns. At one frame per 16 ms that takes at least 4.1 s, and mode 0 holds
        // the last frame for the remaining time.
        angle = (angle + 3) & 255;
        if (mode == 0 && angle == 0)
            run = false;
        pose.Turn(angle, mode);
    }
    PolygonOriginHook = savedOrigin;
    g_lastFrames = frames;
    g_lastTexturedFrames = textured;
    if (GetCapture())
        ReleaseCapture();
    if (*alive) {
        // The screen as it was, then the window goes.
        if (pane->GetHWND()) {
            HDC dc = ::GetDC(pane->GetHWND());
            if (HDC from = background->AcquireDC(nullptr))
                BitBlt(dc, 0, 0, kWidth, kHeight, from, 0, 0, SRCCOPY);
            ::ReleaseDC(pane->GetHWND(), dc);
        }
        // Cleared first, so that a paint during closing cannot reach the image disposed of below.
        pane->frame = nullptr;
        pane->CloseDialog();
    }
    if (pictures.front) {
        pictures.front->Dispose();
        pictures.back->Dispose();
    }
    frame->Dispose();
    background->Dispose();
    SetCursorKind(kCursorArrow);
    // Drops what is left of the key or click that ended the wait, so that it does not act on the
    // next window.
    FlushInputEvents();
    return 0;
}

int ShowAboutNT(int mode)
{
    FlushInputEvents();
    auto* picture = new K_Offscreen();
    if (picture->LoadBitmapResource(GetScreenDepth() < 9 ? kSlabFront8 : kSlabFrontDeep,
            GetScreenDepth(), AppInstance())
        != 0) {
        picture->Dispose();
        SetCursorKind(kCursorArrow);
        FlushInputEvents();
        return -1;
    }
    RECT b{};
    picture->GetBounds(&b);
    // A border's width more each way, except on the Windows 95 family.
    const int grow = g_fileSystem.platform == VER_PLATFORM_WIN32_WINDOWS ? 0 : 2;
    const int w = b.right - b.left + grow, h = b.bottom - b.top + grow;
    RECT work;
    GetScreenWorkRect(&work);
    RECT r;
    r.left = work.left + (work.right - work.left - w) / 2;
    r.top = work.top + (work.bottom - work.top - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    auto* pane = new SplashPane();
    pane->SetTitle("Kelbor Gridwork");
    pane->InitWindow(&r, 0, 0, 0, 0, 0, 0, kWindowDialogLike);
    if (!pane->GetWindow()) {
        delete pane;
        picture->Dispose();
        SetCursorKind(kCursorArrow);
        FlushInputEvents();
        return -1;
    }
    // The pane keeps the picture, so that it is there again whenever the window is uncovered.
    pane->frame = picture;
    std::shared_ptr<int> alive = pane->Alive();
    pane->SetBuilt(1);
    pane->Show();
    pane->Draw(0, 0, 0);
    SetCursorKind(kCursorArrow);
    FlushInputEvents();
    if (pane->GetHWND()) {
        SetFocus(pane->GetHWND());
        SetCapture(pane->GetHWND());
    }
    ModalDialog::NotifyObserver(pane);
    const int32_t start = Units();
    int passes = 0;
    while (*alive && (mode != 0 || Units() - start < kMinimumUnits)) {
        const int taken = TakeWaitMessage();
        if (taken > 0)
            break;
        // The queue is emptied before the loop sleeps, so the observer hears only of passes that
        // found no message.
        if (taken == 0)
            continue;
        ++passes;
        if (g_frameObserver)
            g_frameObserver(pane, passes, Units() - start);
        Sleep(2);
    }
    g_lastFrames = 0;
    g_lastTexturedFrames = 0;
    if (GetCapture())
        ReleaseCapture();
    if (*alive) {
        pane->frame = nullptr;
        pane->CloseDialog();
    }
    picture->Dispose();
    SetCursorKind(kCursorArrow);
    FlushInputEvents();
    return 0;
}

// Later Windows versions of the NT line report this platform too, so they get the still picture.
int IsWindowsNT() { return g_fileSystem.platform == VER_PLATFORM_WIN32_NT; }

void ShowSplash()
{
    // The results are ignored: a splash that cannot be shown does not hold up the start.
    if (IsWindowsNT())
        ShowAboutNT(0);
    else
        ShowAbout95(0);
}
