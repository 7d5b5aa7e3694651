// Live-wire benchmark: the full search from the centre of two synthetic
// photographs (1024 x 768 and 2048 x 1536: gradients, noise and a few strong
// edges), written as BMP files and read back as the scissors window reads
// them. Cost build and search are timed separately, median of 5 runs, with
// the peak memory per pixel; when OpenCV was found at configure time the same
// image goes through cv::segmentation::IntelligentScissorsMB (applyImage,
// buildMap) in the same run, and the ratio ours / OpenCV is printed.
// The tree checksum identifies the search's result: an optimisation must
// leave it unchanged.
//
// Usage: bench_scissors [RUNS]   (RUNS defaults to 5)
#include "io/Bmp.h"
#include "scissors/ScissorNodeBuffer.h"
#include "scissors/iScissor.h"

#ifdef PHOTORELIEF_HAVE_OPENCV
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#endif

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Deterministic picture, top row first: a diagonal colour gradient, value
// noise from a fixed linear congruential generator, a bright disc, a dark
// vertical bar and a diagonal stripe.
std::vector<unsigned char> MakePicture(int width, int height)
{
    std::vector<unsigned char> rgb(size_t(3) * width * height);
    uint32_t state = 12345;
    const double cx = 0.35 * width, cy = 0.55 * height, radius = 0.2 * height;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            double v[3] = {40.0 + 120.0 * i / width, 30.0 + 100.0 * j / height,
                           90.0 + 60.0 * (i + j) / (width + height)};
            if ((i - cx) * (i - cx) + (j - cy) * (j - cy) < radius * radius)
                v[0] += 70, v[1] += 60, v[2] += 20;
            if (i > 0.7 * width && i < 0.75 * width)
                v[0] -= 30, v[1] -= 25, v[2] -= 20;
            if (std::abs((i - 0.1 * width) - 1.3 * j) < 6)
                v[1] += 80;
            for (int c = 0; c < 3; ++c)
            {
                state = state * 1664525u + 1013904223u;
                const double noise = double(state >> 24) / 255.0 * 24.0 - 12.0;
                const double x = v[c] + noise;
                rgb[(size_t(j) * width + i) * 3 + c] =
                    static_cast<unsigned char>(x < 0 ? 0 : x > 255 ? 255 : x);
            }
        }
    return rgb;
}

// Writes the picture as a bottom-up BMP, reads it back with LoadBMP and turns
// it as the scissors window does (row 0 the top of the picture).
std::vector<unsigned char> RoundTripThroughBmp(const std::vector<unsigned char>& picture,
                                               int width, int height, const std::string& path)
{
    const size_t rowBytes = size_t(3) * width;
    std::vector<unsigned char> bottomUp(picture.size());
    for (int j = 0; j < height; ++j)
        std::memcpy(&bottomUp[(height - 1 - j) * rowBytes], &picture[j * rowBytes], rowBytes);
    unsigned char* loaded = nullptr;
    int w = 0, h = 0;
    if (!Global::SaveBMP(path.c_str(), bottomUp.data(), width, height, 1) ||
        !Global::LoadBMP(path.c_str(), &loaded, &w, &h, 1) || w != width || h != height)
    {
        std::cerr << "bench_scissors: cannot write and read " << path << std::endl;
        std::exit(1);
    }
    std::vector<unsigned char> image(picture.size());
    for (int j = 0; j < height; ++j)
        std::memcpy(&image[j * rowBytes], loaded + (height - 1 - j) * rowBytes, rowBytes);
    std::free(loaded);
    return image;
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Resident-set size and its high-water mark, in bytes, from /proc.
long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length + 1) * 1024;
    return -1;
}

// Peak growth of the resident set while work runs, or -1 when the kernel
// does not let the high-water mark be reset.
long PeakExtraBytes(const std::function<void()>& work)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    if (!reset)
        return -1;
    reset.close();
    const long before = StatusBytes("VmRSS:");
    work();
    return StatusBytes("VmHWM:") - before;
}

struct Measure
{
    double build = 0, search = 0, total = 0;
    double bytesPerPixel = -1;
};

// Hash of every node's predecessor and cost: equal checksums, equal trees.
uint64_t TreeChecksum(const CScissorNodeBuffer& nodes)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t p = 0; p < nodes.Size(); ++p)
    {
        const CScissorNode& node = nodes.Data()[p];
        uint32_t cost;
        std::memcpy(&cost, &node.m_fTotalCost, sizeof cost);
        const uint64_t prev = node.m_pPrevNode ? uint64_t(node.m_pPrevNode - nodes.Data()) : ~0ull;
        for (uint64_t v : {prev, uint64_t(cost)})
            hash = (hash ^ v) * 1099511628211ull;
    }
    return hash;
}

