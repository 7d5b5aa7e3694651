// The STL, OBJ, glTF, 16-bit PNG and JPEG-texture exports, each read back by
// an independent reader: admesh (a closed solid of the asked size), assimp
// (the VRML mesh's counts), the Khronos glTF validator (no errors) and
// ImageMagick (depth, size and the grey values of a known plane). A test
// whose reader is not installed skips with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grid/Grid.h"
#include "io/Bmp.h"
#include "io/ExportCommands.h"
#include "io/ImageFile.h"
#include "io/Jpeg.h"
#include "io/SurfaceMesh.h"
#include "tests/support/BatchRun.h"
#include "tests/support/TestSupport.h"

namespace {

// The standard output of a shell command; rc gets its exit status.
std::string Shell(const std::string& cmd, int* rc = nullptr) {
  std::string text;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  const int status = pclose(p);
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return text;
}

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The number after "label" in a reader's report (NaN when absent).
double Field(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return NAN;
  size_t k = at + label.size();
  while (k < text.size() && (text[k] == ' ' || text[k] == ':' || text[k] == '=')) ++k;
  return std::atof(text.c_str() + k);
}

// A 160 x 120 photograph with a bright disc, written as a BMP.
std::string WritePhoto(const CTempDir& dir) {
  const int w = 160, h = 120;
  std::vector<unsigned char> rgb(3 * w * h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const bool disc = (c - 80) * (c - 80) + (r - 60) * (r - 60) < 900;
      unsigned char* p = &rgb[3 * (r * w + c)];
      p[0] = disc ? 230 : static_cast<unsigned char>(c);
      p[1] = disc ? 200 : static_cast<unsigned char>(r * 2);
      p[2] = disc ? 40 : 90;
    }
  const std::string path = dir.File("photo.bmp");
  CConsoleCapture quiet;
  EXPECT_TRUE(Global::SaveBMP(path.c_str(), rgb.data(), w, h, 1));
  return path;
}

// A scene over the photograph (0 ... 133.3 x 0 ... 100): a pinned dome with
// a [p] cut and an [n] crease, so that the mesh has holes and split sides.
std::vector<std::string> Scene(const std::string& photo) {
  return {"--seed", "1",       "--image", photo, "--level", "3",     "--pin", "66",         "50",
          "20",     "--pin",   "10",      "10",  "0",       "--pin", "120",   "90",         "0",
          "--pin",  "10",      "90",      "0",   "--curve", "p",     "30",    "0",          "30",
          "100",    "--curve", "n",       "40",  "70",      "120",   "70",    "--converge", "3000"};
}

// Distinct vertices used by the faces of a VRML export and its face count.
void VrmlCounts(const std::string& wrl, size_t& vertices, size_t& faces) {
  std::ifstream in(wrl);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t from = text.find("coordIndex ["), to = text.find("]", from);
  std::istringstream list(text.substr(from + 12, to - from - 12));
  std::set<int> used;
  faces = 0;
  std::string token;
  while (list >> token) {
    const int v = std::atoi(token.c_str());
    if (v == -1)
      ++faces;
    else
      used.insert(v);
  }
  vertices = used.size();
}

TEST(ExportsTest, StlIsAClosedSolidOfTheAskedSizeForAdmesh) {
  if (!Have("admesh")) GTEST_SKIP() << "admesh is not installed: the STL reader check is skipped";
  CTempDir dir;
  const std::string photo = WritePhoto(dir);
  struct Case {
    std::vector<std::string> sizes;
    double x, y, z, base;  // expected extents and base in mm
  } cases[] = {
      {{}, 100, 75, 12, 2},
      {{"--width-mm", "40", "--depth-mm", "5", "--base-mm", "1.5"}, 40, 30, 6.5, 1.5},
      {{"--width-mm", "200", "--depth-mm", "0", "--base-mm", "3"}, 200, 150, 3, 3},
  };
  for (const Case& c : cases) {
    const std::string stl = dir.File("relief.stl");
    std::vector<std::string> args = Scene(photo);
    args.insert(args.end(), {"--stl", stl});
    args.insert(args.end(), c.sizes.begin(), c.sizes.end());
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string report = Shell("admesh '" + stl + "'");
    for (const char* zero :
         {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added", "Facets reversed",
          "Backwards edges", "Normals fixed", "Total disconnected facets"})
      EXPECT_EQ(Field(report, zero), 0) << zero << "\n" << report;
    EXPECT_EQ(Field(report, "Number of parts"), 1) << report;
    EXPECT_NE(report.find("No holes need to be filled."), std::string::npos) << report;
    EXPECT_NEAR(Field(report, "Min X ="), 0, 1e-4);
    EXPECT_NEAR(Field(report, "Max X ="), c.x, 1e-4);
    EXPECT_NEAR(Field(report, "Min Y ="), 0, 1e-4);
    EXPECT_NEAR(Field(report, "Max Y ="), c.y, 1e-4);
    EXPECT_NEAR(Field(report, "Min Z ="), 0, 1e-4);
    EXPECT_NEAR(Field(report, "Max Z ="), c.z, 1e-4) << report;
    // At least the base, at most the bounding box.
    const double volume = Field(report, "Volume");
    EXPECT_GE(volume, 0.9999 * c.x * c.y * c.base);
    EXPECT_LE(volume, 1.0001 * c.x * c.y * c.z);
  }
}

// A real photograph as a new user has it, a phone-style JPEG (Debian's
// scikit-image sample "coffee", 150 x 100): the table pinned at 0, the
// coffee at 22, a closed [p] curve round the cup; the STL is a closed solid
// for admesh and the VRML texture is the photograph.
TEST(ExportsTest, RealJpegPhotographToAPrintableStl) {
  if (!Have("admesh")) GTEST_SKIP() << "admesh is not installed: the STL reader check is skipped";
  CTempDir dir;
  const std::string photo = std::string(PHOTORELIEF_TEST_DATA) + "/coffee.jpg";
  const std::string stl = dir.File("coffee.stl"), wrl = dir.File("coffee.wrl");
  std::vector<std::string> args = {"--seed", "1", "--image", photo, "--level", "4"};
  for (const char* corner : {"2 2", "148 2", "2 98", "148 98"}) {
    std::istringstream xy(corner);
    std::string x, y;
    xy >> x >> y;
    args.insert(args.end(), {"--pin", x, y, "0"});
  }
  args.insert(args.end(), {"--pin", "73", "72.5", "22", "--closed-curve", "p"});
  for (int k = 0; k < 16; ++k) {
    const double t = 2 * M_PI * k / 16;
    args.push_back(std::to_string(73 + 30.5 * std::cos(t)));
    args.push_back(std::to_string(69.5 + 27 * std::sin(t)));
  }
  args.insert(args.end(), {"--converge", "3000", "--probe", "73", "72.5", "--probe", "10", "50",
                           "--stl", stl, "--vrml", wrl, "--texture"});
  const CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NEAR(Field(r.out, "probe 73 72.5 "), 22, 1e-3) << r.out;
  const std::string report = Shell("admesh '" + stl + "'");
  for (const char* zero : {"Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                           "Facets reversed", "Backwards edges", "Normals fixed"})
    EXPECT_EQ(Field(report, zero), 0) << zero << "\n" << report;
  EXPECT_EQ(Field(report, "Number of parts"), 1) << report;
  EXPECT_NEAR(Field(report, "Max X ="), 100, 1e-4);
  EXPECT_NEAR(Field(report, "Max Y ="), 66.6667, 1e-3);  // the photograph's 3 : 2
  Global::CPhoto texture;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::ReadPhoto(dir.File("picture.jpg").c_str(), texture));
  }
  EXPECT_EQ(texture.width, 150);
  EXPECT_EQ(texture.height, 100);
}

TEST(ExportsTest, ObjHasTheVrmlMeshAndItsTextureForAssimp) {
  if (!Have("assimp"))
    GTEST_SKIP() << "assimp (assimp-utils) is not installed: the OBJ reader check is skipped";
  CTempDir dir;
  const std::string photo = WritePhoto(dir);
  const std::string obj = dir.File("relief.obj"), wrl = dir.File("relief.wrl");
  std::vector<std::string> args = Scene(photo);
  args.insert(args.end(), {"--vrml", wrl, "--obj", obj});
  const CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  size_t vertices = 0, faces = 0;
  VrmlCounts(wrl, vertices, faces);
  const std::string report = Shell("cd '" + dir.Path().string() + "' && assimp info relief.obj");
  EXPECT_EQ(Field(report, "Vertices:"), double(vertices)) << report;
  EXPECT_EQ(Field(report, "Faces:"), double(faces)) << report;
  EXPECT_NE(report.find("'relief_texture.png'"), std::string::npos) << report;
  // The texture beside it is the photograph.
  Global::CPhoto texture, original;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::ReadPhoto(dir.File("relief_texture.png").c_str(), texture));
    ASSERT_TRUE(Global::ReadPhoto(photo.c_str(), original));
  }
  EXPECT_EQ(texture.rgb, original.rgb);
}

