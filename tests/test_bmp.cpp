// BMP reader and writer: byte-exact round trips, the accepted kind of file,
// refusals that leave the outputs untouched, and a file read by ImageMagick.
#include "io/Bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
typedef std::vector<unsigned char> Bytes;

// Collects what is written to std::cout while alive.
class ConsoleCapture {
 public:
  // m_Buffer must stay declared before m_pOld: members are built in declaration order, so the
  // buffer exists by the time its rdbuf is handed to std::cout. rdbuf returns the stream buffer it
  // replaces, which m_pOld keeps for the destructor.
  ConsoleCapture() : m_pOld(std::cout.rdbuf(m_Buffer.rdbuf())) {}
  // Runs before m_Buffer is destroyed, so std::cout never points at a dead buffer, even when a
  // failed ASSERT leaves the test early.
  ~ConsoleCapture() { std::cout.rdbuf(m_pOld); }
  std::string Text() const { return m_Buffer.str(); }

 private:
  std::ostringstream m_Buffer;
  std::streambuf* m_pOld;
};

// Gives each test its own new directory and deletes it with everything in it afterwards, so tests
// can reuse file names without meeting each other's files.
class BmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp needs the six trailing X and overwrites them in place, which is why the string is
    // not const and is passed through data(). Afterwards it holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "bmp_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_Dir); }

  std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }

  // The stream closes when the function returns, so the bytes are flushed before the caller opens
  // the path.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = PathOf(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  fs::path m_Dir;
};

// A file that cannot be opened gives an empty result, so a comparison with non-empty expected
// bytes fails instead of crashing.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stores the low byte first whatever the host's byte order: 54 becomes 36 00 00 00 in hex. It
// overwrites four existing bytes and does not grow the vector, so at + 4 must not exceed its size.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// A 24-bit bottom-up file written field by field from the format, the
// pixels given as file rows (blue, green, red, then padding).
Bytes MakeFile(int width, int height, const Bytes& pixelRows) {
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not set below stay zero,
  // among them the compression at byte 30, where zero means uncompressed.
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(54 + pixelRows.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  // A positive height marks the rows as stored bottom-up. The cast keeps the bit pattern, so a
  // negative value would be written in two's complement.
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, 24);
  b.insert(b.end(), pixelRows.begin(), pixelRows.end());
  return b;
}

// Memory image (red, green, blue, rows packed) with distinct bytes.
Bytes Pattern(int width, int height) {
  // The size_t factor comes first so that the whole product is computed in size_t. A height of 0
  // gives an empty image.
  Bytes data(static_cast<size_t>(3) * width * height);
  // The step 13 is odd, so the values 17, 30, 43 and so on repeat only after 256 bytes. Swapped
  // channels or shifted rows therefore show up in a comparison.
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<unsigned char>(17 + 13 * k);
  return data;
}

// The same image as file rows: channels swapped, rows padded with zeros.
Bytes FileRows(const Bytes& data, int width, int height) {
  // Rounds the row up to a multiple of 4 by integer division: width 5 gives (15 + 3) / 4 * 4 = 16,
  // width 4 stays at 12 and width 1 gives 4.
  const size_t rowSize = (3 * width + 3) / 4 * 4;
  Bytes rows(rowSize * height, 0);
  // Only the channels are reversed: file byte 0 of a pixel takes memory byte 2. Row r stays row r,
  // so the first memory row is the bottom of the picture.
  for (int r = 0; r < height; ++r)
    for (int i = 0; i < width; ++i)
      for (int c = 0; c < 3; ++c)
        rows[r * rowSize + 3 * i + c] = data[(r * width + i) * 3 + (2 - c)];
  return rows;
}