Measure MeasureOurs(const std::vector<unsigned char>& image, int width, int height, int runs,
                    uint64_t* checksum)
{
    const int seedColumn = width / 2, seedRow = height / 2;
    std::ostringstream sink;  // the search's console line
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    auto once = [&](double* build, double* search, uint64_t* sum) {
        CScissorNodeBuffer nodes;
        *build = Seconds([&] {
            nodes = CScissorNodeBuffer(width, height);
            ComputeLinkCosts(nodes.Data(), image.data(), width, height);
        });
        *search = Seconds([&] {
            ComputePathTree(seedColumn, seedRow, nodes.Data(), width, height, width * height);
        });
        if (sum)
            *sum = TreeChecksum(nodes);
    };
    Measure m;
    double b, s;
    const long peak = PeakExtraBytes([&] { once(&b, &s, checksum); });
    m.bytesPerPixel = peak < 0 ? -1 : double(peak) / (double(width) * height);
    std::vector<double> builds, searches, totals;
    for (int r = 0; r < runs; ++r)
    {
        once(&b, &s, nullptr);
        builds.push_back(b);
        searches.push_back(s);
        totals.push_back(b + s);
    }
    std::cout.rdbuf(console);
    m.build = Median(builds);
    m.search = Median(searches);
    m.total = Median(totals);
    return m;
}

#ifdef PHOTORELIEF_HAVE_OPENCV
Measure MeasureOpenCV(const std::string& path, const std::vector<unsigned char>& image, int width,
                      int height, int runs)
{
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.cols != width || bgr.rows != height)
    {
        std::cerr << "bench_scissors: OpenCV read " << path << " as " << bgr.cols << " x "
                  << bgr.rows << std::endl;
        std::exit(1);
    }
    // Same pixels as ours, same orientation.
    for (int j = 0; j < height; j += height / 7)
        for (int i = 0; i < width; i += width / 9)
            for (int c = 0; c < 3; ++c)
                if (bgr.at<cv::Vec3b>(j, i)[2 - c] != image[(size_t(j) * width + i) * 3 + c])
                {
                    std::cerr << "bench_scissors: OpenCV's pixels differ" << std::endl;
                    std::exit(1);
                }
    const cv::Point seed(width / 2, height / 2);
    auto once = [&](double* build, double* search) {
        cv::segmentation::IntelligentScissorsMB tool;
        *build = Seconds([&] { tool.applyImage(bgr); });
        *search = Seconds([&] { tool.buildMap(seed); });
    };
    Measure m;
    double b, s;
    const long peak = PeakExtraBytes([&] { once(&b, &s); });
    m.bytesPerPixel = peak < 0 ? -1 : double(peak) / (double(width) * height);
    std::vector<double> builds, searches, totals;
    for (int r = 0; r < runs; ++r)
    {
        once(&b, &s);
        builds.push_back(b);
        searches.push_back(s);
        totals.push_back(b + s);
    }
    m.build = Median(builds);
    m.search = Median(searches);
    m.total = Median(totals);
    return m;
}
#endif

void PrintRow(const char* who, int width, int height, const Measure& m)
{
    char memory[32] = "n/a";
    if (m.bytesPerPixel >= 0)
        std::snprintf(memory, sizeof memory, "%.1f", m.bytesPerPixel);
    std::printf("%-8s %4d x %-5d %10.1f %10.1f %10.1f %12s\n", who, width, height, 1e3 * m.build,
                1e3 * m.search, 1e3 * m.total, memory);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Large blocks always come from and go back to the system, so that the
    // resident set follows what each run allocates.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);

    std::string pattern = (fs::temp_directory_path() / "bench_scissors_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        std::cerr << "bench_scissors: cannot make a temporary folder" << std::endl;
        return 1;
    }
    const fs::path dir = pattern;

    std::printf("median of %d runs; times in ms; memory = peak resident growth per pixel (bytes)\n",
                runs);
    std::printf("%-8s %-12s %10s %10s %10s %12s\n", "", "image", "cost build", "search", "total",
                "bytes/pixel");
    const int sizes[][2] = {{1024, 768}, {2048, 1536}};
    for (const auto& size : sizes)
    {
        const int width = size[0], height = size[1];
        const std::string path =
            (dir / ("synthetic_" + std::to_string(width) + "x" + std::to_string(height) + ".bmp"))
                .string();
        std::vector<unsigned char> image;
        {
            std::ostringstream sink;
            std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
            image = RoundTripThroughBmp(MakePicture(width, height), width, height, path);
            std::cout.rdbuf(console);
        }
        uint64_t checksum = 0;
        const Measure ours = MeasureOurs(image, width, height, runs, &checksum);
        PrintRow("ours", width, height, ours);
#ifdef PHOTORELIEF_HAVE_OPENCV
        const Measure cv = MeasureOpenCV(path, image, width, height, runs);
        PrintRow("OpenCV", width, height, cv);
        std::printf("%-8s %4d x %-5d %10.2f %10.2f %10.2f %12.2f\n", "ratio", width, height,
                    ours.build / cv.build, ours.search / cv.search, ours.total / cv.total,
                    ours.bytesPerPixel > 0 && cv.bytesPerPixel > 0
                        ? ours.bytesPerPixel / cv.bytesPerPixel
                        : 0.0);
#endif
        std::printf("tree checksum %dx%d: %016llx\n", width, height,
                    static_cast<unsigned long long>(checksum));
        std::fflush(stdout);
    }
#ifndef PHOTORELIEF_HAVE_OPENCV
    std::printf("OpenCV was not found at configure time: no comparison\n");
#endif
    fs::remove_all(dir);
    return 0;
}
