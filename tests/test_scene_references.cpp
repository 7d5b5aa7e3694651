// The grid file's scene references: the photograph and the depth map are
// written after the lights with paths relative to the file's folder when
// they lie in it, any name survives a save and a load, unknown references
// are skipped, a damaged section is refused with nothing changed, and a
// missing map is reported while the rest of the scene loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <vector>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "io/Png.h"
#include "io/SceneReferences.h"
#include "solver/DepthMap.h"
#include "solver/PointCstr.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A 2 x 2 16-bit grey PNG: what a referenced map needs to be readable.
void WriteSmallMap(const std::string& path) {
  // Two samples at each end of the 16-bit range, so the map reaches both 0 and 65535.
  const uint16_t samples[4] = {0, 65535, 65535, 0};
  std::vector<unsigned char> png;
  std::string error;
  // A failed ASSERT in a void helper leaves the helper only. The calling test runs on, but is
  // still marked as failed.
  ASSERT_TRUE(Global::EncodePNG_Grey16(samples, 2, 2, {}, png, error)) << error;
  WriteFile(path, std::string(png.begin(), png.end()));
}

// Each test gets its own grid, host and temporary folder. The helpers put a reference into the
// grid, save it and cut the text down to the part the tests compare.
class SceneReferencesTest : public ::testing::Test {
 protected:
  SceneReferencesTest() {
    // Both levels are set before the grid is constructed, so whatever the constructor takes from
    // them is 2. The member guard already exists at this point, because members are built before
    // the constructor's body runs.
    g_iBaseLevel = 2;
    g_iMaxLevel = 2;
    grid = std::make_unique<CGrid>();
    grid->SetHost(&host);
  }
  // The grid is told to forget the host while both still exist. The host is a plain member whose
  // address was handed out in the constructor.
  ~SceneReferencesTest() override { grid->SetHost(nullptr); }

  // A depth map reference without samples (the file need not exist).
  void ReferDepth(const std::string& file, CDepthMapping m = CDepthMapping()) {
    // Only the name and the mapping are filled in, so HasSamples() stays a meaningful check after
    // a load: samples found later were not put there by this helper.
    auto map = std::make_unique<CDepthMap>();
    map->m_sFile = file;
    map->m_Mapping = m;
    grid->SetDepthMap(std::move(map));
  }
  std::string Save(const std::string& path) {
    // One answer, 0, is queued per save, so the host has a reply ready if the save asks something.
    host.m_qAnswers.push_back(0);
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(grid->Save(path.c_str()));
    return ReadFile(path);
  }
  // The section as written: what follows the lights mark.
  static std::string Section(const std::string& text) {
    // The mark is four characters long, hence the + 4. A text without the mark and a text that
    // ends with it both give an empty string, so a test that expects no section has to check the
    // mark separately.
    const size_t at = text.find("\n\nE\n");
    return at == std::string::npos ? std::string() : text.substr(at + 4);
  }

  // Members are destroyed in reverse order: the grid goes first, while the folder, the host and
  // the console capture still exist, and the guard goes last.
  CGlobalsGuard guard;
  CConsoleCapture console;
  CRecordingHost host;
  CTempDir dir;
  std::unique_ptr<CGrid> grid;
};