TEST_F(BmpTest, SaveWritesTheFormatAndLoadGivesTheSameBytes) {
  struct Case {
    int width, height;
  };
  // Width 1: 4-byte file rows for 3-byte memory rows; width 5: 15 bytes
  // padded to 16; height 0: only the header.
  for (const Case& c : {Case{1, 3}, Case{5, 2}, Case{4, 2}, Case{7, 0}}) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " height " + std::to_string(c.height));
    const Bytes data = Pattern(c.width, c.height);
    // Every case saves to this same path, so from the second case on SaveBMP also has to replace
    // an existing file.
    const std::string path = PathOf("round_trip.bmp");
    ConsoleCapture console;
    ASSERT_TRUE(Global::SaveBMP(path.c_str(), data.data(), c.width, c.height, 1));
    EXPECT_EQ(ReadFile(path), MakeFile(c.width, c.height, FileRows(data, c.width, c.height)));

    unsigned char* loaded = nullptr;
    // Starting at -1 shows that LoadBMP really stored the height in the case where the right
    // answer is 0.
    int width = -1, height = -1;
    ASSERT_TRUE(Global::LoadBMP(path.c_str(), &loaded, &width, &height, 1));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(Bytes(loaded, loaded + data.size()), data);
    // The caller owns the loaded buffer and releases it with free. The checks above are EXPECT,
    // not ASSERT, so a mismatch still reaches this line.
    std::free(loaded);
    // The whole text is compared, so a successful SaveBMP must print nothing. With alignment 1 the
    // memory row has no padding, so padded_w is 15 for width 5, not the file's 16.
    EXPECT_EQ(console.Text(), "Global::LoadBMP\t\twidth = " + std::to_string(c.width) +
                                  "; padded_w = " + std::to_string(3 * c.width) +
                                  "; height = " + std::to_string(c.height) + "\n");
  }
}

TEST_F(BmpTest, RowsFollowTheCallersAlignment) {
  // Width 5 at alignment 4: memory rows of 16 bytes, the last one zero.
  const Bytes packed = Pattern(5, 2);
  // The filler 0xEE stands in the padding bytes 15 and 31. It differs from zero, so the file
  // comparison below fails if SaveBMP copies the caller's padding.
  Bytes aligned(32, 0xEE);
  for (int r = 0; r < 2; ++r)
    std::copy(packed.begin() + 15 * r, packed.begin() + 15 * (r + 1), aligned.begin() + 16 * r);
  const std::string path = PathOf("aligned.bmp");
  ConsoleCapture console;
  ASSERT_TRUE(Global::SaveBMP(path.c_str(), aligned.data(), 5, 2, 4));
  EXPECT_EQ(ReadFile(path), MakeFile(5, 2, FileRows(packed, 5, 2)));

  unsigned char* loaded = nullptr;
  int width = 0, height = 0;
  ASSERT_TRUE(Global::LoadBMP(path.c_str(), &loaded, &width, &height, 4));
  // LoadBMP must return zeros in the padding, so the expected image changes from 0xEE to 0 there
  // before the comparison.
  for (int r = 0; r < 2; ++r) aligned[16 * r + 15] = 0;
  EXPECT_EQ(Bytes(loaded, loaded + 32), aligned);
  std::free(loaded);
  EXPECT_NE(console.Text().find("padded_w = 16; height = 2"), std::string::npos) << console.Text();
}