std::string NodePrefix() {
  if (const char* p = std::getenv("PHOTORELIEF_THREE_PREFIX")) return p;
  return PHOTORELIEF_BUILD_DIR;
}

const char* kValidate = R"JS(
const fs = require('fs');
const validator = require(process.argv[2] + '/node_modules/gltf-validator');
validator.validateBytes(new Uint8Array(fs.readFileSync(process.argv[3]))).then((report) => {
  const i = report.issues;
  console.log(`errors=${i.numErrors} warnings=${i.numWarnings}`);
  for (const m of i.messages) if (m.severity <= 1) console.log(m.code, m.message, m.pointer || '');
}, (e) => { console.log('failed ' + e); process.exit(3); });
)JS";

TEST(ExportsTest, GlbPassesTheKhronosValidator) {
  if (!Have("node")) GTEST_SKIP() << "node is not installed: the glTF validator check is skipped";
  if (!std::ifstream(NodePrefix() + "/node_modules/gltf-validator/package.json"))
    GTEST_SKIP() << "gltf-validator is not installed (npm install --prefix " << NodePrefix()
                 << " gltf-validator): the glTF check is skipped";
  CTempDir dir;
  const std::string photo = WritePhoto(dir), script = dir.File("validate.js");
  std::ofstream(script) << kValidate;
  for (bool textured : {true, false}) {
    const std::string glb = dir.File("relief.glb");
    std::vector<std::string> args = Scene(photo);
    if (!textured) args = {"--seed", "1", "--level", "2", "--ticks", "3"};
    args.insert(args.end(), {"--glb", glb});
    const CBatchRun r = Batch(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string report = Shell("node '" + script + "' '" + NodePrefix() + "' '" + glb + "'");
    EXPECT_NE(report.find("errors=0 warnings=0"), std::string::npos) << textured << "\n" << report;
  }
}

// A plane h = 0.1 (x - 50) + 0.2 (y - 50) over 0 ... 100: lowest -15 at
// (0, 0), highest 15 at (100, 100); the grey of a sample is its height's
// place between them.
TEST(ExportsTest, HeightPngHasDepth16TheRasterAndThePlanesGreys) {
  if (!Have("convert") || !Have("identify")) GTEST_SKIP() << "ImageMagick is not installed";
  CTempDir dir;
  const std::string png = dir.File("heights.png"), raw = dir.File("heights.gray");
  const int w = 5, h = 3;
  const CBatchRun r =
      Batch({"--seed", "1", "--level", "4", "--pin-slope", "50", "50", "0", "0.1", "0.2",
             "--converge", "3000", "--png16", png, std::to_string(w), std::to_string(h)});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Shell("identify -format '%w %h %z %[colorspace]' '" + png + "'"), "5 3 16 Gray");
  const std::string props = Shell("identify -verbose '" + png + "'");
  // The solver stops within 1e-6 of the height range (30) of the plane.
  EXPECT_NEAR(Field(props, "HeightMin"), -15, 30e-6) << props;
  EXPECT_NEAR(Field(props, "HeightMax"), 15, 30e-6) << props;
  int rc = 1;
  Shell("convert '" + png + "' -depth 16 -endian MSB gray:'" + raw + "'", &rc);
  ASSERT_EQ(rc, 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), size_t(2 * w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double wx = 100.0 * x / (w - 1), wy = 100.0 * (h - 1 - y) / (h - 1);  // top row: ymax
      const double height = 0.1 * (wx - 50) + 0.2 * (wy - 50);
      const int grey = bytes[2 * (y * w + x)] << 8 | bytes[2 * (y * w + x) + 1];
      EXPECT_NEAR(grey, (height + 15) / 30 * 65535, 3) << x << " " << y;
    }
}