TEST_F(SceneReferencesTest, PathsAreRelativeInsideTheFolderAndAbsoluteOutside) {
  const std::string folder = dir.File("scene");
  fs::create_directories(folder + "/maps");
  // The first case has both files in or below the scene's folder, which gives photo.jpg and
  // maps/d.png. The second has both outside it, one of them only a level up, and their full paths
  // are written.
  struct {
    std::string image, depth, written;
  } cases[] = {
      {folder + "/photo.jpg", folder + "/maps/d.png",
       "\n\nR\n2\nimage\tphoto.jpg\ndepth\tmaps/d.png\tauto\tauto\t0\t1\n"},
      {dir.File("photo.jpg"), "/elsewhere/d.png",
       "\n\nR\n2\nimage\t" + dir.File("photo.jpg") +
           "\ndepth\t/elsewhere/d.png\tauto\tauto\t0\t1\n"},
  };
  for (const auto& c : cases) {
    grid->m_sPhotographPath = c.image;
    ReferDepth(c.depth);
    const std::string path = folder + "/s.grid";
    EXPECT_EQ(Section(Save(path)), c.written);
    // Both references are emptied before the load, so the values compared below can only come from
    // the file.
    grid->m_sPhotographPath.clear();
    grid->RemoveDepthMap();
    // None of the named pictures exists, yet the load must succeed and bring back the full paths,
    // also for those written relative to the folder.
    ASSERT_TRUE(grid->Load(path.c_str()));
    EXPECT_EQ(grid->m_sPhotographPath, c.image);
    ASSERT_TRUE(grid->m_pDepthMap);
    EXPECT_EQ(grid->m_pDepthMap->m_sFile, c.depth);
  }
}

TEST_F(SceneReferencesTest, AnyNameAndEveryMappingSurviveASaveAndALoad) {
  // The name holds the characters the format itself uses: a tab separates fields, a newline ends a
  // line and a backslash starts an escape. The two bytes of the UTF-8 letter must pass through
  // unchanged.
  const std::string name = dir.File("a\\b\tc\nd \xc3\xa9.png");
  CDepthMapping m;
  m.bRange = true;
  m.dZ0 = -2.5;
  // One third has no finite binary or decimal form, so the exact comparison after the load holds
  // only if enough digits are written. The other numbers here are exact in binary.
  m.dZ1 = 1.0 / 3.0;
  m.bInvert = true;
  m.dWeight = 0.125;
  grid->m_sPhotographPath = "/photos/x\ty.bmp";
  ReferDepth(name, m);
  const std::string path = dir.File("s.grid");
  const std::string text = Save(path);
  EXPECT_NE(text.find("image\t/photos/x\\ty.bmp\n"), std::string::npos);
  EXPECT_NE(text.find("depth\ta\\\\b\\tc\\nd \xc3\xa9.png\t-2.5\t"), std::string::npos);
  grid->RemoveDepthMap();
  ASSERT_TRUE(grid->Load(path.c_str()));
  ASSERT_TRUE(grid->m_pDepthMap);
  const CDepthMap& back = *grid->m_pDepthMap;
  EXPECT_EQ(back.m_sFile, name);
  EXPECT_EQ(grid->m_sPhotographPath, "/photos/x\ty.bmp");
  EXPECT_TRUE(back.m_Mapping.bRange);
  EXPECT_EQ(back.m_Mapping.dZ0, -2.5);
  EXPECT_EQ(back.m_Mapping.dZ1, 1.0 / 3.0);
  EXPECT_TRUE(back.m_Mapping.bInvert);
  EXPECT_EQ(back.m_Mapping.dWeight, 0.125);

  // A map taken from the photograph is a marker no escaped name can be.
  auto photo = std::make_unique<CDepthMap>();
  photo->m_bFromPhoto = true;
  grid->SetDepthMap(std::move(photo));
  // A backslash in a file name is written doubled, as the name above shows, so a single one
  // followed by p cannot come from a name.
  EXPECT_NE(Save(path).find("depth\t\\photograph\tauto\tauto\t0\t1\n"), std::string::npos);
  ASSERT_TRUE(grid->Load(path.c_str()));
  ASSERT_TRUE(grid->m_pDepthMap);
  EXPECT_TRUE(grid->m_pDepthMap->m_bFromPhoto);
}

TEST_F(SceneReferencesTest, AFileWithoutReferencesIsWrittenAndReadAsBefore) {
  const std::string path = dir.File("s.grid");
  const std::string text = Save(path);
  EXPECT_EQ(Section(text), "");
  // Section() is also empty when the mark is absent, so this line proves that the mark is there
  // and that nothing follows it.
  EXPECT_EQ(text.substr(text.size() - 4), "\n\nE\n");
  ASSERT_TRUE(grid->Load(path.c_str()));
  EXPECT_FALSE(grid->m_pDepthMap);
  EXPECT_EQ(console.Count("c = E\n"), 1);
}