TEST_F(BmpTest, AcceptsAnyTypeFieldAndTheLargestSide) {
  struct Case {
    const char* name;
    int width, height;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*edit)(Bytes&);
  };
  const Case cases[] = {
      {"type XY, size and reserved fields garbage", 2, 2,
       [](Bytes& b) {
         b[0] = 'X';
         b[1] = 'Y';
         Put32(b, 2, 7);
         Put32(b, 6, 0xFFFFFFFF);
         Put32(b, 34, 99);
       }},
      {"trailing bytes after the rows", 3, 1, [](Bytes& b) { b.resize(b.size() + 10, 1); }},
      {"largest accepted width", Global::BMP_MAX_SIDE, 1, [](Bytes&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = Pattern(c.width, c.height);
    Bytes file = MakeFile(c.width, c.height, FileRows(data, c.width, c.height));
    // The edit changes only the file bytes. The expected pixels in data were made before it and
    // still apply.
    c.edit(file);
    const std::string path = Write("accepted.bmp", file);
    ConsoleCapture console;
    unsigned char* loaded = nullptr;
    int width = 0, height = 0;
    ASSERT_TRUE(Global::LoadBMP(path.c_str(), &loaded, &width, &height, 1));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(Bytes(loaded, loaded + data.size()), data);
    std::free(loaded);
  }
}

TEST_F(BmpTest, RefusesOtherKindsAndDamagedFilesLeavingOutputsUntouched) {
  const std::string formatMessage =
      " format is not 24bit uncompressed bitmap with orig at left-bottom corner!\n";
  // Unlike formatMessage this one has no newline at its end, so the check below adds one when it
  // builds the expected start of the text.
  const std::string headerMessage = " file header not accepted!";
  struct Case {
    const char* name;
    int width, height;
    void (*edit)(Bytes&);
    const std::string& message;
    const char* reason;  // the refusal's reason, with the field's byte position
  };
  // The 4 x 2 base file has 12-byte rows without padding, so it is 54 + 24 = 78 bytes long. Each
  // edit spoils one aspect of it; dropping the last byte, for instance, leaves 77.
  const Case cases[] = {
      {"top-down (negative height)", 4, 2, [](Bytes& b) { Put32(b, 22, uint32_t(-2)); },
       formatMessage, "the height (byte 22) is -2: the rows are stored top-down"},
      {"32 bits per pixel", 4, 2, [](Bytes& b) { Put16(b, 28, 32); }, formatMessage,
       "a 32-bit BMP with no compression: the bits per pixel (byte 28) is 32"},
      {"8 bits per pixel", 4, 2, [](Bytes& b) { Put16(b, 28, 8); }, formatMessage,
       "an 8-bit BMP with no compression"},
      {"RLE compressed", 4, 2, [](Bytes& b) { Put32(b, 30, 1); }, formatMessage,
       "a 24-bit BMP with RLE8 compression: the bits per pixel (byte 28) is 24 and the compression "
       "(byte 30) is 1"},
      {"two planes", 4, 2, [](Bytes& b) { Put16(b, 26, 2); }, formatMessage,
       "the plane count (byte 26) is 2, not 1"},
      {"108-byte info header", 4, 2,
       [](Bytes& b) {
         // The file is consistent in itself: 122 = 14 + 108, and the 68 = 108 - 40 inserted bytes
         // move the pixel rows to that offset. The refusal is thus about the kind of header, not
         // about damage.
         Put32(b, 10, 122);
         Put32(b, 14, 108);
         b.insert(b.begin() + 54, 68, 0);
       },
       headerMessage, "the pixel data starts at byte 122 (the offset at byte 10), not at byte 54"},
      {"124-byte info header", 4, 2,
       [](Bytes& b) {
         // Same construction with 138 = 14 + 124 and 84 = 124 - 40 inserted bytes.
         Put32(b, 10, 138);
         Put32(b, 14, 124);
         b.insert(b.begin() + 54, 84, 0);
       },
       headerMessage, "the pixel data starts at byte 138 (the offset at byte 10)"},
      {"40-byte header but data elsewhere", 4, 2, [](Bytes& b) { Put32(b, 10, 64); }, headerMessage,
       "the pixel data starts at byte 64"},
      {"empty file", 4, 2, [](Bytes& b) { b.clear(); }, headerMessage,
       "the file ends at byte 0, inside the 14-byte file header"},
      {"cut inside the info header", 4, 2, [](Bytes& b) { b.resize(30); }, formatMessage,
       "the file ends at byte 30, inside the 40-byte info header"},
      {"last pixel byte missing", 4, 2, [](Bytes& b) { b.pop_back(); }, formatMessage,
       "the file ends at byte 77, before the 78 bytes its pixel rows need"},
      {"height claims a million rows", 4, 2, [](Bytes& b) { Put32(b, 22, 1000000); }, formatMessage,
       "4 x 1000000 pixels (bytes 18 and 22) has a side longer than 16384"},
      {"width claims 2^31 - 1 pixels", 4, 2, [](Bytes& b) { Put32(b, 18, 0x7FFFFFFF); },
       formatMessage, "has a side longer than 16384 pixels"},
      {"negative width", 4, 2, [](Bytes& b) { Put32(b, 18, uint32_t(-4)); }, formatMessage,
       "the width (byte 18) is -4, which is negative"},
      {"width above the maximum, data present", Global::BMP_MAX_SIDE + 1, 1, [](Bytes&) {},
       formatMessage, "16385 x 1 pixels (bytes 18 and 22) has a side longer than 16384"},
      {"height above the maximum, data present", 1, Global::BMP_MAX_SIDE + 1, [](Bytes&) {},
       formatMessage, "1 x 16385 pixels (bytes 18 and 22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file =
        MakeFile(c.width, c.height, FileRows(Pattern(c.width, c.height), c.width, c.height));
    c.edit(file);
    // The name would be a format string's conversions if passed as one.
    const std::string path = Write("refused %s%n%d.bmp", file);
    // The outputs start with recognisable values, so any store by a refused load is noticed,
    // including one that sets the pointer to null.
    unsigned char sentinel = 0;
    unsigned char* data = &sentinel;
    int width = -7, height = -9;
    ConsoleCapture console;
    EXPECT_FALSE(Global::LoadBMP(path.c_str(), &data, &width, &height, 1));
    // The message, then one line with the reason.
    const std::string head = path + c.message + (c.message == headerMessage ? "\n" : "") +
                             "Error Global::LoadBMP()  " + path + ": ";
    const std::string text = console.Text();
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The only newline after the head must be the last character, which holds the reason to
    // exactly one line.
    EXPECT_EQ(text.find('\n', head.size()), text.size() - 1) << text;
    // The search starts after the head, so the path or the general message cannot satisfy it by
    // accident.
    EXPECT_NE(text.find(c.reason, head.size()), std::string::npos) << text;
    EXPECT_EQ(data, &sentinel);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -9);
  }
}

TEST_F(BmpTest, ReportsFilesThatCannotBeOpenedOrWritten) {
  const std::string missing = PathOf("no such %s.bmp");
  const std::string noFolder = PathOf("no folder/out.bmp");
  const Bytes data = Pattern(2, 2);
  unsigned char* loaded = nullptr;
  int width = 0, height = 0;
  // One capture spans all the calls, so expected lists their messages in call order. A new call
  // needs its text added at the matching place.
  ConsoleCapture console;
  EXPECT_FALSE(Global::LoadBMP(missing.c_str(), &loaded, &width, &height, 1));
  EXPECT_EQ(loaded, nullptr);
  EXPECT_FALSE(Global::SaveBMP(noFolder.c_str(), data.data(), 2, 2, 1));
  // The expected text has no "fail to open file" line for this call, only the message about the
  // size.
  EXPECT_FALSE(Global::SaveBMP(PathOf("negative.bmp").c_str(), data.data(), -2, 2, 1));
  std::string expected =
      "fail to open file " + missing + "\nError Global::LoadBMP()  cannot open " + missing +
      ": No such file or directory\nfail to open file " + noFolder +
      "\nError Global::SaveBMP()  cannot create a temporary file in " + PathOf("no folder") +
      ": No such file or directory\nError Global::SaveBMP()  cannot write an image of -2 x 2 "
      "pixels\n";
  // The device exists only on some systems, so both the call and its expected text depend on this
  // check.
  if (fs::exists("/dev/full")) {
    // A device is not a file a save may replace.
    EXPECT_FALSE(Global::SaveBMP("/dev/full", Pattern(64, 64).data(), 64, 64, 1));
    expected +=
        "fail to open file /dev/full\nError Global::SaveBMP()  cannot write "
        "/dev/full: it is not a regular file\n";
  }
  EXPECT_EQ(console.Text(), expected);
}

// Runs a shell command and returns its standard output, or "" on failure.
std::string RunShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // pclose waits for the command and returns its status. Any non-zero status discards the output,
  // so a command the shell cannot find also gives "".
  return pclose(pipe) == 0 ? output : std::string();
}

