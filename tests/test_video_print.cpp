// The video and print formats, each read back by an independent reader:
// ffprobe (the MP4's codec, size, pixel format, rate and frame count) and
// ImageMagick (the normal map's depth, size and the colour of a known
// plane). A test whose reader is not installed skips with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/Mp4Video.h"
#include "io/NormalMap.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestSupport.h"

namespace {

// ffprobe's "key=value" lines for the first video stream, counting frames.
std::string Probe(const std::string& file) {
  return Shell(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames "
      "-of default=noprint_wrappers=1 '" +
      file + "'");
}

// A picture that changes from frame to frame: a gradient with a moving bar.
std::vector<unsigned char> Picture(int w, int h, int frame) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      const bool bar = std::abs(x - 4 * frame) < 6;
      p[0] = bar ? 250 : static_cast<unsigned char>(x);
      p[1] = static_cast<unsigned char>(y * 2);
      p[2] = bar ? 20 : 128;
    }
  return rgb;
}

}  // namespace

TEST(Mp4VideoTest, FfprobeReadsAnH264VideoOfEvenSizeAndEveryFrame) {
  if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  CTempDir dir;
  const std::string file = dir.File("turn.mp4");
  const int w = 161, h = 121, frames = 30;  // odd sides lose a column and a row
  CMp4Video video;
  std::string why;
  ASSERT_TRUE(video.Open(w, h, why)) << why;
  EXPECT_EQ(160, video.VideoWidth());
  EXPECT_EQ(120, video.VideoHeight());
  for (int k = 0; k < frames; ++k) {
    const std::vector<unsigned char> rgb = Picture(w, h, k);
    ASSERT_TRUE(video.AddFrame(rgb.data(), 3 * w, why)) << why;
  }
  ASSERT_TRUE(video.Close(file, false, why)) << why;
  const std::string probe = Probe(file);
  for (const char* line : {"codec_name=h264", "width=160", "height=120", "pix_fmt=yuv420p",
                           "r_frame_rate=25/1", "nb_read_frames=30"})
    EXPECT_NE(std::string::npos, probe.find(line)) << line << " not in:\n" << probe;
}

TEST(Mp4VideoTest, RefusesWhatCannotBeAVideoAndWritesNothing) {
  CTempDir dir;
  const std::string file = dir.File("none.mp4");
  std::string why;
  for (const auto& size : std::vector<std::pair<int, int>>{{1, 100}, {100, 0}, {9000, 100}}) {
    CMp4Video video;
    EXPECT_FALSE(video.Open(size.first, size.second, why)) << size.first << " x " << size.second;
    EXPECT_NE(std::string::npos, why.find("pixels")) << why;
  }
  CMp4Video empty;
  ASSERT_TRUE(empty.Open(64, 48, why)) << why;
  EXPECT_FALSE(empty.Close(file, false, why));
  EXPECT_EQ("the animation has no frame", why);
  EXPECT_FALSE(std::filesystem::exists(file));
  CMp4Video closed;
  const std::vector<unsigned char> rgb = Picture(64, 48, 0);
  EXPECT_FALSE(closed.AddFrame(rgb.data(), 3 * 64, why));
}

