// TIFF, EPS and Illustrator pictures of the running editor: File > Export TIFF... through its
// options panel (colour kind and compression chosen by clicks) read back by the test's own TIFF
// reader against what the view shows; File > Export Illustrator... with a preview writes the
// PostScript and the preview TIFF of the same picture.
#include "OptionsPanelControls.h"
#include "ViewExportFixture.h"

#include "tests/codecs/TiffTestReader.h"
#include "media/ViewPictureExport.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/SnapshotOptionsPanel.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <fstream>
#include <iterator>

namespace {

class TiffEpsExportTest : public ViewExportTest {
protected:
    static OptionsDialog* TiffEpsPanel() { return CurrentOptionsPanel(); }
    static ButtonControl* TiffEpsButton(const char* caption) { return OptionsPanelButton(caption); }
    static void TiffEpsClick(const char* caption)
    {
        if (ButtonControl* b = TiffEpsButton(caption))
            ClickWindow(b->GetWindow());
    }
    static std::vector<uint8_t> TiffEpsFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // The design view on screen with two boxes, its pixels as the picture should hold them.
    TestImage TiffEpsViewShot()
    {
        TestImage shot;
        TestCaptureWindow(canvas->GetHWND(), &shot);
        return shot;
    }
};

// The on-screen view's top-left corner carries a small mark of the window's that the picture,
// drawn from the view alone, does not.
bool TiffEpsScreenOnly(int x, int y)
{
    return x < 8 && y < 8;
}

// Each pixel of the shot a picture of `width` x `height` holds (less the scroll bars and the
// corner mark): `look(x, y, bgr)`.
template <class Look>
void TiffEpsEachPixel(const TestImage& shot, int width, int height, Look look)
{
    for (int y = 0; y < height - 20; ++y)
        for (int x = 0; x < width - 20; ++x) {
            if (TiffEpsScreenOnly(x, y))
                continue;
            const uint32_t px = shot.At(x, y);
            const uint8_t bgr[3] = {uint8_t(px), uint8_t(px >> 8), uint8_t(px >> 16)};
            look(x, y, bgr);
        }
}

} // namespace

// Each colour kind and compression chosen in the TIFF panel gives a TIFF of that kind holding
// the view's pixels exactly (less the scroll bars and the window's corner mark), written under the name given.
TEST_F(TiffEpsExportTest, TiffFollowsThePanelAndTheView)
{
    Open();
    // The strip under the pointer is the screen's alone: the picture is the view's drawing.
    canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() & ~8));
    AddBox(20, -100);
    AddBox(120, -200);
    Pump();
    struct TiffExportCase {
        const char* name;
        const char* colour;
        const char* compression;
        int samples, bits, compressionTag;
    };
    const TiffExportCase cases[] = {
        {"colour-lzw.tif", "Color", "LZW", 3, 8, 5},
        {"grey-packbits.tif", "Grayscale", "PackBits", 1, 8, 32773},
        {"bw-none.tif", "B && W", "None", 1, 1, 1},
    };
    for (const TiffExportCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings()->value10 = 5; // "Window"
        ClearBoxLog();
        const std::filesystem::path path = dir / c.name;
        TestScriptFileName(path.string().c_str());
        static const TiffExportCase* now;
        now = &c;
        static std::string title;
        RunDialog([this] { FileMenuItem('R'); },
            {[] {
                 char text[256] = {};
                 GetWindowTextA(TiffEpsPanel()->GetWindow()->GetHWND(), text, sizeof text);
                 title = text;
                 TiffEpsClick(now->colour);
             },
                [] { TiffEpsClick(now->compression); }, [] { TiffEpsClick("OK"); }});
        Pump();
        EXPECT_EQ(title, "Snapshot Options");
        EXPECT_EQ(TestScriptsLeft(), 0);
        EXPECT_EQ(Alerts(), std::vector<std::string>{});
        const tifftest::TiffEpsPicture t = tifftest::TiffEpsRead(TiffEpsFile(path));
        ASSERT_EQ(t.error, "");
        EXPECT_EQ(t.samples, c.samples);
        EXPECT_EQ(t.bits, c.bits);
        EXPECT_EQ(t.compression, c.compressionTag);
        const TestImage shot = TiffEpsViewShot();
        ASSERT_EQ(t.width, shot.width);
        ASSERT_EQ(t.height, shot.height);
        size_t inked = 0, wrong = 0;
        TiffEpsEachPixel(shot, t.width, t.height, [&](int x, int y, const uint8_t* bgr) {
            const int grey = tifftest::TiffEpsGrey(bgr);
            inked += grey < 128;
            for (int ch = 0; ch < c.samples; ++ch) {
                int expected = c.samples == 3 ? bgr[2 - ch] : grey;
                if (c.bits == 1)
                    expected = grey >= 128 ? 1 : 0;
                int got;
                if (c.bits == 1) {
                    const size_t rowBytes = (size_t(t.width) + 7) / 8;
                    got = (t.rows[size_t(y) * rowBytes + size_t(x) / 8] >> (7 - x % 8)) & 1;
                } else {
                    got = t.rows[(size_t(y) * size_t(t.width) + size_t(x)) * size_t(c.samples)
                        + size_t(ch)];
                }
                wrong += got != expected;
            }
        });
        EXPECT_GT(inked, 100u) << "the boxes' outlines";
        EXPECT_EQ(wrong, 0u);
    }
}