TEST_F(BmpTest, ImageMagickReadsTheSavedFile) {
  if (RunShell("identify -version 2>/dev/null").find("ImageMagick") == std::string::npos)
    GTEST_SKIP() << "ImageMagick's identify is not installed";
  const int width = 5, height = 3;
  const Bytes data = Pattern(width, height);
  const std::string path = PathOf("magick.bmp");
  {
    // The inner block ends the capture before the shell commands run; only the save is silenced.
    ConsoleCapture console;
    ASSERT_TRUE(Global::SaveBMP(path.c_str(), data.data(), width, height, 1));
  }
  EXPECT_EQ(RunShell("identify -format '%m %w %h' '" + path + "'"), "BMP3 5 3");

  // ImageMagick gives the rows top first; the file holds the bottom row first.
  const std::string raw = PathOf("magick.rgb");
  // The result is not checked here: if convert fails and writes nothing, ReadFile returns no bytes
  // and the last comparison fails.
  RunShell("convert '" + path + "' -depth 8 'rgb:" + raw + "'");
  Bytes expected;
  // Takes the 15-byte memory rows from last to first: bytes 30 to 44, then 15 to 29, then 0 to 14.
  // The raw output has no row padding, so they are joined directly.
  for (int r = height - 1; r >= 0; --r)
    expected.insert(expected.end(), data.begin() + 3 * width * r,
                    data.begin() + 3 * width * (r + 1));
  EXPECT_EQ(ReadFile(raw), expected);
}

}  // namespace
