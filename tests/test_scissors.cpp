// Live-wire search: link costs on hand-made images, the node heap's order
// and positions, the minimum path tree and the command-line path.
#include "io/Bmp.h"
#include "scissors/NodeHeap.h"
#include "scissors/ScissorNodeBuffer.h"
#include "scissors/ScissorsCommand.h"
#include "scissors/iScissor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Redirects a stream into a buffer for the lifetime of the object. Two captures of one stream must
// end in the reverse order of their creation, since each puts back the buffer it found.
class ConsoleCapture {
 public:
  explicit ConsoleCapture(std::ostream& stream = std::cout)
      : m_Stream(stream), m_pOld(stream.rdbuf(m_Buffer.rdbuf())) {}
  // The old buffer is put back before m_Buffer is destroyed, otherwise the stream would be left
  // pointing at a dead buffer.
  ~ConsoleCapture() { m_Stream.rdbuf(m_pOld); }
  std::string Text() const { return m_Buffer.str(); }

 private:
  std::ostream& m_Stream;
  // Must be declared before m_pOld: members are initialised in the order of declaration, and the
  // initialiser of m_pOld already hands this buffer to the stream.
  std::ostringstream m_Buffer;
  std::streambuf* m_pOld;
};

// An RGB image, rows of 3*width bytes, row 0 first (top of the picture).
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;

  Image(int w, int h, const std::function<int(int i, int j, int c)>& value) : width(w), height(h) {
    // The channel runs fastest, then the column, then the row. A generator with a state, as in
    // Noise, depends on this order. Values are narrowed to a byte, so callers keep them within 0
    // to 255.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<unsigned char>(value(i, j, c)));
  }
};

// All three channels are equal, so a root mean square over them is the value of a single channel,
// and costs can be worked out by hand on one grey table.
Image Gray(int w, int h, const std::function<int(int i, int j)>& value) {
  return Image(w, h, [&](int i, int j, int) { return value(i, j); });
}

Image Noise(int w, int h, unsigned seed) {
  // The standard fixes the number sequence of mt19937, so a seed gives the same picture on each
  // platform.
  std::mt19937 random(seed);
  return Image(w, h, [&](int, int, int) { return int(random() % 256); });
}

// The node buffer of an image with its link costs, as the scissors window
// keeps it.
struct Graph {
  int width, height;
  std::vector<CScissorNode> nodes;

  // Link costs are computed once here. The searches then work on the same nodes, so one Graph can
  // be searched repeatedly without going back to the image. The size_t cast keeps the product from
  // being computed in int.
  explicit Graph(const Image& image)
      : width(image.width), height(image.height), nodes(size_t(image.width) * image.height) {
    ComputeLinkCosts(nodes.data(), image.rgb.data(), width, height);
  }
  // Nodes are stored row by row, so (i, j) is at j * width + i. Nothing checks the range: i =
  // width would silently give the first node of the next row.
  CScissorNode& At(int i, int j) { return nodes[size_t(j) * width + i]; }
  float Cost(const CScissorNode& q, int k) const { return GetLinkCost(nodes.data(), width, q, k); }
  CScissorNode* Prev(const CScissorNode& r) { return GetPrevNode(nodes.data(), width, r); }

  // Returns what the search printed, which tests use to check the number of expanded nodes. The
  // text is copied out before the capture ends.
  std::string Search(int i, int j, int maxExpanded) {
    ConsoleCapture console;
    ComputePathTree(i, j, nodes.data(), width, height, maxExpanded);
    return console.Text();
  }
  // A limit equal to the number of nodes cannot cut the search short.
  std::string Search(int i, int j) { return Search(i, j, width * height); }

  // The path from (i, j) to the seed as "(i,j)" items.
  std::vector<std::string> Path(int i, int j) {
    // The path holds pointers into nodes, which a later search changes. Turning them into names at
    // once gives a result that stays valid.
    CScissorPath path;
    GetMinimumPath(path, i, j, nodes.data(), width, height);
    std::vector<std::string> names;
    for (const CScissorNode* node : path) names.push_back(Name(node));
    return names;
  }
  static std::string Name(const CScissorNode* node) {
    if (!node) return "null";
    return "(" + std::to_string(node->m_sColumn) + "," + std::to_string(node->m_sRow) + ")";
  }
};

