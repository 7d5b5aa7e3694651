// photorelief-batch's re-lighting: lights from the command line, the
// diffuse map and the re-lit photograph written as BMP files, and the
// refusals of lights and files in a bad form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "io/Bmp.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<unsigned char> ReadPixels(const std::string& path, int* w, int* h) {
  unsigned char* data = nullptr;
  std::vector<unsigned char> pixels;
  if (!Global::LoadBMP(path.c_str(), &data, w, h, 1)) return pixels;
  pixels.assign(data, data + 3 * *w * *h);
  std::free(data);
  return pixels;
}

// On a flat surface (normal +z) a removed ambient light of 0.5 doubles every
// value (limited to 255) in the diffuse map, and an added light from straight
// above of 0.25 gives a quarter of that in the re-lit picture.
TEST(BatchRelightTest, WritesTheDiffuseMapAndTheRelitPhotograph) {
  CTempDir dir;
  const std::vector<unsigned char> photo = {10, 100, 200, 60, 0, 255, 1, 2, 3, 120, 127, 128};
  ASSERT_TRUE(Global::SaveBMP(dir.File("in.bmp").c_str(), photo.data(), 2, 2, 1));
  const CBatchRun r = Batch({"--seed",
                             "1",
                             "--level",
                             "2",
                             "--ticks",
                             "0",
                             "--image",
                             dir.File("in.bmp"),
                             "--remove-light",
                             "ambient",
                             "0",
                             "0",
                             "0.5",
                             "0.5",
                             "0.5",
                             "--add-light",
                             "2",
                             "0",
                             "0",
                             "0.25",
                             "0.25",
                             "0.25",
                             "--kd",
                             dir.File("kd.bmp"),
                             "--relit",
                             dir.File("relit.bmp")});
  ASSERT_EQ(r.rc, 0) << r.err;
  int w = 0, h = 0;
  const std::vector<unsigned char> kd = ReadPixels(dir.File("kd.bmp"), &w, &h);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  const std::vector<unsigned char> relit = ReadPixels(dir.File("relit.bmp"), &w, &h);
  ASSERT_EQ(relit.size(), photo.size());
  for (size_t k = 0; k < photo.size(); ++k) {
    const double value = 2.0 * photo[k];
    EXPECT_EQ(kd[k], std::min(255, static_cast<int>(value))) << "byte " << k;
    // The random start heights tilt the surface a little: allow one level.
    EXPECT_NEAR(relit[k], static_cast<int>(value * 0.25), 1.0) << "byte " << k;
  }
}

TEST(BatchRelightTest, RefusesLightsAndFilesInABadForm) {
  CTempDir dir;
  const std::vector<unsigned char> photo(12, 50);
  ASSERT_TRUE(Global::SaveBMP(dir.File("in.bmp").c_str(), photo.data(), 2, 2, 1));
  const std::string img = dir.File("in.bmp"), kd = dir.File("kd.bmp");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--remove-light", "5", "0", "0", "1", "1", "1"}, "bad light for --remove-light: 5"},
      {{"--add-light", "1", "200", "0", "1", "1", "1"}, "bad angles for --add-light"},
      {{"--add-light", "1", "0", "0", "1", "2", "1"}, "bad intensity for --add-light"},
      {{"--add-light", "1", "0", "0", "1", "1"}, "missing value for --add-light"},
      {{"--kd", kd}, "--kd and --relit need --image"},
      {{"--image", img, "--kd", kd}, "re-lighting needs a light to remove"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--level", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CBatchRun r = Batch(args);
    EXPECT_EQ(r.rc, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