TEST_F(SceneReferencesTest, UnknownReferencesAreSkippedAndDamagedSectionsRefused) {
  // One constraint serves as a probe: a load that added to the grid would give two, and one that
  // lost the contents would give none.
  AddPositionConstraint(*grid, 50, 50, 3.0);
  const std::string path = dir.File("s.grid");
  const std::string base = Save(path);
  // The map exists, so the damaged depth lines below are refused for their fields and not for an
  // unreadable file.
  WriteSmallMap(dir.File("d.png"));
  // Loads, skipping what it does not know.
  for (const std::string tail :
       {"\n\nR\n2\nlabel\twhatever\tit\tholds\nimage\tp.jpg\n", "\n\nR\n0\n"}) {
    // The temporary string lives until the end of the full expression, so the pointer stays valid
    // throughout the call. The path argument gives the folder against which relative names are
    // resolved.
    ASSERT_TRUE(grid->LoadFromMemory((base + tail).data(), base.size() + tail.size(), path.c_str()))
        << tail;
    EXPECT_EQ(grid->m_lstPointCstr.size(), 1u);
  }
  // The second text has a section with 0 references and leaves the path from the first text in
  // place. The name p.jpg has been joined to the folder of s.grid.
  EXPECT_EQ(grid->m_sPhotographPath, dir.File("p.jpg"));
  // Each tail breaks one rule: a count just outside 0 ... 64, fewer lines than announced, an
  // escape that does not exist (\q), a missing or malformed field, or a line that is too long. The
  // field why is only a part of the expected message.
  struct {
    std::string tail, why;
  } bad[] = {
      {"\n\nR\n65\n", "the reference count 65 is not within 0 ... 64"},
      {"\n\nR\n-1\n", "the reference count -1 is not within 0 ... 64"},
      {"\n\nR\nmany\n", "the reference count is not a whole number"},
      {"\n\nR\n2\nimage\tp.jpg\n", "reference 2 of 2: the section ends early"},
      {"\n\nR\n1\nimage\tp\\q.jpg\n", "reference 1 (image): the photograph's path is missing"},
      {"\n\nR\n1\ndepth\td.png\tauto\tauto\t0\n", "needs a path, two range ends"},
      {"\n\nR\n1\ndepth\td.png\t0\tauto\t0\t1\n", "range is neither two numbers nor auto"},
      {"\n\nR\n1\ndepth\td.png\tauto\tauto\t2\t1\n", "invert flag is neither 0 nor 1"},
      {"\n\nR\n1\ndepth\td.png\tauto\tauto\t0\t0\n", "the weight must be a number above 0"},
      {"\n\nR\n1\ndepth\td.png\tauto\tauto\t0\tnan\n", "weight is not a number"},
      {"\n\nR\n1\nimage\t" + std::string(70000, 'x') + "\n", "longer than 65536 characters"},
  };
  ReferDepth(dir.File("d.png"));
  // The address is kept, not a copy, so the check after each refusal shows that the very same map
  // object is still in the grid.
  const CDepthMap* before = grid->m_pDepthMap.get();
  for (const auto& c : bad) {
    host.m_vMessages.clear();
    const std::string text = base + c.tail;
    EXPECT_FALSE(grid->LoadFromMemory(text.data(), text.size(), path.c_str())) << c.tail;
    // ASSERT is needed here because the next lines index the first message. The list is cleared
    // for each case, so exactly one message belongs to each refusal.
    ASSERT_EQ(host.m_vMessages.size(), 1u);
    EXPECT_NE(host.m_vMessages[0].find("(references): "), std::string::npos) << host.m_vMessages[0];
    EXPECT_NE(host.m_vMessages[0].find(c.why), std::string::npos) << host.m_vMessages[0];
    EXPECT_EQ(grid->m_pDepthMap.get(), before);
    EXPECT_EQ(grid->m_lstPointCstr.size(), 1u);
  }
}

