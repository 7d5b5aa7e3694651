// The VRML and height-field exports: a golden file for the uniform level-1
// mesh, split sides and holes in the faces, a third-party VRML 2.0 reader,
// and the height-field raster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "grid/Grid.h"
#include "grid/GridGlobals.h"
#include "grid/QuadT.h"
#include "grid/SaveQuadT.h"
#include "tests/support/TestSupport.h"

namespace {

int CountMatches(const std::string& text, const std::string& piece) {
  int n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The face lines of leaf c in the coordIndex block.
int FacesOfLeaf(const std::string& vrml, int c) {
  const size_t from = vrml.find("coordIndex ["), to = vrml.find("]", from);
  return CountMatches(vrml.substr(from, to - from), ", " + std::to_string(c) + ", -1,\n");
}

// A grid of max level 2 at the uniform level 1 (4 leaves, 9 points) whose
// heights are i + 10 j at grid point (i, j).
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() {
    g_iBaseLevel = 1;
    g_iMaxLevel = 2;
    m_pGrid = std::make_unique<CGrid>();
    m_pGrid->SetHost(&m_Host);
    G().SetDiscMap();
    SetHeights();
  }
  ~ExportTest() override { m_pGrid->SetHost(nullptr); }

  CGrid& G() { return *m_pGrid; }
  void SetHeights() {
    for (int j = 0; j < G().m_iGridSize; ++j)
      for (int i = 0; i < G().m_iGridSize; ++i) G().m_pfHeightGrid[G().Index(i, j)] = i + 10 * j;
  }
  std::string Vrml() {
    const std::string path = m_Dir.File("out.wrl");
    EXPECT_TRUE(G().SaveVRML(path.c_str(), "photo.bmp"));
    return ReadFile(path);
  }

  CGlobalsGuard m_Guard;
  CConsoleCapture m_Console;
  CRecordingHost m_Host;
  CTempDir m_Dir;
  std::unique_ptr<CGrid> m_pGrid;
};

TEST_F(ExportTest, UniformLevelOneMeshMatchesTheGoldenFile) {
  const std::string vrml = Vrml();
  EXPECT_EQ(vrml, ReadFile(std::string(PHOTORELIEF_TEST_DATA) + "/uniform_level1.wrl"));
  // 4 centres and 9 points; 4 faces per leaf.
  const size_t points = vrml.find("point ["), end = vrml.find("]", points);
  EXPECT_EQ(std::count(vrml.begin() + points, vrml.begin() + end, ','), 13);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(FacesOfLeaf(vrml, c), 4) << c;
  EXPECT_EQ(CountMatches(vrml, "-1,\n"), 2 * 16);
  EXPECT_EQ(m_Console.Count("Saved succesfully\n"), 1);
  EXPECT_EQ(m_Host.CountCalls("RedrawImageView"), 1);
}

TEST_F(ExportTest, ASplitSideGivesTwoFacesAndAMarkedTriangleAHole) {
  // Leaf order: child 0's four children (0..3), then child 1 (4), 2, 3.
  G().m_pSaveQuadT->m_pChild[0]->subdiv();
  G().SetDiscMap();
  SetHeights();
  std::string vrml = Vrml();
  EXPECT_EQ(FacesOfLeaf(vrml, 4), 5);  // its left side meets two halves
  EXPECT_EQ(FacesOfLeaf(vrml, 6), 5);  // child 3, its bottom side likewise
  EXPECT_EQ(FacesOfLeaf(vrml, 5), 4);
  EXPECT_EQ(CountMatches(vrml, "-1,\n"), 2 * (4 * 4 + 5 + 4 + 5));

  // Mark the right triangle of leaf 5 (child 2): that face is gone.
  CQuadT* child2 = G().m_pQuadTree->m_pChild[2];
  const int s = G().m_piHNumber[G().Index(4, 2)] + 7, e = G().m_piHNumber[G().Index(4, 4)] + 7;
  const std::string face = "\t\t\t " + std::to_string(s) + ", " + std::to_string(e) + ", 5, -1,\n";
  EXPECT_NE(vrml.find(face), std::string::npos);
  child2->m_iMask |= 2;
  vrml = Vrml();
  EXPECT_EQ(vrml.find(face), std::string::npos);
  EXPECT_EQ(FacesOfLeaf(vrml, 5), 3);
}

TEST_F(ExportTest, AFailedVrmlWriteIsReported) {
  const std::string nowhere = m_Dir.File("missing/out.wrl");
  EXPECT_FALSE(G().SaveVRML(nowhere.c_str(), ""));
  EXPECT_EQ(m_Console.Count("Error CGrid::SaveVRML\t\t"), 1);
  EXPECT_EQ(m_Console.Count("Saved succesfully"), 0);
  EXPECT_EQ(m_Host.m_vMessages.size(), 1u);
}

// --- a third-party reader ---------------------------------------------------------------

// three.js's VRMLLoader under node: prints "meshes=M triangles=T uvs=U", or
// exits 1 when the file does not parse or a vertex comes out undefined.
const char* kThreeCheck = R"JS(
import fs from 'fs';
globalThis.document = { createElementNS: () => ({ style: {}, addEventListener() {}, removeEventListener() {}, setAttribute() {} }) };
globalThis.self = globalThis;
const { VRMLLoader } = await import(process.argv[2] + '/node_modules/three/examples/jsm/loaders/VRMLLoader.js');
let scene;
try { scene = new VRMLLoader().parse(fs.readFileSync(process.argv[3], 'utf8'), ''); }
catch (e) { console.log('rejected'); process.exit(1); }
let meshes = 0, triangles = 0, uvs = 0, bad = 0;
scene.traverse(o => {
  if (!o.isMesh) return;
  meshes++;
  const p = o.geometry.attributes.position;
  triangles += (o.geometry.index ? o.geometry.index.count : p.count) / 3;
  for (const v of p.array) if (!Number.isFinite(v)) bad++;
  if (o.geometry.attributes.uv) uvs += o.geometry.attributes.uv.count;
});
if (bad) { console.log('rejected'); process.exit(1); }
console.log(`meshes=${meshes} triangles=${triangles} uvs=${uvs}`);
)JS";