TEST(NormalMapTest, ComponentsMapFromMinusOneToOneOntoTheBytes) {
  const std::vector<std::pair<double, int>> cases = {
      {-1.0, 0}, {1.0, 255}, {0.0, 128}, {-std::sqrt(0.5), 37}, {std::sqrt(0.5), 218}, {-2.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.second, NormalComponentByte(c.first)) << c.first;
}

namespace {

// A plane rising along x with slope 1 over the default 0 ... 100 square:
// the smoothest surface through its four corners is the plane itself.
std::vector<std::string> TiltedPlane(std::vector<std::string> exports) {
  std::vector<std::string> args = {
      "--seed", "1", "--level", "3", "--pin", "0",   "0",   "0",   "--pin",      "100", "0", "100",
      "--pin",  "0", "100",     "0", "--pin", "100", "100", "100", "--converge", "3000"};
  args.insert(args.end(), exports.begin(), exports.end());
  return args;
}

}  // namespace

TEST(NormalMapTest, ImageMagickReadsATiltedPlaneInItsColour) {
  if (!Have("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  CTempDir dir;
  const std::string png = dir.File("normals.png");
  const CBatchRun r = Batch(TiltedPlane({"--normal-map", png, "40", "30"}));
  ASSERT_EQ(0, r.rc) << r.err;
  EXPECT_EQ("2 (Truecolor) 8 40 30",
            Shell("convert '" + png + "' -format '%[png:IHDR.color_type] %z %w %h' info:"));
  // (-1, 0, 1) / sqrt 2: red below the middle, green at it (127 or 128 as
  // the round-off of a zero falls), blue above.
  for (const char* at : {"0,0", "39,29", "20,15", "5,25"}) {
    int rgb[3] = {-1, -1, -1};
    const std::string px = Shell("convert '" + png + "' -format '%[pixel:p{" + at + "}]' info:");
    ASSERT_EQ(3, std::sscanf(px.c_str(), "srgb(%d,%d,%d)", &rgb[0], &rgb[1], &rgb[2])) << px;
    EXPECT_EQ(37, rgb[0]) << at;
    EXPECT_NEAR(127.5, rgb[1], 0.5) << at;
    EXPECT_EQ(218, rgb[2]) << at;
  }
}

TEST(ThreeMFTest, AssimpReadsTheSolidInMillimetresAtTheAskedWidth) {
  if (!Have("assimp") || !Have("unzip")) GTEST_SKIP() << "assimp or unzip is not installed";
  CTempDir dir;
  const std::string file = dir.File("relief.3mf");
  const CBatchRun r = Batch(TiltedPlane({"--3mf", file, "--width-mm", "120", "--depth-mm", "8"}));
  ASSERT_EQ(0, r.rc) << r.err;
  const std::string info = Shell("assimp info '" + file + "'");
  EXPECT_NE(std::string::npos, info.find("Meshes:             1")) << info;
  const size_t faces = info.find("Faces:");
  ASSERT_NE(std::string::npos, faces) << info;
  EXPECT_GT(std::atoi(info.c_str() + faces + 6), 100) << info;
  EXPECT_NE(std::string::npos, info.find("Maximum point      (120.000000 120.000000 10.000000)"))
      << info;
  const std::string model = Shell("unzip -p '" + file + "' 3D/3dmodel.model");
  EXPECT_NE(std::string::npos, model.find("<model unit=\"millimeter\"")) << model.substr(0, 300);
}

// The relief depth of a true-scale solid follows the model: a rise of 100
// over a width of 100 printed 120 mm wide rises 120 mm, on the STL and the
// 3MF alike; given with a fitted depth it is refused.
TEST(ThreeMFTest, TrueScaleKeepsTheModelsProportionsAndExcludesAFittedDepth) {
  CTempDir dir;
  const CBatchRun r = Batch(TiltedPlane({"--stl", dir.File("a.stl"), "--3mf", dir.File("a.3mf"),
                                         "--width-mm", "120", "--base-mm", "3", "--true-scale"}));
  ASSERT_EQ(0, r.rc) << r.err;
  EXPECT_NE(std::string::npos, r.console.find(" facets, 120 x 120 x 123 mm")) << r.console;
  EXPECT_NE(std::string::npos, r.console.find(" triangles, 120 x 120 x 123 mm")) << r.console;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"--stl", dir.File("b.stl"), "--true-scale", "--depth-mm", "5"},
       "--true-scale and --depth-mm exclude each other"},
      {{"--true-scale"}, "--true-scale needs --stl or --3mf"},
      {{"--3mf", dir.File("b.3mf"), "--width-mm", "0"}, "bad value for --3mf: the width"},
      {{"--normal-map", dir.File("b.png"), "0", "4"}, "bad value for --normal-map"},
  };
  for (const auto& c : refused) {
    const CBatchRun bad = Batch(c.args);
    EXPECT_EQ(2, bad.rc) << c.message;
    EXPECT_NE(std::string::npos, bad.err.find(c.message)) << bad.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("b.stl")));
}