TEST_F(SceneReferencesTest, AMissingMapIsReportedTheRestLoadsAndTheReferenceIsKept) {
  AddPositionConstraint(*grid, 50, 50, 3.0);
  ReferDepth(dir.File("gone.png"));
  const std::string path = dir.File("s.grid");
  const std::string saved = Save(path);
  // The constraint is removed so that the count of 1 after the load must come from the file.
  grid->m_lstPointCstr.clear();
  host.m_vMessages.clear();
  console.Clear();
  ASSERT_TRUE(grid->Load(path.c_str()));
  EXPECT_EQ(grid->m_lstPointCstr.size(), 1u);
  ASSERT_EQ(host.m_vMessages.size(), 1u);
  EXPECT_NE(host.m_vMessages[0].find("gone.png"), std::string::npos);
  EXPECT_EQ(console.Count("Error CGrid::Load\t\tthe depth map " + dir.File("gone.png") +
                          " cannot serve as the depth map: "),
            1);
  ASSERT_TRUE(grid->m_pDepthMap);
  // The reference stays without samples and the depth right-hand side stays empty, so the missing
  // map adds nothing to the system.
  EXPECT_FALSE(grid->m_pDepthMap->HasSamples());
  EXPECT_TRUE(grid->m_pfDepthRhs.empty());
  // Saving again gives the same text byte for byte: opening and saving a scene while its map is
  // away does not lose the reference.
  EXPECT_EQ(Save(path), saved);

  // Once the file is there, the same scene loads with the map in its system.
  WriteSmallMap(dir.File("gone.png"));
  ASSERT_TRUE(grid->Load(path.c_str()));
  ASSERT_TRUE(grid->m_pDepthMap && grid->m_pDepthMap->HasSamples());
  EXPECT_EQ(grid->m_pfDepthRhs.size(), static_cast<size_t>(grid->m_iNbAPoints));
}

}  // namespace

namespace {

// A map taken from the photograph's brightness comes back with the
// photograph: opened before the scene, or after it.
TEST_F(SceneReferencesTest, AMapFromThePhotographFollowsThePhotograph) {
  // Four white RGB pixels: two rows of 6 bytes, which is also the row size passed to SetPhotograph
  // below.
  const unsigned char bright[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
  auto map = std::make_unique<CDepthMap>();
  map->m_bFromPhoto = true;
  // A weight other than the default 1 shows that the mapping survives when the samples are filled
  // in later.
  map->m_Mapping.dWeight = 3.0;
  grid->SetDepthMap(std::move(map));
  const std::string path = dir.File("s.grid");
  Save(path);
  host.m_vMessages.clear();
  ASSERT_TRUE(grid->Load(path.c_str()));
  ASSERT_TRUE(grid->m_pDepthMap);
  EXPECT_FALSE(grid->m_pDepthMap->HasSamples());
  EXPECT_EQ(host.m_vMessages.size(), 1u);
  // Setting the photograph completes the waiting reference: the map gets its samples and keeps its
  // origin flag and weight. White, 255 in all channels, becomes the grey value 1.0.
  ASSERT_TRUE(grid->SetPhotograph(bright, 2, 2, 6));
  ASSERT_TRUE(grid->m_pDepthMap && grid->m_pDepthMap->HasSamples());
  EXPECT_TRUE(grid->m_pDepthMap->m_bFromPhoto);
  EXPECT_EQ(grid->m_pDepthMap->m_Mapping.dWeight, 3.0);
  EXPECT_EQ(grid->m_pDepthMap->GreyAt(0.5, 0.5), 1.0);
  EXPECT_EQ(grid->m_iNbIter, -1);
  // With the photograph there, a load takes its brightness at once.
  ASSERT_TRUE(grid->Load(path.c_str()));
  ASSERT_TRUE(grid->m_pDepthMap && grid->m_pDepthMap->HasSamples());
  EXPECT_EQ(grid->m_pfDepthRhs.size(), static_cast<size_t>(grid->m_iNbAPoints));
}

}  // namespace
