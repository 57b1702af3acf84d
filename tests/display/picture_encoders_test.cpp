// Picture files as other programs write them, made here by ImageMagick,
// ffmpeg and netpbm from one picture of an odd width, read as the system
// reads picture files, and compared pixel by pixel with ImageMagick's own
// decode of the same file. A case whose tool is missing is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/picture_files.h"
#include "platform/imagelib/imagelib.h"
#include "support/handle_fixture.h"
#include "support/temp_folder.h"

namespace {

bool Shell(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0; }

bool Have(const std::string& tool) { return Shell("command -v " + tool); }

constexpr int kTypeBmp = 0, kTypeTif = 1, kTypePcx = 4, kTypeTga = 7;

struct EncoderCase {
    const char* name;  // the file made, its extension the type
    const char* tool;  // needed to make it
    const char* make;  // {in}: the picture, {out}: the file
    int type;
    int tolerance;          // of each channel: 0 but where the conversion has its own rule
    bool byFfmpeg = false;  // compared with ffmpeg's decode, not ImageMagick's
};

void PrintTo(const EncoderCase& c, std::ostream* os) { *os << c.name; }

const EncoderCase kCases[] = {
    // ImageMagick writes 8-bit BMP3 files run-length encoded, unasked.
    {"rle8.bmp", "convert", "convert {in} -colors 200 BMP3:{out}", kTypeBmp, 0},
    {"os2_8.bmp", "convert", "convert {in} -colors 200 BMP2:{out}", kTypeBmp, 0},
    {"os2_24.bmp", "convert", "convert {in} BMP2:{out}", kTypeBmp, 0},
    {"one_bit.bmp", "convert", "convert {in} -monochrome BMP3:{out}", kTypeBmp, 0},
    {"four_bit.bmp", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt rgb4_byte {out}", kTypeBmp, 0},
    {"rgb444.bmp", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt rgb444le {out}", kTypeBmp, 0},
    {"argb4444.bmp", "convert", "convert {in} -alpha on -define bmp:subtype=ARGB4444 {out}", kTypeBmp, 0},
    // The system widens 5-bit levels by a shift; ImageMagick repeats their top bits.
    {"rgb555.bmp", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt rgb555le {out}", kTypeBmp, 7},
    {"rgb565.bmp", "convert", "convert {in} -define bmp:subtype=RGB565 {out}", kTypeBmp, 7},
    {"bgra.bmp", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt bgra {out}", kTypeBmp, 0},
    // ImageMagick reads a one-bit PCX inverted; 0 is black, as its writer has it.
    {"mono.pcx", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt monob {out}", kTypePcx, 0, true},
    {"four_planes.pcx", "ppmtopcx", "convert {in} -colors 16 {out}.ppm && ppmtopcx {out}.ppm > {out}", kTypePcx, 0},
    {"palette.pcx", "convert", "convert {in} -colors 100 {out}", kTypePcx, 0},
    {"bilevel.pcx", "convert", "convert {in} -type bilevel {out}", kTypePcx, 0},
    {"rgb.pcx", "convert", "convert {in} {out}", kTypePcx, 0},
    {"rgb555.tga", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt rgb555le {out}", kTypeTga, 0},
    {"bgra.tga", "ffmpeg", "ffmpeg -v error -y -i {in} -pix_fmt bgra {out}", kTypeTga, 0},
    {"rle.tga", "convert", "convert {in} -compress RLE {out}", kTypeTga, 0},
    {"palette.tga", "convert", "convert {in} -colors 100 {out}", kTypeTga, 0},
    // Unassociated alpha, as ImageMagick writes it: the colours straight.
    {"alpha.tif", "convert", "convert {in} -alpha set -channel A -evaluate set 40% +channel {out}", kTypeTif, 0},
};

std::string Fill(std::string text, const std::string& in, const std::string& out) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

class PictureEncoders : public HandleTest, public ::testing::WithParamInterface<EncoderCase> {
protected:
    static void SetUpTestSuite() {
        folder_ = new swtest::TempFolder;
        // A picture of many colours, 37 x 23: rows of an odd length.
        if (Have("convert")) Shell("convert rose: -resize 37x23! " + (*folder_ / "in.png"));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static inline swtest::TempFolder* folder_ = nullptr;
};

TEST_P(PictureEncoders, ReadAsImageMagickDecodesThem) {
    const EncoderCase& c = GetParam();
    if (!Have("convert") || !Have(c.tool)) GTEST_SKIP() << "no " << c.tool;
    const std::string in = *folder_ / "in.png", out = *folder_ / c.name, raw = out + ".rgb";
    ASSERT_TRUE(swtest::TempFolder::Exists(in));
    ASSERT_TRUE(Shell(Fill(c.make, in, out))) << Fill(c.make, in, out);
    // ImageMagick keeps a picture whose rows start at the bottom in the
    // file's order, noting where they start; -auto-orient turns it.
    ASSERT_TRUE(Shell(c.byFfmpeg ? "ffmpeg -v error -y -i " + out + " -f rawvideo -pix_fmt rgb24 " + raw
                                 : "convert " + out + " -auto-orient -alpha off -depth 8 rgb:" + raw));
    const std::string reference = swtest::TempFolder::Read(raw);
    ASSERT_EQ(reference.size(), size_t(37 * 23 * 3));

    imagelib::ImageDes image;
    ASSERT_EQ(LoadImageFile(&image, out.c_str(), c.type), 0);
    ASSERT_EQ(image.width, 37);
    ASSERT_EQ(image.height, 23);
    std::vector<uint8_t> rgb(37 * 3);
    int wrong = 0, worst = 0;
    for (int y = 0; y < 23; ++y) {
        // The image's rows run from the bottom, the reference's from the top.
        const uint8_t* row = image.pixels + image.rowBytes * size_t(22 - y);
        for (int x = 0; x < 37; ++x) {
            uint8_t got[3];
            if (image.bitsPerPixel == 8) {
                const win::RGBQUAD q = image.palette[row[x]];
                got[0] = q.rgbRed, got[1] = q.rgbGreen, got[2] = q.rgbBlue;
            } else {
                got[0] = row[3 * x + 2], got[1] = row[3 * x + 1], got[2] = row[3 * x];
            }
            int off = 0;
            for (int k = 0; k < 3; ++k)
                off = std::max(off, std::abs(int(got[k]) - int(uint8_t(reference[size_t(y * 37 + x) * 3 + k]))));
            wrong += off > c.tolerance;
            worst = std::max(worst, off);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels off by up to " << worst;
    imagelib::freeimage(&image);
}

INSTANTIATE_TEST_SUITE_P(Files, PictureEncoders, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == '.') ch = '_';
    return n;
});

}  // namespace