// --texture writes the photograph as the picture.jpg the VRML refers to,
// keeps an existing one unless --force is given.
TEST(ExportsTest, VrmlTextureIsThePhotographAsPictureJpg) {
  CTempDir dir;
  const std::string photo = WritePhoto(dir), wrl = dir.File("scene.wrl"),
                    jpg = dir.File("picture.jpg");
  const std::vector<std::string> args = {"--seed", "1",      "--image", photo,      "--level",
                                         "2",      "--vrml", wrl,       "--texture"};
  CBatchRun r = Batch(args);
  ASSERT_EQ(r.rc, 0) << r.err;
  Global::CPhoto written, original;
  {
    CConsoleCapture quiet;
    ASSERT_TRUE(Global::ReadPhoto(jpg.c_str(), written));
    ASSERT_TRUE(Global::ReadPhoto(photo.c_str(), original));
  }
  ASSERT_EQ(written.width, 160);
  ASSERT_EQ(written.height, 120);
  double sum = 0;
  for (size_t k = 0; k < written.rgb.size(); ++k) sum += std::abs(written.rgb[k] - original.rgb[k]);
  EXPECT_LT(sum / written.rgb.size(), 3.0);
  // An existing picture.jpg stays without --force, and the VRML is not written.
  std::ofstream(jpg) << "mine";
  std::remove(wrl.c_str());
  r = Batch(args);
  EXPECT_EQ(r.rc, 2);
  EXPECT_NE(r.err.find("picture.jpg exists (give --force to replace it)"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(jpg), "mine");
  EXPECT_FALSE(std::ifstream(wrl).good());
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  r = Batch(forced);
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(ReadFile(jpg), "mine");
}

// The mesh the exports share is the VRML mesh: the same faces in the same
// order, and with the gaps kept exactly the marked triangles more.
TEST(ExportsTest, SharedMeshIsTheVrmlMesh) {
  CTempDir dir;
  const std::string grid = dir.File("scene.grid"), wrl = dir.File("scene.wrl");
  std::vector<std::string> args = Scene(WritePhoto(dir));
  args.insert(args.end(), {"--save", grid, "--vrml", wrl});
  ASSERT_EQ(Batch(args).rc, 0);
  CGlobalsGuard guard;
  CConsoleCapture quiet;
  CGrid g;
  ASSERT_TRUE(g.Load(grid.c_str()));
  const CSurfaceMesh open = BuildSurfaceMesh(g, false), closed = BuildSurfaceMesh(g, true);
  std::ostringstream faces;
  for (int t = 0; t < open.TriangleCount(); ++t)
    faces << "\t\t\t " << open.vTriangles[3 * t] << ", " << open.vTriangles[3 * t + 1] << ", "
          << open.vTriangles[3 * t + 2] << ", -1,\n";
  // The VRML of the loaded grid, written again, holds the same face lines.
  const std::string again = dir.File("again.wrl");
  ASSERT_TRUE(g.SaveVRML(again.c_str(), ""));
  const std::string text = ReadFile(again);
  const size_t from = text.find("coordIndex [\n") + 13;
  EXPECT_EQ(text.substr(from, text.find("\t\t ]", from) - from), faces.str());
  EXPECT_EQ(open.VertexCount(), closed.VertexCount());
  EXPECT_GT(closed.TriangleCount(), open.TriangleCount());
}

// The menu's commands: each asks through the host (the STL sizes first),
// writes with the photograph the grid holds, and "Save VRML" offers the
// texture, asking again before it replaces one.
TEST(ExportsTest, MenuCommandsAskThroughTheHostAndWriteWithTheGridsPhotograph) {
  CGlobalsGuard guard;
  CConsoleCapture console;
  CTempDir dir;
  CRecordingHost host;
  CGrid grid;
  grid.SetHost(&host);
  grid.Reset();
  Global::CPhoto photo;
  ASSERT_TRUE(Global::ReadPhoto(WritePhoto(dir).c_str(), photo));
  ASSERT_TRUE(grid.SetPhotograph(photo.rgb.data(), photo.width, photo.height, 3 * photo.width));

  // STL: Cancel in the sizes dialog asks for no file; OK writes.
  ExportSTLCommand(grid);
  EXPECT_EQ(host.CountCalls("AskStlSizes 100.000000 10.000000 2.000000"), 1);
  EXPECT_EQ(host.CountCalls("ChooseFile"), 0);
  host.m_qStlSizes.push_back({50, 4, 1});
  host.m_qFiles.push_back(dir.File("m.stl"));
  ExportSTLCommand(grid);
  EXPECT_EQ(host.CountCalls("ChooseFile please input STL file name *.stl"), 1);
  EXPECT_TRUE(std::filesystem::exists(dir.File("m.stl")));
  ExportSTLCommand(grid);  // the sizes last used are offered again
  EXPECT_EQ(host.CountCalls("AskStlSizes 50.000000 4.000000 1.000000"), 1);

  host.m_qFiles = {dir.File("m.obj"), dir.File("m.glb"), dir.File("m.png")};
  ExportOBJCommand(grid, nullptr);
  ExportGLBCommand(grid);
  ExportHeightPNGCommand(grid);
  for (const char* f : {"m.obj", "m.mtl", "m_texture.png", "m.glb", "m.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(f))) << f;
  for (const char* call : {"ChooseFile please input OBJ file name *.obj",
                           "ChooseFile please input glTF file name *.glb",
                           "ChooseFile please input height map file name *.png"})
    EXPECT_EQ(host.CountCalls(call), 1) << call;
  Global::CPhoto heights;
  ASSERT_TRUE(Global::ReadPhoto(dir.File("m.png").c_str(), heights));
  EXPECT_EQ(heights.width, 160);  // the photograph's raster
  EXPECT_EQ(heights.height, 120);

  // Save VRML: yes writes picture.jpg; with one there, a second yes replaces it.
  const std::string jpg = dir.File("picture.jpg");
  host.m_qFiles.push_back(dir.File("s.wrl"));
  host.m_qAnswers = {1};
  grid.SaveVRMLCommand("photo.bmp");
  ASSERT_TRUE(std::filesystem::exists(jpg));
  std::ofstream(jpg) << "mine";
  host.m_qFiles.push_back(dir.File("s.wrl"));
  host.m_qAnswers = {1, 0};
  grid.SaveVRMLCommand("photo.bmp");
  EXPECT_EQ(ReadFile(jpg), "mine");
  host.m_qFiles.push_back(dir.File("s.wrl"));
  host.m_qAnswers = {1, 1};
  grid.SaveVRMLCommand("photo.bmp");
  EXPECT_NE(ReadFile(jpg), "mine");
  EXPECT_EQ(host.CountCalls("Ask Write the photograph as " + jpg + " for the VRML file ?"), 3);
  EXPECT_EQ(host.CountCalls("Ask The file " + jpg + " exists. Replace it ?"), 2);
  grid.SetHost(nullptr);
}

TEST(ExportsTest, BadExportOptionsAreRefusedWithStatusTwo) {
  CTempDir dir;
  const std::string f = dir.File("x");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--width-mm", "50"}, "--width-mm needs --stl"},
      {{"--stl", f, "--width-mm", "0"}, "bad value for --stl: the width"},
      {{"--stl", f, "--depth-mm", "-1"}, "bad value for --stl: the relief depth"},
      {{"--stl", f, "--base-mm", "nan"}, "bad value for --stl: the base"},
      {{"--png16", f, "0", "5"}, "bad value for --png16: 0"},
      {{"--png16", f, "16384", "1025"}, "samples exceed"},
      {{"--texture", "--vrml", f}, "--texture needs --vrml and --image"},
      {{"--level", "1", "--stl", dir.File("no/dir/x.stl")},
       "cannot write " + dir.File("no/dir/x.stl")},
      {{"--level", "1", "--obj", dir.File("x.mtl")}, "would have the OBJ file's name"},
  };
  for (const Case& c : cases) {
    const CBatchRun r = Batch(c.args);
    EXPECT_EQ(r.rc, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