// Link from q to r, or -1 when they are not neighbours.
int LinkBetween(const CScissorNode& q, const CScissorNode& r) {
  // Compares positions only and does not look at predecessors or costs, so callers can use it to
  // test whether a claimed predecessor really is a neighbour.
  for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
    if (q.m_sColumn + g_aiLinkDX[k] == r.m_sColumn && q.m_sRow + g_aiLinkDY[k] == r.m_sRow)
      return k;
  return -1;
}

const double kRoot2 = std::sqrt(2.0);

TEST(ScissorsLinkCosts, MatchHandComputedDerivatives) {
  struct Probe {
    int i, j;
    std::vector<float> costs;
    Probe(int i_, int j_, std::vector<float> costs_) : i(i_), j(j_), costs(std::move(costs_)) {}
    // Taking the array by reference with its size fixes the number of costs at SCISSOR_NB_LINKS; a
    // named array of another length does not compile here.
    Probe(int i_, int j_, const float (&costs_)[SCISSOR_NB_LINKS])
        : Probe(i_, j_, std::vector<float>(costs_, costs_ + SCISSOR_NB_LINKS)) {}
  };
  struct Case {
    const char* name;
    Image image;
    std::vector<Probe> probes;
  };
  // Neighbourhood of the only interior pixel (2, 2) of a 5 x 5 image:
  //    0 40 80
  //    0  0 20      D0..D7 = 30 10 25 20 10 0 5 10, maxD = 30
  //    0  0  0
  auto handAt = [](int i, int j, int ci, int cj) {
    const int values[3][3] = {{0, 40, 80}, {0, 0, 20}, {0, 0, 0}};
    // Moves the 3 x 3 table so that its middle falls on (ci, cj). With the centre (2, 2), pixel
    // (3, 1) gives x = 2, y = 0 and the value 80. Pixels outside the table are 0.
    const int x = i - ci + 1, y = j - cj + 1;
    return (x >= 0 && x <= 2 && y >= 0 && y <= 2) ? values[y][x] : 0;
  };
  auto hand = [&](int i, int j) { return handAt(i, j, 2, 2); };
  // A cost is maxD - D, divided by sqrt(2) for the even links, which are the straight ones. With
  // maxD = 30: D0 = 30 gives 0, D1 = 10 gives 20, D2 = 25 gives 5 / sqrt(2), and D5 = 0 gives the
  // full 30.
  const float handCosts[SCISSOR_NB_LINKS] = {
      0, 20, float(5 / kRoot2), 10, float(20 / kRoot2), 30, float(25 / kRoot2), 20};
  // Pixels in the border band are charged as if their derivative were 0: 30 on diagonal links and
  // 30 / sqrt(2), about 21.2, on straight ones.
  const float flatCosts[SCISSOR_NB_LINKS] = {float(30 / kRoot2), 30, float(30 / kRoot2), 30,
                                             float(30 / kRoot2), 30, float(30 / kRoot2), 30};
  // The same pattern with maxD = 40. A flat interior pixel has derivative 0 and so costs as much
  // as the border band, which is why (20, 20) and (299, 0) share these numbers.
  const float flat40[SCISSOR_NB_LINKS] = {float(40 / kRoot2), 40, float(40 / kRoot2), 40,
                                          float(40 / kRoot2), 40, float(40 / kRoot2), 40};
  // With one channel in use the root mean square is sqrt(D * D / 3) = D / sqrt(3). This scales
  // maxD as well, so the costs are those of the grey case divided by sqrt(3).
  const double r3 = std::sqrt(3.0);
  // Vertical step between columns 3 and 4 of an 8 x 6 image: maxD = 100.
  auto step = [](int i, int) { return i >= 4 ? 200 : 0; };
  const float s = float(100 / kRoot2);
  // In the step image, pixel (3, 2) touches the edge from the left: links 2 and 6 run along it and
  // cost 0, while links 0 and 4 run across it and cost 100 / sqrt(2), about 70.7. In a uniform
  // image maxD is 0, so even the border band costs nothing.
  const Case cases[] = {
      {"uniform image: every link costs 0",
       Gray(6, 6, [](int, int) { return 100; }),
       {Probe(2, 2, std::vector<float>(8, 0.0f)), Probe(0, 0, std::vector<float>(8, 0.0f))}},
      {"diagonal divisor 2, straight links times 1/sqrt(2), border band at the maximum",
       Gray(5, 5, hand),
       {Probe(2, 2, handCosts), Probe(0, 0, flatCosts), Probe(4, 3, flatCosts)}},
      // Many pixels and few distinct derivatives, so that costs come from a
      // table of sums. Here the pixels around the pattern are interior too:
      // the one right of the centre has D1 = D3 = 80 / 2 = 40 = maxD.
      {"the same neighbourhood in a large flat image",
       Gray(300, 200, [&](int i, int j) { return handAt(i, j, 150, 90); }),
       {Probe(150, 90,
              {float(10 / kRoot2), 30, float(15 / kRoot2), 20, float(30 / kRoot2), 40,
               float(35 / kRoot2), 30}),
        Probe(151, 90,
              {float(20 / kRoot2), 0, float(30 / kRoot2), 0, float(10 / kRoot2), 40,
               float(40 / kRoot2), 40}),
        Probe(20, 20, flat40), Probe(299, 0, flat40), Probe(297, 197, flat40)}},
      {"root mean square over the channels",
       Image(5, 5, [&](int i, int j, int c) { return c == 0 ? hand(i, j) : 0; }),
       {Probe(2, 2,
              {0, float(20 / r3), float(5 / kRoot2 / r3), float(10 / r3), float(20 / kRoot2 / r3),
               float(30 / r3), float(25 / kRoot2 / r3), float(20 / r3)})}},
      {"vertical step edge: links along it cheap, across it dear",
       Gray(8, 6, step),
       {Probe(3, 2, {s, 0, 0, 100, s, 100, 0, 0}), Probe(4, 3, {s, 100, 0, 0, s, 0, 0, 100}),
        Probe(2, 2, {s, 100, s, 100, s, 100, s, 100})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph graph(c.image);
    for (const Probe& probe : c.probes) {
      const CScissorNode& node = graph.At(probe.i, probe.j);
      for (int k = 0; k < SCISSOR_NB_LINKS; ++k)
        EXPECT_NEAR(graph.Cost(node, k), probe.costs[k], 1e-5)
            << "pixel (" << probe.i << ", " << probe.j << ") link " << k;
    }
    // The nodes must carry their own column and row: the path names and LinkBetween read the
    // position from the node and not from its index.
    for (int j = 0; j < graph.height; ++j)
      for (int i = 0; i < graph.width; ++i)
        ASSERT_EQ(Graph::Name(&graph.At(i, j)),
                  "(" + std::to_string(i) + "," + std::to_string(j) + ")");
  }
}

TEST(ScissorsLinkCosts, ZeroSizeDoesNothing) {
  // One zero dimension is enough for the function to return without touching the null pointers.
  ComputeLinkCosts(nullptr, nullptr, 0, 7);
  ComputeLinkCosts(nullptr, nullptr, 7, 0);
}

TEST(ScissorsNodeBuffer, HoldsInitialisedNodesTwoToACacheLine) {
  // 1000 x 600 nodes take more than a huge page.
  for (const auto& size : {std::pair<int, int>{3, 2}, std::pair<int, int>{1000, 600}}) {
    CScissorNodeBuffer buffer(size.first, size.second);
    ASSERT_EQ(buffer.Size(), size_t(size.first) * size.second);
    // A start on a multiple of 64, together with the node size of 32 checked below, means that no
    // node straddles two 64-byte cache lines.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 64, 0u);
    // Samples the buffer instead of reading it all: 602 of the 600000 nodes in the large case, and
    // only the first node in the small one.
    for (size_t p = 0; p < buffer.Size(); p += 997) {
      EXPECT_EQ(buffer.Data()[p].m_cPrevLink, SCISSOR_NO_PREV);
      EXPECT_EQ(buffer.Data()[p].m_cState, NODE_UNVISITED);
    }
    // The move hands over the memory: the source must report itself empty and the target must have
    // the full size.
    CScissorNodeBuffer moved = std::move(buffer);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(moved.Size(), size_t(size.first) * size.second);
  }
  EXPECT_TRUE(CScissorNodeBuffer(0, 5).IsEmpty());
  // Two nodes to a cache line; an image beyond the bound gets no buffer.
  EXPECT_EQ(sizeof(CScissorNode), 32u);
  // 8192 x 8192 is 2^26 nodes, or 2 GiB at 32 bytes each, and still fits. One more row of 8192
  // does not, which pins the bound to within a row.
  EXPECT_FALSE(CScissorNodeBuffer::Fits(8192, 8193));
  EXPECT_TRUE(CScissorNodeBuffer::Fits(8192, 8192));
  EXPECT_TRUE(CScissorNodeBuffer(16384, 16384).IsEmpty());
}

// Checks the heap order and that every node knows its position.
void ExpectConsistent(const CNodeHeap& heap) {
  // The parent of position k is (k + 1) / 2 - 1 in integer division: positions 1 and 2 have parent
  // 0, position 5 has parent 2. The root has none, hence the test for k > 0.
  for (int k = 0; k < heap.Count(); ++k) {
    // Update() is given only a node, so the stored position must be right after each swap; a stale
    // one would make it reorder the wrong entry.
    ASSERT_EQ(heap.At(k)->m_iHeapIndex, k);
    if (k > 0) {
      ASSERT_LE(heap.At((k + 1) / 2 - 1)->m_fTotalCost, heap.At(k)->m_fTotalCost)
          << "at position " << k;
    }
  }
}

TEST(ScissorsNodeHeap, RandomPushesDecreasesAndPopsComeOutInCostOrder) {
  std::mt19937 random(7);
  // The vector is never resized, so the pointers held by the heap and by queued stay valid.
  std::vector<CScissorNode> nodes(500);
  CNodeHeap heap;
  std::vector<CScissorNode*> queued;
  std::vector<float> popped;
  for (int step = 0; step < 3000; ++step) {
    const unsigned action = random() % 3;
    if (action == 0 && popped.size() + queued.size() < nodes.size()) {
      // Popped plus queued is the number of nodes pushed so far, so this picks the next unused
      // one. No node enters the heap twice.
      CScissorNode* node = &nodes[popped.size() + queued.size()];
      node->m_fTotalCost = float(random() % 200);  // many ties
      heap.Push(node);
      queued.push_back(node);
    } else if (action == 1 && !queued.empty()) {
      CScissorNode* node = queued[random() % queued.size()];
      // Costs are only lowered, by 0 to 49, and may become negative. The cost is changed first and
      // Update() called right after, before any other heap operation sees the broken order.
      node->m_fTotalCost -= float(random() % 50);
      heap.Update(node);
    } else if (!heap.IsEmpty()) {
      // Also reached by a push action once all 500 nodes have been used, so the heap drains
      // instead of standing still.
      CScissorNode* node = heap.RemoveMin();
      const float least = (*std::min_element(queued.begin(), queued.end(), [](auto* a, auto* b) {
                            return a->m_fTotalCost < b->m_fTotalCost;
                          }))->m_fTotalCost;
      // Compares the costs and not the nodes, because with many ties the heap may return another
      // node of the same cost than the linear scan finds.
      ASSERT_EQ(node->m_fTotalCost, least);
      queued.erase(std::find(queued.begin(), queued.end(), node));
      popped.push_back(node->m_fTotalCost);
    }
    ASSERT_EQ(heap.Count(), int(queued.size()));
    ExpectConsistent(heap);
  }
  // Makes sure that the random run really exercised removal and did not pass with a nearly idle
  // heap.
  EXPECT_GT(popped.size(), 300u);
}

TEST(ScissorsNodeHeap, GrowsByDoublingAndShrinksAtAQuarter) {
  std::vector<CScissorNode> nodes(9);
  CNodeHeap heap;
  EXPECT_EQ(heap.Capacity(), 1);
  std::vector<int> capacities;
  for (CScissorNode& node : nodes) {
    // The capacity doubles only when a push finds the array full: the third push goes from 2 to 4,
    // the fifth to 8 and the ninth to 16.
    heap.Push(&node);
    capacities.push_back(heap.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  capacities.clear();
  // Starting at capacity 16, the first halving comes when 4 nodes are left, as 4 * 4 <= 16. With 3
  // left, 12 > 8 keeps the 8; with 2 left, 8 <= 8 gives 4. The last removals lead to 2 and then 1.
  while (!heap.IsEmpty()) {
    heap.RemoveMin();
    capacities.push_back(heap.Capacity());
  }
  // Counts 8 … 0 after each removal: halved whenever 4*count <= capacity.
  EXPECT_EQ(capacities, (std::vector<int>{16, 16, 16, 16, 8, 8, 4, 2, 1}));
}

// The order among equal costs matters beyond the heap: the path tree on a uniform image is
// determined by it alone, and a later test compares that tree node by node.
TEST(ScissorsNodeHeap, EqualCostsFollowTheStrictRulesAndTheLeftChild) {
  struct Case {
    const char* name;
    std::vector<float> pushed;
    std::vector<int> popOrder;  // indices into pushed
  };
  const Case cases[] = {
      // A node equal to its parent does not rise.
      {"equal pushes keep their order", {5, 5}, {0, 1}},
      // After the root goes, node 2 moves up and does not sink below its
      // equal sibling.
      {"a sinking node stays above an equal child", {0, 5, 5}, {0, 2, 1}},
      // Node 3 sinks from the root; its children 1 and 2 tie, the left one
      // takes the root.
      {"the left child wins a tie", {0, 5, 5, 9}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CScissorNode> nodes(c.pushed.size());
    CNodeHeap heap;
    for (size_t k = 0; k < nodes.size(); ++k) {
      nodes[k].m_fTotalCost = c.pushed[k];
      heap.Push(&nodes[k]);
    }
    // RemoveMin returns a pointer into nodes, so subtracting the start of the array gives the
    // number of the push.
    std::vector<int> order;
    while (!heap.IsEmpty()) order.push_back(int(heap.RemoveMin() - nodes.data()));
    EXPECT_EQ(order, c.popOrder);
  }
}

TEST(ScissorsPathTree, UniformImageTreeFollowsTheExpansionOrder) {
  // All costs are 0: ties keep the predecessor found first, so the tree
  // is the heap's expansion order from the corner.
  Graph graph(Gray(3, 3, [](int, int) { return 50; }));
  EXPECT_EQ(graph.Search(0, 0), "9 nodes expanded.");
  // Indexed by row first, as expected[j][i]. The corner claims its three neighbours. Then (1,0) is
  // expanded and claims (2,0) and (2,1), and (1,1) comes before (0,1) and claims the whole last
  // row.
  const char* expected[3][3] = {
      {"null", "(0,0)", "(1,0)"},
      {"(0,0)", "(0,0)", "(1,0)"},
      {"(1,1)", "(1,1)", "(1,1)"},
  };
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Graph::Name(graph.Prev(graph.At(i, j))), expected[j][i])
          << "pixel (" << i << ", " << j << ")";
      EXPECT_EQ(graph.At(i, j).m_fTotalCost, 0.0f);
      EXPECT_EQ(graph.At(i, j).m_cState, NODE_EXPANDED);
    }
}

TEST(ScissorsPathTree, FullSearchGivesMinimumCostsEverywhere) {
  // On noise, every node is reached, its cost is its predecessor's plus
  // the link between them, and no link offers a cheaper way in.
  for (const auto& size : {std::pair<int, int>{23, 17}, std::pair<int, int>{4, 31}}) {
    Graph graph(Noise(size.first, size.second, 11));
    // The seeds are (7, 8) in the wide image and (1, 15) in the narrow one, where the seed lies in
    // the border band.
    const int seedI = size.first / 3, seedJ = size.second / 2;
    EXPECT_EQ(graph.Search(seedI, seedJ),
              std::to_string(size.first * size.second) + " nodes expanded.");
    for (CScissorNode& r : graph.nodes) {
      ASSERT_EQ(r.m_cState, NODE_EXPANDED);
      if (r.m_sColumn == seedI && r.m_sRow == seedJ) {
        EXPECT_EQ(graph.Prev(r), nullptr);
        EXPECT_EQ(r.m_fTotalCost, 0.0f);
        continue;
      }
      ASSERT_NE(graph.Prev(r), nullptr) << Graph::Name(&r);
      const CScissorNode& q = *graph.Prev(r);
      const int k = LinkBetween(q, r);
      // Has to stop the test on failure, since k is used as a link index on the next line and -1
      // is not one.
      ASSERT_GE(k, 0) << Graph::Name(&r) << " from " << Graph::Name(&q);
      EXPECT_EQ(r.m_fTotalCost, graph.Cost(q, k) + q.m_fTotalCost) << Graph::Name(&r);
    }
    // Together with the check above this proves the costs minimal. The predecessors form a real
    // path with the stated cost, and since no link can lower a cost further, no other path from
    // the seed can be cheaper.
    for (CScissorNode& q : graph.nodes)
      for (int k = 0; k < SCISSOR_NB_LINKS; ++k) {
        const int i = q.m_sColumn + g_aiLinkDX[k], j = q.m_sRow + g_aiLinkDY[k];
        if (i >= 0 && i < graph.width && j >= 0 && j < graph.height) {
          EXPECT_LE(graph.At(i, j).m_fTotalCost, graph.Cost(q, k) + q.m_fTotalCost);
        }
      }
  }
}

TEST(ScissorsPathTree, PathFollowsAVerticalEdge) {
  Graph graph(Gray(12, 12, [](int i, int) { return i >= 6 ? 255 : 0; }));
  graph.Search(5, 3);
  const std::vector<std::string> path = graph.Path(5, 9);
  // Six steps down need at least seven pixels. The path may be longer, because diagonal links
  // between columns 5 and 6 also cost 0 at the step, so a zigzag is as cheap as a straight line.
  // Column 6 is therefore accepted below.
  ASSERT_GE(path.size(), 7u);
  EXPECT_EQ(path.front(), "(5,9)");
  EXPECT_EQ(path.back(), "(5,3)");
  EXPECT_EQ(graph.At(5, 9).m_fTotalCost, 0.0f);
  for (const std::string& point : path)
    EXPECT_TRUE(point.rfind("(5,", 0) == 0 || point.rfind("(6,", 0) == 0) << point;
}

TEST(ScissorsPathTree, PathAvoidsTheBorderBand) {
  // A vertical ramp: horizontal links cost 0 inside, the maximum in the
  // band, so the path between two pixels of row 2 keeps to row 2.
  Graph graph(Gray(10, 8, [](int, int j) { return 8 * j; }));
  // Each row is 8 brighter than the one above, so inside the band horizontal links have the
  // largest derivative, 8, and cost 0, while diagonal ones have 8 / 2 = 4 and cost 4. The straight
  // row is the only free way, and row 2 is the first one below the band.
  graph.Search(2, 2);
  EXPECT_EQ(graph.Path(7, 2),
            (std::vector<std::string>{"(7,2)", "(6,2)", "(5,2)", "(4,2)", "(3,2)", "(2,2)"}));
  // The band itself is reachable.
  EXPECT_EQ(graph.Path(0, 0).back(), "(2,2)");
}

TEST(ScissorsPathTree, PathAtTheSeedIsTheSeedAlone) {
  Graph graph(Noise(8, 8, 3));
  graph.Search(4, 5);
  EXPECT_EQ(graph.Path(4, 5), (std::vector<std::string>{"(4,5)"}));
  // Column 8 is the first one past the right edge and row -1 lies above the top. Both give an
  // empty path, unlike the seed, whose path has one item.
  EXPECT_TRUE(graph.Path(8, 0).empty());
  EXPECT_TRUE(graph.Path(0, -1).empty());
}

TEST(ScissorsPathTree, LimitedSearchLeavesQueuedNodesWithProvisionalPredecessors) {
  Graph graph(Noise(12, 10, 5));
  EXPECT_EQ(graph.Search(6, 5, 1), "1 nodes expanded.");
  // The seed lies far enough inside for all its neighbours to exist. With only the seed expanded,
  // the cost of each is just that of the link from it.
  for (int k = 0; k < SCISSOR_NB_LINKS; ++k) {
    const CScissorNode& r = graph.At(6 + g_aiLinkDX[k], 5 + g_aiLinkDY[k]);
    EXPECT_EQ(r.m_cState, NODE_QUEUED);
    EXPECT_EQ(graph.Prev(r), &graph.At(6, 5));
    EXPECT_EQ(r.m_fTotalCost, graph.Cost(graph.At(6, 5), k));
  }

  EXPECT_EQ(graph.Search(6, 5, 10), "10 nodes expanded.");
  int expanded = 0, queued = 0;
  for (CScissorNode& r : graph.nodes) {
    // An unvisited node has no predecessor, so its path is the node alone and does not reach the
    // seed. Callers that stop a search early cannot take a non-empty path for a complete one.
    const std::vector<std::string> path = graph.Path(r.m_sColumn, r.m_sRow);
    if (r.m_cState == NODE_UNVISITED) {
      EXPECT_EQ(graph.Prev(r), nullptr);
      EXPECT_EQ(path.size(), 1u);
      continue;
    }
    expanded += r.m_cState == NODE_EXPANDED;
    queued += r.m_cState == NODE_QUEUED;
    EXPECT_EQ(path.back(), "(6,5)") << Graph::Name(&r);
    if (r.m_cState == NODE_QUEUED) {
      // A queued node already has a cost and a predecessor, but a later expansion may still
      // replace them. What holds in the meantime is that the predecessor is expanded and that the
      // cost matches the link from it.
      ASSERT_EQ(graph.Prev(r)->m_cState, NODE_EXPANDED);
      const int k = LinkBetween(*graph.Prev(r), r);
      EXPECT_EQ(r.m_fTotalCost, graph.Cost(*graph.Prev(r), k) + graph.Prev(r)->m_fTotalCost);
    }
  }
  EXPECT_EQ(expanded, 10);
  // Expanding the seed alone queues 8 nodes, so more than 8 shows that the frontier grew with the
  // further expansions.
  EXPECT_GT(queued, 8);
}

TEST(ScissorsPathTree, ASecondSearchReplacesTheFirst) {
  Graph graph(Noise(9, 9, 8));
  graph.Search(2, 2);
  graph.Search(6, 6);
  // The old seed had cost 0 and no predecessor. If the second search did not reset the nodes, the
  // path from (2, 2) would end there at once.
  EXPECT_EQ(graph.Path(2, 2).back(), "(6,6)");
  EXPECT_EQ(graph.Prev(graph.At(6, 6)), nullptr);
}

TEST(ScissorsSeedSnap, ReportsAndLeavesTheSeed) {
  int column = 3, row = 4;
  ConsoleCapture console;
  SeedSnap(&column, &row, nullptr, 10, 10);
  EXPECT_EQ(console.Text(), "SeedSnap in iScissor: to be implemented for extra credits!\n");
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 4);
}

class ScissorsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable string. The pattern holds the
    // real folder name after the call.
    std::string pattern = (fs::temp_directory_path() / "scissors_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Dir = pattern;
  }
  // Runs after a failed test too, so the pictures written there do not pile up in the temporary
  // folder.
  void TearDown() override { fs::remove_all(m_Dir); }

  // Writes a picture given top row first as a bottom-up BMP file.
  std::string WriteBmp(const Image& image) {
    const size_t rowBytes = 3 * size_t(image.width);
    std::vector<unsigned char> bottomUp(image.rgb.size());
    // Row j goes to row height - 1 - j, so in a picture of 12 rows the top one is stored last.
    // This lets the tests give points with row 0 at the top.
    for (int j = 0; j < image.height; ++j)
      std::copy_n(image.rgb.begin() + j * rowBytes, rowBytes,
                  bottomUp.begin() + (image.height - 1 - j) * rowBytes);
    // The name is fixed, so a second call in the same test overwrites the first picture.
    const std::string path = (m_Dir / "scissors.bmp").string();
    // Keeps anything printed while saving out of the test output. It ends with this function,
    // before a test starts its own capture.
    ConsoleCapture console;
    EXPECT_TRUE(Global::SaveBMP(path.c_str(), bottomUp.data(), image.width, image.height, 1));
    return path;
  }

  fs::path m_Dir;
};

// The path as the command prints it, searched on an image in memory.
std::string ExpectedOutput(const Image& image, int c0, int r0, int c1, int r1) {
  // Follows the same steps as the command but without the file, so a difference in the output
  // points to the reading, the orientation or the printing.
  Graph graph(image);
  graph.Search(c0, r0);
  CScissorPath path;
  GetMinimumPath(path, c1, r1, graph.nodes.data(), graph.width, graph.height);
  std::string text = "path " + std::to_string(path.size()) + "\n";
  for (const CScissorNode* node : path)
    text += std::to_string(node->m_sColumn) + " " + std::to_string(node->m_sRow) + "\n";
  return text;
}

TEST_F(ScissorsCommandTest, PrintsThePathWithRowZeroAtTheTop) {
  const Image picture = Noise(16, 12, 21);
  const std::string path = WriteBmp(picture);
  const std::string expected = ExpectedOutput(picture, 3, 2, 12, 9);
  // The test tells the two orientations apart.
  Image upsideDown = picture;
  // A row takes 3 * 16 = 48 bytes, and row j of the copy is row 11 - j of the picture.
  for (int j = 0; j < 12; ++j)
    std::copy_n(picture.rgb.begin() + 48 * (11 - j), 48, upsideDown.rgb.begin() + 48 * j);
  ASSERT_NE(ExpectedOutput(upsideDown, 3, 2, 12, 9), expected);

  std::ostringstream out;
  ConsoleCapture console;
  ASSERT_EQ(RunScissorsCommand(path.c_str(), 3, 2, 12, 9, out), 0);
  EXPECT_EQ(out.str(), expected);
  // The output begins with the count line and lists the path from the target (12, 9) back to the
  // seed (3, 2), which is therefore the last line.
  EXPECT_EQ(out.str().rfind("path ", 0), 0u);
  EXPECT_NE(out.str().find("\n12 9\n"), std::string::npos);
  EXPECT_EQ(out.str().substr(out.str().size() - 4), "3 2\n");
  // Messages go to the console and the path to the stream that was passed in, so the two do not
  // mix. A row of 48 bytes is already a multiple of 4 and needs no padding, and 16 * 12 = 192
  // nodes are expanded.
  EXPECT_EQ(console.Text(),
            "Global::LoadBMP\t\twidth = 16; padded_w = 48; height = 12\n"
            "current seed position: (    3 ,    2 ).\n"
            "192 nodes expanded.minimun path tree is finished\n");
}

TEST_F(ScissorsCommandTest, RefusesUnreadableImagesAndPointsOutside) {
  const std::string image = WriteBmp(Noise(6, 5, 1));
  struct Case {
    std::string file;
    int c0, r0, c1, r1;
    std::string message;
  };
  // Valid columns are 0 to 5 and valid rows 0 to 4. Column 6 tests the seed just past the edge,
  // and row -1 tests the target, so both points are shown to be checked.
  const Case cases[] = {
      {(m_Dir / "missing.bmp").string(), 0, 0, 1, 1,
       "scissors: cannot read '" + (m_Dir / "missing.bmp").string() +
           "' as a BMP, PNG or JPEG image: Error Global::LoadImageFile()  cannot open " +
           (m_Dir / "missing.bmp").string() + ": No such file or directory\n"},
      {image, 6, 0, 1, 1, "scissors: point (6, 0) lies outside the 6 x 5 image\n"},
      {image, 0, 0, 1, -1, "scissors: point (1, -1) lies outside the 6 x 5 image\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::ostringstream out;
    ConsoleCapture console;
    ConsoleCapture errors(std::cerr);
    // A refusal returns 2, explains itself on the error stream and leaves the result stream empty,
    // so a reader of the result never sees half a path.
    EXPECT_EQ(RunScissorsCommand(c.file.c_str(), c.c0, c.r0, c.c1, c.r1, out), 2);
    EXPECT_EQ(errors.Text(), c.message);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