std::string ThreePrefix() {
  if (const char* p = std::getenv("PHOTORELIEF_THREE_PREFIX")) return p;
  return PHOTORELIEF_BUILD_DIR;
}

// Runs the check on a file; the reader's output line, "" when it rejects.
std::string ReadWithThree(const CTempDir& dir, const std::string& file) {
  const std::string script = dir.File("check.mjs"), out = dir.File("three.out");
  std::ofstream(script) << kThreeCheck;
  const std::string cmd =
      "node '" + script + "' '" + ThreePrefix() + "' '" + file + "' > '" + out + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  std::string line = ReadFile(out);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return rc == 0 ? line : "";
}

TEST_F(ExportTest, AThirdPartyReaderAcceptsTheExportAndRejectsABrokenFile) {
  if (std::system("node --version > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "node is not installed: the VRML reader check is skipped";
  const std::string loader =
      ThreePrefix() + "/node_modules/three/examples/jsm/loaders/VRMLLoader.js";
  if (!std::filesystem::exists(loader))
    GTEST_SKIP() << "three.js is not installed (npm install --prefix " << ThreePrefix()
                 << " three): the VRML reader check is skipped";

  const std::string vrml = Vrml();
  EXPECT_EQ(ReadWithThree(m_Dir, m_Dir.File("out.wrl")), "meshes=1 triangles=16 uvs=48");

  G().m_pSaveQuadT->m_pChild[0]->subdiv();
  G().SetDiscMap();
  Vrml();
  EXPECT_EQ(ReadWithThree(m_Dir, m_Dir.File("out.wrl")), "meshes=1 triangles=30 uvs=90");

  // Cut in the face list, and a face pointing past the last vertex.
  const std::string broken = m_Dir.File("broken.wrl"), badIndex = m_Dir.File("badindex.wrl");
  std::ofstream(broken) << vrml.substr(0, vrml.find("texCoord "));
  std::string bad = vrml;
  bad.replace(bad.find("\t\t\t 4, 8, 0, -1,"), 16, "\t\t\t 4, 99, 0, -1,");
  std::ofstream(badIndex) << bad;
  EXPECT_EQ(ReadWithThree(m_Dir, broken), "");
  EXPECT_EQ(ReadWithThree(m_Dir, badIndex), "");
}

// --- height field -------------------------------------------------------------------------

TEST_F(ExportTest, HeightFieldRowsRunFromTheBottomAndThinRastersTakeTheFirstRowOrColumn) {
  struct Case {
    int w, h;
    const char* text;
  } cases[] = {
      {2, 2, "0 4 \n40 44 \n"},  // the four corners, row 0 at m_dYMin
      {3, 2, "0 2 4 \n40 42 44 \n"},
      {3, 1, "0 2 4 \n"},   // one row: the first row of the grid
      {1, 2, "0 \n40 \n"},  // one column: the first column
      {2, 0, ""},           // no rows: an empty file
  };
  for (const Case& c : cases) {
    const std::string path = m_Dir.File("field.txt");
    ASSERT_TRUE(G().WriteHeightField(path.c_str(), c.w, c.h));
    EXPECT_EQ(ReadFile(path), c.text) << c.w << " x " << c.h;
  }
}

TEST_F(ExportTest, HeightFieldAsksForItsFileName) {
  G().SaveHeightField(2, 2);  // cancelled: nothing written
  EXPECT_EQ(m_Host.CountCalls("ChooseFile please input Height-Field file name "), 1);
  const std::string path = m_Dir.File("chosen.txt");
  m_Host.m_qFiles.push_back(path);
  G().SaveHeightField(2, 2);
  EXPECT_EQ(ReadFile(path), "0 4 \n40 44 \n");
}

}  // namespace