// File > Export Illustrator... with "Include Preview" and "Grayscale": a DOS EPS whose
// PostScript names this program and Illustrator's format, at the view's size, in grey, and whose
// preview is a TIFF of the view.
TEST_F(TiffEpsExportTest, IllustratorWithPreviewHoldsTheView)
{
    Open();
    canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() & ~8));
    AddBox(20, -100);
    Pump();
    Settings()->value10 = 5;
    Settings()->value14 = 1; // colour, until the panel says grey
    Settings()->value16 = 0;
    const std::filesystem::path path = dir / "view.ai";
    TestScriptFileName(path.string().c_str());
    ClearBoxLog();
    RunDialog([this] { FileMenuItem('L'); },
        {[] { TiffEpsClick("Include Preview"); }, [] { TiffEpsClick("Grayscale"); },
            [] { TiffEpsClick("OK"); }});
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{});
    const std::vector<uint8_t> bytes = TiffEpsFile(path);
    ASSERT_GE(bytes.size(), 30u);
    EXPECT_EQ(tifftest::TiffEpsLe(bytes, 0, 4), 0xC6D3D0C5u);
    const size_t psAt = tifftest::TiffEpsLe(bytes, 4, 4), psLength = tifftest::TiffEpsLe(bytes, 8, 4);
    const size_t tiffAt = tifftest::TiffEpsLe(bytes, 20, 4);
    const size_t tiffLength = tifftest::TiffEpsLe(bytes, 24, 4);
    ASSERT_LE(psAt + psLength, bytes.size());
    ASSERT_LE(tiffAt + tiffLength, bytes.size());
    const std::string ps(bytes.begin() + long(psAt), bytes.begin() + long(psAt + psLength));
    const TestImage shot = TiffEpsViewShot();
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(ps.find("%%Creator: Gridwork\n"), std::string::npos);
    EXPECT_NE(ps.find("%%AI5_FileFormat"), std::string::npos);
    EXPECT_NE(ps.find("%%BoundingBox: 0 0 " + std::to_string(shot.width) + " "
                  + std::to_string(shot.height) + "\n"),
        std::string::npos);
    EXPECT_NE(ps.find("\nimage\n"), std::string::npos) << "grey";
    const tifftest::TiffEpsPicture t = tifftest::TiffEpsRead(
        std::vector<uint8_t>(bytes.begin() + long(tiffAt), bytes.begin() + long(tiffAt + tiffLength)));
    ASSERT_EQ(t.error, "");
    ASSERT_EQ(t.width, shot.width);
    ASSERT_EQ(t.height, shot.height);
    EXPECT_EQ(t.samples, 1);
    size_t wrong = 0;
    TiffEpsEachPixel(shot, t.width, t.height, [&](int x, int y, const uint8_t* bgr) {
        wrong += t.rows[size_t(y) * size_t(t.width) + size_t(x)] != tifftest::TiffEpsGrey(bgr);
    });
    EXPECT_EQ(wrong, 0u);
}
